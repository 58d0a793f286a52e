#include "core/Dosya.h"

#include "tests/support/GeciciOrtam.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

TEST(DosyaTest, ReadGivesNoneForMissingFoldersAndInvalidUtf8) {
    GeciciOrtam o;
    EXPECT_FALSE(Dosya::oku(o.yol("yok.txt")));
    EXPECT_FALSE(Dosya::oku(o.dosya("gecersiz.txt", "\xff\xfe abc")));
    EXPECT_EQ(Dosya::oku(o.dosya("iyi.txt", "şç")), QStringLiteral("şç"));
    EXPECT_EQ(Dosya::oku(o.dosya("bos.txt", "")), QString());
    // A folder where a file is expected cannot be read even by root.
    EXPECT_FALSE(Dosya::oku(o.kok()));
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
