// The stage file's one line: written by the engine, read back by the window.

#include "engine/Asama.h"

#include "core/Dosya.h"
#include "core/Yol.h"
#include "tests/support/GeciciOrtam.h"

#include <QDir>
#include <gtest/gtest.h>
#include <unistd.h>

// Checks a one-line status record of three tab-separated fields: stage word, whole second, and a
// detail that is the writer's process id or, for an idle stage, how the run ended. Most tests
// write through Yedekleme into the file at Yol::asama(), inside a GeciciOrtam that has to exist
// before the first write. They then compare the raw text or the values parsed back. The parser is
// also fed literal text, which needs no file.
TEST(AsamaTest, LineHoldsWordWholeSecondAndDetail) {
    GeciciOrtam o;
    // The fraction is cut off, not rounded: 1700000000.9 is stored as 1700000000. With no detail
    // given, the process id fills the third field.
    Yedekleme::asama(Yedekleme::Asama::prova, std::nullopt, 1700000000.9);
    EXPECT_EQ(Dosya::oku(Yol::asama()), QStringLiteral("prova\t1700000000\t%1\n").arg(::getpid()));
    // Each write replaces the whole line.
    Yedekleme::asama(Yedekleme::Asama::bosta, QStringLiteral("durduruldu"), 1700000005.0);
    EXPECT_EQ(Dosya::oku(Yol::asama()), "bosta\t1700000005\tdurduruldu\n");
    // No temporary sibling stays behind.
    EXPECT_EQ(QDir(QFileInfo(Yol::asama()).absolutePath()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    // The current time by default.
    const qint64 once = QDateTime::currentSecsSinceEpoch();
    Yedekleme::asama(Yedekleme::Asama::basliyor);
    // chopped(1) drops the closing line feed, which would otherwise stay attached to the third
    // field.
    const QStringList alanlar = Dosya::oku(Yol::asama()).value_or(QString()).chopped(1).split('\t');
    ASSERT_EQ(alanlar.size(), 3);
    EXPECT_EQ(alanlar[0], "basliyor");
    // The clock is read before and after the write, so a second that ticks over in between cannot
    // fail the test.
    EXPECT_GE(alanlar[1].toLongLong(), once);
    EXPECT_LE(alanlar[1].toLongLong(), QDateTime::currentSecsSinceEpoch());
}

TEST(AsamaTest, FailedWriteIsIgnored) {
    GeciciOrtam o;
    // A folder in the file's place cannot be replaced: the write fails quietly and nothing else changes.
    QDir().mkpath(Yol::asama());
    Yedekleme::asama(Yedekleme::Asama::esitleme, std::nullopt, 11);
    EXPECT_TRUE(QFileInfo(Yol::asama()).isDir());
    // The one entry is the folder made above; a leftover temporary file, even a hidden one, would
    // make it two.
    EXPECT_EQ(QDir(o.durum()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 1);
}

TEST(AsamaTest, EveryStageAndOutcomeReadsBackAsWritten) {
    GeciciOrtam o;
    using Yedekleme::Asama;
    // bosta is left out because its third field carries an outcome instead of a process id; the
    // second loop covers it.
    for (Asama a : {Asama::basliyor, Asama::prova, Asama::soru, Asama::once, Asama::esitleme, Asama::budama,
                    Asama::cikariliyor, Asama::sikistirma, Asama::kurtulus}) {
        Yedekleme::asama(a, std::nullopt, 1700000000.5);
        const auto s = Yedekleme::asamaOku();
        ASSERT_TRUE(s) << Yedekleme::metin(a).toStdString();
        EXPECT_EQ(*s, (Yedekleme::AsamaSatiri{a, 1700000000, QString::number(::getpid()), std::nullopt}));
    }
    using Yedekleme::KosuSonucu;
    for (KosuSonucu k : {KosuSonucu::bitti, KosuSonucu::hata, KosuSonucu::iptal, KosuSonucu::ertelendi,
                         KosuSonucu::durduruldu}) {
        Yedekleme::bosta(k);
        const auto s = Yedekleme::asamaOku();
        ASSERT_TRUE(s) << Yedekleme::metin(k).toStdString();
        EXPECT_EQ(s->asama, Asama::bosta);
        EXPECT_EQ(s->sonuc, k);
        // The raw word is kept in ayrinti beside the parsed outcome.
        EXPECT_EQ(s->ayrinti, Yedekleme::metin(k));
    }
}

TEST(AsamaTest, LinesOfAnotherShapeOrWordGiveTheirReason) {
    // Only tabs separate fields, so a line with spaces counts as one field, as does empty text.
    // Stage words are case-sensitive.
    const struct {
        const char* satir;
        const char* neden; // none: the line reads
    } durumlar[] = {
        {"esitleme\t1700000000\t4242\n", nullptr},
        {"esitleme\t1700000000\t4242", nullptr}, // a line feed lost to a short write
        {"bosta\t5\tyeni-bir-son\n", nullptr},   // an outcome word of another version
        {"kopyalama\t1700000000\t4242\n", "unknown stage word \"kopyalama\""},
        {"Esitleme\t1700000000\t4242\n", "unknown stage word \"Esitleme\""},
        {"esitleme\t17e8\t4242\n", "stage time \"17e8\" is no whole number"},
        {"esitleme 1700000000 4242\n", "stage line has 1 fields, not 3"},
        {"", "stage line has 1 fields, not 3"},
        {"bosta\t5\tbitti\tfazla\n", "stage line has 4 fields, not 3"},
    };
    for (const auto& d : durumlar) {
        QString hata;
        const auto s = Yedekleme::asamaSatiriCoz(QString::fromUtf8(d.satir), &hata);
        if (!d.neden) {
            EXPECT_TRUE(s) << d.satir << ": " << hata.toStdString();
            continue;
        }
        EXPECT_FALSE(s) << d.satir;
        EXPECT_EQ(hata, QString::fromUtf8(d.neden)) << d.satir;
    }
    // An unknown outcome word, unlike an unknown stage word, does not reject the line: sonuc stays
    // empty and ayrinti keeps the text.
    const auto bilinmeyen = Yedekleme::asamaSatiriCoz("bosta\t5\tyeni-bir-son\n");
    ASSERT_TRUE(bilinmeyen);
    EXPECT_FALSE(bilinmeyen->sonuc);
    EXPECT_EQ(bilinmeyen->ayrinti, "yeni-bir-son");
}

TEST(AsamaTest, MissingFileReadsAsNoneWithItsPath) {
    GeciciOrtam o;
    QString hata;
    EXPECT_FALSE(Yedekleme::asamaOku(&hata));
    EXPECT_TRUE(hata.contains(Yol::asama())) << hata.toStdString();
}
