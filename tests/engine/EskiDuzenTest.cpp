// Moving an old-layout image's "DRIVE" into a dated copy, and clearing the empty old folders.

#include "engine/EskiDuzen.h"

#include "core/Yol.h"
#include "tests/support/GeciciOrtam.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// The mounted image is a plain folder here; the time zone is Europe/Berlin (the test main).
class EskiDuzenTest : public ::testing::Test {
protected:
    GeciciOrtam o;
    Ayarlar ayarlar;
    const QDateTime simdi = QDateTime(QDate(2025, 2, 3), QTime(4, 5, 6));

    void SetUp() override { ASSERT_TRUE(QDir().mkpath(Yol::yedekler())); }

    QString imaj(const QString& goreli) const { return Yol::mnt() + QLatin1Char('/') + goreli; }
    void dosya(const QString& goreli, const QByteArray& icerik = "x") const {
        QDir().mkpath(QFileInfo(imaj(goreli)).path());
        QFile f(imaj(goreli));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(icerik);
    }
    // The log's lines without their date and time.
    static QStringList gunluk() {
        QFile f(Yol::gunluk());
        if (!f.open(QIODevice::ReadOnly)) return {};
        QStringList r;
        for (const QString& s : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            r << s.mid(20);
        return r;
    }
    static QStringList ogeler(const QString& klasor) {
        return QDir(klasor).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
};

TEST_F(EskiDuzenTest, NothingOldChangesNothing) {
    dosya("yedekler/2024-01-01_000000/Docs/a.txt");
    Yedekleme::eskiDuzeniTasi(ayarlar, simdi);
    EXPECT_EQ(ogeler(Yol::mnt()), QStringList{"yedekler"});
    EXPECT_EQ(ogeler(Yol::yedekler()), QStringList{"2024-01-01_000000"});
    EXPECT_TRUE(gunluk().isEmpty());
}

TEST_F(EskiDuzenTest, FoldersHoldingOnlyDsStoreGoSilently) {
    dosya("DRIVE/.DS_Store");
    dosya("_eski/.DS_Store");
    Yedekleme::eskiDuzeniTasi(ayarlar, simdi);
    EXPECT_EQ(ogeler(Yol::mnt()), QStringList{"yedekler"});
    EXPECT_TRUE(ogeler(Yol::yedekler()).isEmpty()) << "nothing to migrate, so no dated copy";
    EXPECT_TRUE(gunluk().isEmpty());
}

TEST_F(EskiDuzenTest, DriveBecomesACopyNamedAfterTheLastBackupFile) {
    dosya("DRIVE/Docs/a.txt", "alpha");
    dosya("DRIVE/.DS_Store");
    dosya("_son-yedek.txt", "2023-05-06");
    // 7:08:09 local time on 6 May 2023, a fraction past the second.
    const qint64 an = QDateTime(QDate(2023, 5, 6), QTime(7, 8, 9)).toSecsSinceEpoch();
    const struct timespec t[2] = {{an, 900000000}, {an, 900000000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(imaj("_son-yedek.txt")).constData(), t, 0), 0);

    Yedekleme::eskiDuzeniTasi(ayarlar, simdi);
    EXPECT_FALSE(QFileInfo::exists(imaj("DRIVE")));
    QFile f(imaj("yedekler/2023-05-06_070809/DRIVE/Docs/a.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "alpha");
    EXPECT_TRUE(QFileInfo::exists(imaj("yedekler/2023-05-06_070809/DRIVE/.DS_Store")));
    EXPECT_EQ(gunluk(), QStringList{"old layout: DRIVE/ → yedekler/2023-05-06_070809/DRIVE"});

    // The next run finds the copy and has nothing more to do.
    Yedekleme::eskiDuzeniTasi(ayarlar, simdi);
    EXPECT_EQ(gunluk().size(), 1);
}

TEST_F(EskiDuzenTest, WithoutTheLastBackupFileTheCurrentTimeNamesTheCopy) {
    dosya("DRIVE/a.txt");
    Yedekleme::eskiDuzeniTasi(ayarlar, simdi);
    EXPECT_EQ(ogeler(Yol::yedekler()), QStringList{"2025-02-03_040506"});
    EXPECT_TRUE(QFileInfo::exists(imaj("yedekler/2025-02-03_040506/DRIVE/a.txt")));
}

TEST_F(EskiDuzenTest, NonEmptyOldFoldersStayWithANoteOnEveryRun) {
    // A dated copy is there already, even one with the very name the migration would choose.
    ASSERT_TRUE(QDir().mkpath(imaj("yedekler/2025-02-03_040506")));
    dosya("DRIVE/a.txt", "alpha");
    dosya("_eski/b.txt");
    for (int i = 0; i < 2; ++i)
        Yedekleme::eskiDuzeniTasi(ayarlar, simdi);
    EXPECT_EQ(gunluk(), (QStringList{"NOTE: old DRIVE/ kept in the image (not empty)",
                                     "NOTE: old _eski/ kept in the image (not empty)",
                                     "NOTE: old DRIVE/ kept in the image (not empty)",
                                     "NOTE: old _eski/ kept in the image (not empty)"}));
    EXPECT_EQ(ogeler(imaj("DRIVE")), QStringList{"a.txt"});
    EXPECT_TRUE(ogeler(imaj("yedekler/2025-02-03_040506")).isEmpty());
}

TEST_F(EskiDuzenTest, NonEmptyEskiStaysEvenWithoutACopy) {
    dosya("_eski/b.txt");
    Yedekleme::eskiDuzeniTasi(ayarlar, simdi);
    EXPECT_EQ(gunluk(), QStringList{"NOTE: old _eski/ kept in the image (not empty)"});
    EXPECT_TRUE(ogeler(Yol::yedekler()).isEmpty());
}

TEST_F(EskiDuzenTest, FailedMoveKeepsDriveAndLeavesNoEmptyCopy) {
    // The dated folder cannot be made inside a "yedekler" that is a file; the move then fails.
    ASSERT_TRUE(QDir(Yol::yedekler()).removeRecursively());
    dosya("yedekler", "not a folder");
    dosya("DRIVE/a.txt", "alpha");
    Yedekleme::eskiDuzeniTasi(ayarlar, simdi);
    EXPECT_EQ(gunluk(), QStringList{"WARNING: old DRIVE/ could not be moved: Not a directory"});
    EXPECT_EQ(ogeler(imaj("DRIVE")), QStringList{"a.txt"});
}

TEST_F(EskiDuzenTest, MoveAcrossFileSystemsFailsAndRemovesTheDatedFolderAgain) {
    // "yedekler" on another file system makes the rename fail after the dated folder was made.
    QTemporaryDir baska(QStringLiteral("/dev/shm/ombrel-test-XXXXXX"));
    struct stat a {
    }, b{};
    if (!baska.isValid() || ::stat(QFile::encodeName(baska.path()).constData(), &a) != 0 ||
        ::stat(QFile::encodeName(Yol::mnt()).constData(), &b) != 0 || a.st_dev == b.st_dev)
        GTEST_SKIP() << "no second file system for a temporary folder (/dev/shm)";
    ASSERT_TRUE(QDir(Yol::yedekler()).removeRecursively());
    ASSERT_TRUE(QFile::link(baska.path(), Yol::yedekler()));
    dosya("DRIVE/a.txt", "alpha");
    Yedekleme::eskiDuzeniTasi(ayarlar, simdi);
    EXPECT_EQ(gunluk(), QStringList{"WARNING: old DRIVE/ could not be moved: Invalid cross-device link"});
    EXPECT_EQ(ogeler(imaj("DRIVE")), QStringList{"a.txt"});
    EXPECT_TRUE(ogeler(baska.path()).isEmpty()) << "an empty dated folder would block every later try";
}

TEST_F(EskiDuzenTest, AnOldNameThatIsNoFolderIsLeftAlone) {
    dosya("DRIVE", "a file");
    ASSERT_EQ(::symlink("/nonexistent", QFile::encodeName(imaj("_eski")).constData()), 0);
    Yedekleme::eskiDuzeniTasi(ayarlar, simdi);
    EXPECT_EQ(gunluk(), (QStringList{"NOTE: old DRIVE/ kept in the image (not a readable folder)",
                                     "NOTE: old _eski/ kept in the image (not a readable folder)"}));
    EXPECT_TRUE(QFileInfo(imaj("DRIVE")).isFile());
    EXPECT_TRUE(QFileInfo(imaj("_eski")).isSymLink());
    EXPECT_TRUE(ogeler(Yol::yedekler()).isEmpty());
}

} // namespace
