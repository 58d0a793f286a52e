/*
 * Checks how mount-table text becomes entries, how the live table follows a real mount and
 * unmount, and what can be learned of a process from its id. The parser gets fixed text, so that
 * part runs for any user. The live test needs root and is skipped where a tmpfs cannot be mounted.
 */
#include "platform/Baglamalar.h"
#include "platform/Surec.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <optional>
#include <sys/mount.h>
#include <unistd.h>

TEST(BaglamalarTest, MountinfoLinesAreReadWithEscapesAndOptionalFields) {
    // The optional fields before the lone "-" number one, two and none, so the type and source
    // cannot be found at a fixed position. `\040` is octal for a blank. The last line is malformed
    // and dropped, leaving three entries of four lines.
    const QByteArray metin =
        "22 1 254:0 / / rw,relatime shared:1 - ext4 /dev/vda rw\n"
        "46 28 7:0 / /media/me/Yedek\\040Disk rw,nosuid shared:5 master:2 - ext4 /dev/loop0 rw\n"
        "50 46 0:48 / /home/me/.local/share/Dravik\\040Ombrel/imaj ro,nosuid - fuse.gocryptfs "
        "/media/me/Yedek\\040Disk/Ombrel.gocryptfs ro,user_id=0\n"
        "bozuk satır\n";
    const std::vector<Baglama> l = Baglamalar::coz(metin);
    ASSERT_EQ(l.size(), 3u);
    EXPECT_EQ(l[0].kimlik, 22);
    EXPECT_EQ(l[1].kimlik, 46);
    EXPECT_EQ(l[1].hedef, "/media/me/Yedek Disk");
    EXPECT_EQ(l[1].kaynak, "/dev/loop0");
    EXPECT_EQ(l[1].major, 7u);
    EXPECT_FALSE(l[1].saltOkunur);
    EXPECT_EQ(l[2].tur, "fuse.gocryptfs");
    EXPECT_EQ(l[2].kaynak, "/media/me/Yedek Disk/Ombrel.gocryptfs");
    EXPECT_EQ(l[2].hedef, "/home/me/.local/share/Dravik Ombrel/imaj");
    EXPECT_TRUE(l[2].saltOkunur);
}

// The root need not be a mount of its own (a chroot, some containers), so the live table is checked
// against a mount the test makes: a tmpfs at a folder whose name needs mountinfo's escapes.
TEST(BaglamalarTest, TheLiveTableHoldsAMountMadeHere) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
    QTemporaryDir dizin;
    ASSERT_TRUE(dizin.isValid());
    const QString nokta = dizin.path() + "/bir nokta\\x";
    ASSERT_TRUE(QDir().mkpath(nokta));
    const QByteArray yerel = QFile::encodeName(nokta);
    if (::mount("ombrel-deneme", yerel.constData(), "tmpfs", MS_RDONLY, "size=64k") != 0)
        GTEST_SKIP() << "tmpfs cannot be mounted here: " << std::strerror(errno);
    // The entry is copied out and the tmpfs unmounted before anything is asserted, so a failed
    // check does not leave it mounted.
    std::optional<Baglama> bulunan;
    for (const Baglama& b : Baglamalar::liste())
        if (b.hedef == nokta) bulunan = b;
    ::umount2(yerel.constData(), 0);
    ASSERT_TRUE(bulunan);
    EXPECT_EQ(bulunan->kaynak, "ombrel-deneme");
    EXPECT_EQ(bulunan->tur, "tmpfs");
    EXPECT_EQ(bulunan->kok, "/");
    EXPECT_TRUE(bulunan->saltOkunur);
    for (const Baglama& b : Baglamalar::liste())
        EXPECT_NE(b.hedef, nokta) << "still listed after unmounting";
}

TEST(SurecTest, StartTimeOfThisProcessIsInThePastAndNoneForAMissingOne) {
    auto b = Surec::baslamaZamani(getpid());
    ASSERT_TRUE(b);
    EXPECT_LE(*b, QDateTime::currentMSecsSinceEpoch() + 1000);
    // The lower bound is 365 days in milliseconds, 31,536,000,000, which exceeds a 32-bit int; the
    // LL makes the product 64-bit.
    EXPECT_GT(*b, QDateTime::currentMSecsSinceEpoch() - 24LL * 3600 * 1000 * 365);
    EXPECT_FALSE(Surec::baslamaZamani(0));
    EXPECT_FALSE(Surec::var(0));
    EXPECT_TRUE(Surec::var(getpid()));
}
