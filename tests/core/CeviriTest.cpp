// The texts of code outside a QObject: translated in the context their file names, and given in
// this system's words only where the file or the text asks for it.

#include "core/Ceviri.h"

#include <QCoreApplication>
#include <QTranslator>
#include <gtest/gtest.h>

namespace {

// Translates in the context "Deneme" alone, by writing the context before the source text, and
// keeps a Mac word in one translation so that the table's place after the translation shows.
class Cevirmen final : public QTranslator {
public:
    QString translate(const char* baglam, const char* kaynak, const char* = nullptr,
                      int = -1) const override {
        if (qstrcmp(baglam, "Deneme") != 0) return {};
        const QString k = QString::fromUtf8(kaynak);
        return k == QLatin1String("Open") ? QStringLiteral("Show in Finder") : QStringLiteral("Deneme: ") + k;
    }
    bool isEmpty() const override { return false; }
};

struct Kurulu {
    Cevirmen c;
    Kurulu() { QCoreApplication::installTranslator(&c); }
    ~Kurulu() { QCoreApplication::removeTranslator(&c); }
};

} // namespace

TEST(CeviriTest, TextsAreTranslatedInTheirContextAndGivenInThisSystemsWordsWhereAsked) {
    using S = Ceviri::Sozcuk;
    struct Durum {
        const char* baglam;
        S sozcuk;
        const char* metin;
        const char* beklenen;
    } const durumlar[] = {
        {"Baska", S::aynen, "Back up this Mac", "Back up this Mac"},
        {"Baska", S::buSistemin, "Back up this Mac", "Back up this computer"},
        {"Baska", S::buSistemin, "Copy %1 to the Mac", "Copy %1 to this computer"},
        {"Deneme", S::aynen, "Back up this Mac", "Deneme: Back up this Mac"},
        {"Deneme", S::buSistemin, "Back up this Mac", "Deneme: Back up this computer"},
        // The table reads the translated text, not the source text.
        {"Deneme", S::aynen, "Open", "Show in Finder"},
        {"Deneme", S::buSistemin, "Open", "Show in Files"},
    };
    Kurulu kurulu;
    for (const Durum& d : durumlar) {
        SCOPED_TRACE(std::string(d.baglam) + " / " + d.metin);
        const Ceviri tr{d.baglam, d.sozcuk};
        EXPECT_EQ(tr(d.metin), QString::fromUtf8(d.beklenen));
        // The one text that asks for this system's words gets them whatever the file's choice.
        EXPECT_EQ(tr.buSistemde(d.metin), (Ceviri{d.baglam, S::buSistemin}(d.metin)));
    }
}

TEST(CeviriTest, AFileNameFilledInAfterwardsIsNeverRewritten) {
    constexpr Ceviri tr{"Baska", Ceviri::Sozcuk::buSistemin};
    EXPECT_EQ(tr("Restored to Mac: %1").arg(QStringLiteral("the Mac.txt")),
              QStringLiteral("Restored to this computer: the Mac.txt"));
}
