#include "app/agent/DiskBekcisi.h"

#include "tests/support/GeciciOrtam.h"
#include "tests/support/TestGrubu.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <atomic>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

bool bekle(const std::function<bool()>& kosul, int ms = 10000) {
    const QDeadlineTimer son(ms);
    while (!kosul()) {
        if (son.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

QString kimlik(const QString& nokta) {
    return DiskBekcisi::baglamaKimligi(Baglamalar::liste(), nokta);
}

} // namespace

OMBREL_TEST_GRUBU(DiskBekcisiTest.AMountOfTheBackupVolumeStartsTheAgentOnceAndOtherChangesDoNot, "root");
TEST(DiskBekcisiTest, AMountOfTheBackupVolumeStartsTheAgentOnceAndOtherChangesDoNot) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
    GeciciOrtam o;
    const QString disk = o.yol(QStringLiteral("disk")), baska = o.yol(QStringLiteral("baska"));
    QDir().mkpath(disk);
    QDir().mkpath(baska);
    std::atomic<int> baslatma{0};
    QStringList nedenler;
    DiskBekcisi::Ayar ayar;
    ayar.diskKimligi = [disk] { return kimlik(disk); };
    ayar.ajaniBaslat = [&baslatma] { ++baslatma; };
    DiskBekcisi bekci(ayar);
    QObject::connect(&bekci, &DiskBekcisi::baslatildi, [&](const QString& n) { nedenler << n; });
    QString gorulen = QStringLiteral("-");
    QObject::connect(&bekci, &DiskBekcisi::bakildi, [&](const QString& k) { gorulen = k; });
    ASSERT_TRUE(bekle([&] { return bekci.hazirMi(); }));
    ASSERT_TRUE(bekci.izliyor());

    // Another volume comes and goes: no start.
    ASSERT_EQ(::mount("tmpfs", QFile::encodeName(baska).constData(), "tmpfs", 0, nullptr), 0);
    ::umount(QFile::encodeName(baska).constData());
    // The backup volume comes: one start, without any timer.
    ASSERT_EQ(::mount("tmpfs", QFile::encodeName(disk).constData(), "tmpfs", 0, nullptr), 0);
    EXPECT_TRUE(bekle([&] { return baslatma.load() == 1; })) << baslatma.load();
    EXPECT_EQ(nedenler, QStringList{QStringLiteral("disk")});
    // A change while it stays mounted starts nothing more; unmounting and mounting again does.
    ASSERT_EQ(::mount("tmpfs", QFile::encodeName(baska).constData(), "tmpfs", 0, nullptr), 0);
    ::umount(QFile::encodeName(baska).constData());
    ::umount(QFile::encodeName(disk).constData());
    ASSERT_TRUE(bekle([&] { return gorulen.isEmpty(); })) << "the unplug is seen";
    EXPECT_EQ(baslatma.load(), 1);
    ASSERT_EQ(::mount("tmpfs", QFile::encodeName(disk).constData(), "tmpfs", 0, nullptr), 0);
    EXPECT_TRUE(bekle([&] { return baslatma.load() == 2; })) << baslatma.load();
    ::umount(QFile::encodeName(disk).constData());
}

TEST(DiskBekcisiTest, ThePeriodStartsTheAgentAndAMissingTableOnlyLeavesThePeriod) {
    std::atomic<int> baslatma{0};
    DiskBekcisi::Ayar ayar;
    ayar.bagTablosu = QStringLiteral("/yok/mountinfo");
    ayar.diskKimligi = [] { return QString(); };
    ayar.ajaniBaslat = [&baslatma] { ++baslatma; };
    ayar.aralikMs = 1000;
    DiskBekcisi bekci(ayar);
    ASSERT_TRUE(bekle([&] { return bekci.hazirMi(); }));
    EXPECT_FALSE(bekci.izliyor());
    QStringList nedenler;
    QObject::connect(&bekci, &DiskBekcisi::baslatildi, [&](const QString& n) { nedenler << n; });
    EXPECT_TRUE(bekle([&] { return baslatma.load() >= 1; }, 10000));
    EXPECT_EQ(nedenler.value(0), QStringLiteral("zaman"));
}

TEST(DiskBekcisiTest, AMountIsKnownByItsIdAndItsEscapedPoint) {
    const QByteArray tablo = "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                             "97 22 7:0 / /media/u/My\\040Disk rw - ext4 /dev/loop0 rw\n"
                             "98 22 7:1 / /media/u/My rw - ext4 /dev/loop1 rw\n";
    const std::vector<Baglama> l = Baglamalar::coz(tablo);
    EXPECT_EQ(DiskBekcisi::baglamaKimligi(l, QStringLiteral("/media/u/My Disk")),
              QStringLiteral("97 /media/u/My Disk"));
    EXPECT_EQ(DiskBekcisi::baglamaKimligi(l, QStringLiteral("/media/u/My")),
              QStringLiteral("98 /media/u/My"));
    EXPECT_EQ(DiskBekcisi::baglamaKimligi(l, QStringLiteral("/media/u/Other")), QString());
}
