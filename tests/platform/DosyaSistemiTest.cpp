// The exclusive move on a local file system and on one that refuses RENAME_NOREPLACE (sshfs, as NFS
// and most FUSE file systems do): the same outcomes on both, so a lock or a kept item is never lost.

#include "platform/DosyaSistemi.h"

#include "tests/support/GeciciOrtam.h"
#include "tests/support/SshfsBaglama.h"
#include "tests/support/TestGrubu.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

QByteArray icerik(const QString& yol) {
    QFile f(yol);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

void dosya(const QString& yol, const QByteArray& veri) {
    QDir().mkpath(QFileInfo(yol).path());
    QFile f(yol);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(veri);
}

// Runs the table of moves inside `kok`: each case gets a fresh folder of its own.
void tasimaTablosu(const QString& kok) {
    const QString varMi = QString::fromLocal8Bit(std::strerror(EEXIST));
    struct Durum {
        const char* ad;
        bool eskiKlasor; // the item moved is a folder holding "ic" (else a file)
        int yeniDe;      // what stands at the new name: 0 nothing, 1 a file, 2 an empty folder, 3 a full one
        bool tasinir;
    } const durumlar[] = {
        {"file to a free name", false, 0, true},        {"file onto a file", false, 1, false},
        {"file onto an empty folder", false, 2, false}, {"folder to a free name", true, 0, true},
        {"folder onto a file", true, 1, false},         {"folder onto an empty folder", true, 2, false},
        {"folder onto a full folder", true, 3, false},
    };
    int n = 0;
    for (const Durum& d : durumlar) {
        const QString k = kok + QStringLiteral("/durum%1").arg(++n);
        const QString eski = k + "/eski", yeni = k + "/yeni";
        const QString eskiIc = d.eskiKlasor ? eski + "/ic" : eski;
        dosya(eskiIc, "eski");
        if (d.yeniDe == 1) dosya(yeni, "yeni");
        if (d.yeniDe == 2) QDir().mkpath(yeni);
        if (d.yeniDe == 3) dosya(yeni + "/ic", "yeni");

        const auto hata = DosyaSistemi::tasi(eski, yeni);
        if (d.tasinir) {
            EXPECT_EQ(hata, std::nullopt) << d.ad;
            EXPECT_FALSE(QFileInfo::exists(eski)) << d.ad;
            EXPECT_EQ(icerik(d.eskiKlasor ? yeni + "/ic" : yeni), "eski") << d.ad;
        } else {
            EXPECT_EQ(hata, varMi) << d.ad;
            EXPECT_EQ(icerik(eskiIc), "eski") << d.ad;
            if (d.yeniDe == 1) {
                EXPECT_EQ(icerik(yeni), "yeni") << d.ad;
            } else if (d.yeniDe == 2) {
                EXPECT_EQ(QDir(yeni).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{})
                    << d.ad;
            } else if (d.yeniDe == 3) {
                EXPECT_EQ(icerik(yeni + "/ic"), "yeni") << d.ad;
            }
        }
        // Nothing else is left behind (no temporary name, no second name).
        EXPECT_EQ(QDir(k).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(),
                  d.tasinir ? 1 : 2)
            << d.ad;
    }
}

} // namespace

TEST(DosyaSistemiTest, ExclusiveMoveOnALocalFileSystem) {
    GeciciOrtam o;
    tasimaTablosu(o.kok());
}

// An sshd and an sshfs mount.
OMBREL_TEST_GRUBU(DosyaSistemiTest.ExclusiveMoveWhereTheFileSystemRefusesTheNoReplaceFlag, "root");
TEST(DosyaSistemiTest, ExclusiveMoveWhereTheFileSystemRefusesTheNoReplaceFlag) {
    GeciciOrtam o;
    SshfsBaglama sshfs(o.yol("sunucu"), o.yol("uzak"), o.yol("nokta"));
    SSHFS_YOKSA_ATLA(sshfs);
    // The premise: this file system answers the flag with EINVAL.
    dosya(sshfs.nokta() + "/deneme", "x");
    const QByteArray a = QFile::encodeName(sshfs.nokta() + "/deneme"),
                     b = QFile::encodeName(sshfs.nokta() + "/d2");
    ASSERT_NE(::syscall(SYS_renameat2, AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_NOREPLACE),
              0);
    ASSERT_EQ(errno, EINVAL);
    QFile::remove(sshfs.nokta() + "/deneme");
    tasimaTablosu(sshfs.nokta());
}

// A folder's name is given for a child to walk only where no other user can make it lead elsewhere:
// every folder on the way is this user's or root's and writable by no one else, or sticky above an
// entry of this user's or root's; a held folder's /proc path gives its present name.
TEST(DosyaSistemiTest, AFoldersNameIsGivenOnlyWhereNoOtherUserCanRenameOnTheWay) {
    GeciciOrtam o;
    const QString kok = QFileInfo(o.kok()).canonicalFilePath();
    if (!DosyaSistemi::degismezAd(kok))
        GTEST_SKIP() << "other users can change the temporary folder's own path here: " << kok.toStdString();
    const bool yonetici = ::geteuid() == 0;
    const uid_t baska = 54321; // no user of this machine owns anything by this number
    struct Durum {
        const char* ad;
        const char* ust;    // the folder on the way, below kok
        mode_t kip;         // its mode
        bool ustBaskasinin; // it belongs to another user (root only)
        bool altBaskasinin; // the entry below it belongs to another user (root only)
        bool verilir;
    } const durumlar[] = {
        {"folders of this user's alone", "ozel", 0755, false, false, true},
        {"a folder everyone can write", "herkes", 0777, false, false, false},
        {"a folder its group can write", "grup", 0775, false, false, false},
        {"a sticky folder above an entry of this user's", "yapiskan", 01777, false, false, true},
        {"a sticky folder above another user's entry", "yapiskanBaska", 01777, false, true, false},
        {"a folder of another user's", "baskasinin", 0755, true, false, false},
    };
    for (const Durum& d : durumlar) {
        SCOPED_TRACE(d.ad);
        if ((d.ustBaskasinin || d.altBaskasinin) && !yonetici) continue;
        const QString ust = kok + QLatin1Char('/') + QLatin1String(d.ust);
        const QString hedef = ust + QStringLiteral("/depo");
        ASSERT_TRUE(QDir().mkpath(hedef));
        ASSERT_EQ(::chmod(QFile::encodeName(ust).constData(), d.kip), 0);
        if (d.ustBaskasinin) {
            ASSERT_EQ(::chown(QFile::encodeName(ust).constData(), baska, baska), 0);
        }
        if (d.altBaskasinin) {
            ASSERT_EQ(::chown(QFile::encodeName(hedef).constData(), baska, baska), 0);
        }
        const std::optional<QString> ad = DosyaSistemi::degismezAd(hedef);
        EXPECT_EQ(ad.has_value(), d.verilir) << ad.value_or(QString()).toStdString();
        if (d.verilir) {
            EXPECT_EQ(ad, hedef);
        }
        // Held by descriptor, the folder is named as it is named now, after a rename too.
        const int fd = ::open(QFile::encodeName(hedef).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        const QString yeni = ust + QStringLiteral("/depo2");
        ASSERT_EQ(::rename(QFile::encodeName(hedef).constData(), QFile::encodeName(yeni).constData()), 0);
        EXPECT_EQ(DosyaSistemi::degismezAd(DosyaSistemi::tutulanYol(fd)),
                  d.verilir ? std::optional(yeni) : std::nullopt);
        ::close(fd);
        ::chown(QFile::encodeName(ust).constData(), ::geteuid(), ::getegid());
        ::chmod(QFile::encodeName(ust).constData(), 0755);
    }
    // A link on the way is no part of the name: the folder's own path is given.
    ASSERT_TRUE(QDir().mkpath(kok + QStringLiteral("/gercek/depo")));
    ASSERT_TRUE(QFile::link(kok + QStringLiteral("/gercek"), kok + QStringLiteral("/bag")));
    EXPECT_EQ(DosyaSistemi::degismezAd(kok + QStringLiteral("/bag/depo")),
              kok + QStringLiteral("/gercek/depo"));
    EXPECT_EQ(DosyaSistemi::degismezAd(kok + QStringLiteral("/yok")), std::nullopt);
}

OMBREL_TEST_GRUBU(DosyaSistemiTest.ANameAcrossAMountAnotherUserMayUnmountIsNotGiven, "root");

// A name that crosses a mount another user may unmount and mount again (an fstab entry any user may
// mount, or one another user mounted) is not given: that user can make it lead elsewhere.
TEST(DosyaSistemiTest, ANameAcrossAMountAnotherUserMayUnmountIsNotGiven) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting needs root";
    GeciciOrtam o;
    const QString kok = QFileInfo(o.kok()).canonicalFilePath();
    if (!DosyaSistemi::degismezAd(kok, {}, {}))
        GTEST_SKIP() << "other users can change the temporary folder's own path here: " << kok.toStdString();
    const QString nokta = kok + QStringLiteral("/nokta");
    ASSERT_TRUE(QDir().mkpath(nokta));
    ASSERT_EQ(::chmod(QFile::encodeName(kok).constData(), 0755), 0);
    if (::mount("ombrel", QFile::encodeName(nokta).constData(), "tmpfs", MS_NOSUID | MS_NODEV, "mode=0755") !=
        0)
        GTEST_SKIP() << "no tmpfs mount here: " << std::strerror(errno);
    struct Ayir {
        QByteArray n;
        ~Ayir() { ::umount2(n.constData(), MNT_DETACH); }
    } ayir{QFile::encodeName(nokta)};
    const QString hedef = nokta + QStringLiteral("/depo");
    ASSERT_TRUE(QDir().mkpath(hedef));
    const QByteArray satir = "/dev/sdz1 " + QFile::encodeName(nokta) + " ext4 ";
    const QByteArray utab = "SRC=/dev/sdz1 TARGET=" + QFile::encodeName(nokta) + " OPTS=user=baskasi\n";
    const struct {
        const char* ad;
        QByteArray fstab, utab;
        bool verilir;
    } durumlar[] = {
        {"a mount of the system's", satir + "defaults 0 0\n", {}, true},
        {"an entry any user may mount", satir + "users,noauto 0 0\n", {}, false},
        {"an entry the device's owner may mount", satir + "owner,noauto 0 0\n", {}, false},
        {"a user entry another user mounted", satir + "user,noauto 0 0\n", utab, false},
        {"a user entry root mounted", satir + "user,noauto 0 0\n", {}, true},
    };
    for (const auto& d : durumlar) {
        SCOPED_TRACE(d.ad);
        EXPECT_EQ(DosyaSistemi::degismezAd(hedef, d.fstab, d.utab).has_value(), d.verilir);
    }
}
