#pragma once
// What's New: the release notes of the running version, cut out of the changelog resource
// (share/dravik-ombrel/CHANGELOG.md of the install prefix), and whether they are due at this launch.
//
// A version's section starts with a line "## [<version>]" (anything may follow the bracket) that
// follows a newline, and runs to the next such line or the end. A section may hold an English text,
// a line "<!-- tr -->" and a Turkish text.

#include <QSettings>
#include <QString>
#include <optional>
#include <vector>

// One row of the notes as the sheet shows them.
struct YenilikSatiri {
    enum class Tur {
        baslik, // a line "### text": the text, shown literally as a headline
        madde,  // a line "- text": a bullet and the text (inline Markdown)
        duz,    // any other line, whole (inline Markdown)
    };
    Tur tur = Tur::duz;
    QString metin;
    bool operator==(const YenilikSatiri&) const = default;
};

namespace Yenilikler {

// The notes of `surum` in `degisiklikler` (the changelog's text): the Turkish part when `turkce` and
// the section has one, else the English part, trimmed; none when there is no such section or it is
// empty. Version 1.2 never matches the section of 1.2.1.
std::optional<QString> metin(const QString& degisiklikler, const QString& surum, bool turkce);

// The same from the changelog resource in the user's language; none when the resource is missing,
// unreadable or not UTF-8.
std::optional<QString> metin(const QString& surum);

// The rows of a text of notes: its lines without the empty ones. Only "### " and "- " at the very
// start of a line count: an indented bullet or a line of one or two hashes is a plain line.
std::vector<YenilikSatiri> satirlar(const QString& notlar);

// The changelog resource's path.
QString dosya();

// True when the first of the user's languages that the application speaks (English, Turkish) is
// Turkish.
bool turkce();

// Whether the notes are due at this launch, recording the running version. In test mode only the
// hook OMBREL_GOSTER = "yenilikler" makes them due, and the user defaults are left alone.
bool gosterilmeli();

// The rule outside test mode with the store given: reads "sonGorulenSurum", stores `surum` under it,
// and is true when a version was stored before, it differs from `surum`, and `notlarVar`.
bool gosterilmeli(QSettings& varsayilanlar, const QString& surum, bool notlarVar);

} // namespace Yenilikler
