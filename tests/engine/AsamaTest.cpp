// The stage file's one line.

#include "engine/Asama.h"

#include "core/Dosya.h"
#include "core/Yol.h"
#include "tests/support/GeciciOrtam.h"

#include <QDir>
#include <gtest/gtest.h>
#include <unistd.h>

TEST(AsamaTest, LineHoldsWordWholeSecondAndDetail) {
    GeciciOrtam o;
    Yedekleme::asama("prova", std::nullopt, 1700000000.9);
    EXPECT_EQ(Dosya::oku(Yol::asama()), QStringLiteral("prova\t1700000000\t%1\n").arg(::getpid()));
    // Each write replaces the whole line.
    Yedekleme::asama("bosta", QStringLiteral("durduruldu"), 1700000005.0);
    EXPECT_EQ(Dosya::oku(Yol::asama()), "bosta\t1700000005\tdurduruldu\n");
    // No temporary sibling stays behind.
    EXPECT_EQ(QDir(QFileInfo(Yol::asama()).absolutePath()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    // The current time by default.
    const qint64 once = QDateTime::currentSecsSinceEpoch();
    Yedekleme::asama("basliyor");
    const QStringList alanlar = Dosya::oku(Yol::asama()).value_or(QString()).chopped(1).split('\t');
    ASSERT_EQ(alanlar.size(), 3);
    EXPECT_EQ(alanlar[0], "basliyor");
    EXPECT_GE(alanlar[1].toLongLong(), once);
    EXPECT_LE(alanlar[1].toLongLong(), QDateTime::currentSecsSinceEpoch());
}

TEST(AsamaTest, FailedWriteIsIgnored) {
    GeciciOrtam o;
    // A folder in the file's place cannot be replaced: the write fails quietly and nothing else changes.
    QDir().mkpath(Yol::asama());
    Yedekleme::asama("esitleme", std::nullopt, 11);
    EXPECT_TRUE(QFileInfo(Yol::asama()).isDir());
    EXPECT_EQ(QDir(o.durum()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 1);
}
