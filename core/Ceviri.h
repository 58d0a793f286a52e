#pragma once
// The user-facing texts of code outside a QObject: the source file names its translation context
// once, and a text written with the Mac's words is given in this system's words where it needs it.

#include <QString>

// One per source file, in its anonymous namespace, called as a QObject calls tr():
//   constexpr Ceviri tr{"Yedekleme"};
//   constexpr Ceviri tr{"Siniflama", Ceviri::Sozcuk::buSistemin}; // every text in this system's words
struct Ceviri {
    enum class Sozcuk { aynen, buSistemin };

    const char* baglam; // the translation context
    Sozcuk sozcuk = Sozcuk::aynen;

    // `metin` (the UTF-8 source text) translated in the context, then, for `buSistemin`, through
    // the table of this system's words (see platform/Karsiliklar.h). Apply arguments afterwards.
    QString operator()(const char* metin) const;
    // `metin` translated and through that table whatever `sozcuk` says, for the one text of a file
    // that speaks of the Mac.
    QString buSistemde(const char* metin) const;
};
