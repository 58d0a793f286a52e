#include "core/Dosya.h"
#include "core/Json.h"
#include "platform/YolKodu.h"

#include "tests/support/GeciciOrtam.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

TEST(DosyaTest, ReadGivesNoneForMissingFoldersAndInvalidUtf8) {
    GeciciOrtam o;
    EXPECT_FALSE(Dosya::oku(o.yol("yok.txt")));
    EXPECT_FALSE(Dosya::oku(o.dosya("gecersiz.txt", "\xff\xfe abc")));
    EXPECT_EQ(Dosya::oku(o.dosya("iyi.txt", "şç")), QStringLiteral("şç"));
    EXPECT_EQ(Dosya::oku(o.dosya("bos.txt", "")), QString());
    // A folder where a file is expected cannot be read even by root.
    EXPECT_FALSE(Dosya::oku(o.kok()));
}

// A cache's fingerprint line tells the kinds apart, never follows a link, and changes when the item
// does: a rewrite of the same length in the same second still changes the time in nanoseconds or
// the inode.
TEST(DosyaTest, TheStatusLineOfAnItemChangesWithTheItem) {
    GeciciOrtam o;
    const QString dosya = o.dosya("a.txt", "abc");
    QDir().mkpath(o.yol("klasor"));
    ASSERT_EQ(::symlink("yok-hedef", o.yol("bag").toLocal8Bit().constData()), 0);
    const struct {
        const char* ad;
        QString yol;
        const char* bas; // how the line begins
    } durumlar[] = {
        {"a file with its size", dosya, " f 3 "},
        {"a folder", o.yol("klasor"), " d "},
        {"a link to nothing, not followed", o.yol("bag"), " l 9 "},
        {"nothing there", o.yol("yok"), " -\n"},
    };
    for (const auto& d : durumlar) {
        const QByteArray satir = Dosya::durumIzi(d.yol);
        EXPECT_TRUE(satir.startsWith(d.bas)) << d.ad << ": " << satir.toStdString();
        EXPECT_TRUE(satir.endsWith('\n')) << d.ad;
        EXPECT_EQ(Dosya::durumIzi(d.yol), satir) << d.ad;
    }
    const QByteArray once = Dosya::durumIzi(dosya);
    ASSERT_TRUE(Dosya::atomikYaz(dosya, "xyz"));
    EXPECT_NE(Dosya::durumIzi(dosya), once);
}

TEST(DosyaTest, AtomicWriteReplacesTheWholeFileAndLeavesNoSibling) {
    GeciciOrtam o;
    const QString yol = o.dosya("yazim/durum", "eski ve daha uzun bir satir\n");
    ASSERT_TRUE(Dosya::atomikYaz(yol, "yeni\n"));
    EXPECT_EQ(Dosya::oku(yol), QStringLiteral("yeni\n"));
    EXPECT_EQ(QDir(o.yol("yazim")).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("durum")});
}

TEST(DosyaTest, AtomicWriteFailsWithoutItsFolderOrOverAFolder) {
    GeciciOrtam o;
    EXPECT_FALSE(Dosya::atomikYaz(o.yol("yok/durum"), "x"));
    EXPECT_FALSE(QFileInfo::exists(o.yol("yok")));
    ASSERT_TRUE(QDir().mkpath(o.yol("klasor/ic")));
    EXPECT_FALSE(Dosya::atomikYaz(o.yol("klasor"), "x"));
    EXPECT_TRUE(QFileInfo(o.yol("klasor/ic")).isDir());
}

// A write that cannot reach the disk (here: a file-size limit of 0, as a full disk would refuse it)
// is a failure, and the old file stays whole; the buffered data's failed flush must not pass.
TEST(DosyaTest, AWriteThatCannotReachTheDiskFailsAndKeepsTheOldFile) {
    GeciciOrtam o;
    const QString dosya = o.dosya("durum.json", "{\"eski\": true}\n");
    struct Yazici {
        const char* ad;
        std::function<bool()> yaz;
    } const yazicilar[] = {
        {"atomikYaz", [&] { return Dosya::atomikYaz(dosya, QByteArray(4096, 'x')); }},
        {"jsonDegerYaz",
         [&] {
             return !jsonDegerYaz(QJsonObject{{"yeni", true}}, dosya).has_value();
         }},
    };
    for (const Yazici& y : yazicilar) {
        rlimit eski{};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &eski), 0);
        rlimit sifir = eski;
        sifir.rlim_cur = 0;
        const auto eskiSinyal = ::signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &sifir), 0);
        const bool yazildi = y.yaz();
        ::setrlimit(RLIMIT_FSIZE, &eski);
        ::signal(SIGXFSZ, eskiSinyal);
        EXPECT_FALSE(yazildi) << y.ad;
        EXPECT_EQ(Dosya::oku(dosya), QStringLiteral("{\"eski\": true}\n")) << y.ad;
        EXPECT_EQ(QDir(o.kok()).entryList(QDir::Files).size(), 1) << y.ad << ": no sibling left";
    }
}

TEST(DosyaTest, LinesComeAsTheWholeFileSplitGivesThemAcrossBlocksAndBytesThatAreNotUtf8) {
    GeciciOrtam o;
    // Lines that end on, before and after the reader's 1 MiB blocks, a name's bytes that are not
    // UTF-8 (a sequence cut by the line end among them), empty lines, a last line without its end.
    QByteArray veri;
    for (int i = 0; veri.size() < (1 << 20) - 3; ++i)
        veri += ">f+++++++++ k" + QByteArray::number(i % 500) + "/f" + QByteArray::number(i) + ".dat\n";
    veri.truncate((1 << 20) - 3);
    veri +=
        "\nab\n\n\xe2\x98\n\xff ad \xc3\xbc\n" + QByteArray(3 << 20, 'x') + "\n\n" + QByteArray("son \xfe");
    const QString yol = o.dosya("liste.txt", veri);
    QStringList okunan;
    ASSERT_TRUE(Dosya::satirlar(yol, [&](const QString& s) { okunan << s; }));
    const QStringList beklenen = YolKodu::metin(veri).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_EQ(okunan.size(), beklenen.size());
    EXPECT_TRUE(okunan == beklenen);
    EXPECT_EQ(YolKodu::bayt(okunan.last()), QByteArray("son \xfe"));

    EXPECT_TRUE(Dosya::satirlar(o.dosya("bos.txt", ""), [](const QString&) { FAIL(); }));
    EXPECT_FALSE(Dosya::satirlar(o.yol("yok.txt"), [](const QString&) { FAIL(); }));
}
