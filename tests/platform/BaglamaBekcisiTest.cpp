// The mount-table watcher: it tells of a mount and of an unmount made here, in the order it
// promises, reports a table it cannot open, and ends at once when it goes.

#include "platform/BaglamaBekcisi.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/mount.h>
#include <unistd.h>

namespace {

// What the watcher told, in order, from its thread.
struct Kayit {
    std::mutex kilit;
    std::condition_variable kosul;
    QStringList olaylar;

    BaglamaBekcisi::Ayar ayar(const QString& tablo = {}) {
        BaglamaBekcisi::Ayar a;
        a.tablo = tablo;
        a.acmadan = [this] { ekle(QStringLiteral("acmadan")); };
        a.acildi = [this](bool acik) { ekle(acik ? QStringLiteral("acildi") : QStringLiteral("acilmadi")); };
        a.degisti = [this] { ekle(QStringLiteral("degisti")); };
        return a;
    }
    void ekle(const QString& o) {
        std::lock_guard l(kilit);
        olaylar << o;
        kosul.notify_all();
    }
    // Waits until `n` things were told; false when they did not come within 10 s.
    bool bekle(qsizetype n) {
        std::unique_lock l(kilit);
        return kosul.wait_for(l, std::chrono::seconds(10), [&] { return olaylar.size() >= n; });
    }
    QStringList hepsi() {
        std::lock_guard l(kilit);
        return olaylar;
    }
};

} // namespace

TEST(BaglamaBekcisiTest, ATableThatCannotBeOpenedIsToldAndNothingFollows) {
    Kayit k;
    {
        BaglamaBekcisi b(k.ayar(QStringLiteral("/yok/mountinfo")));
        ASSERT_TRUE(k.bekle(2));
    }
    EXPECT_EQ(k.hepsi(), (QStringList{"acmadan", "acilmadi"}));
}

TEST(BaglamaBekcisiTest, AMountAndAnUnmountMadeHereAreEachTold) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
    QTemporaryDir dizin;
    ASSERT_TRUE(dizin.isValid());
    const QByteArray nokta = QFile::encodeName(dizin.path() + "/nokta");
    ASSERT_TRUE(QDir().mkpath(dizin.path() + "/nokta"));
    Kayit k;
    BaglamaBekcisi b(k.ayar());
    ASSERT_TRUE(k.bekle(2));
    EXPECT_EQ(k.hepsi(), (QStringList{"acmadan", "acildi"}));
    if (::mount("ombrel-deneme", nokta.constData(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "tmpfs cannot be mounted here: " << std::strerror(errno);
    const bool baglandi = k.bekle(3);
    ::umount2(nokta.constData(), 0);
    ASSERT_TRUE(baglandi) << "the mount is told";
    EXPECT_TRUE(k.bekle(4)) << "the unmount is told";
}

// A watcher that waits on a table where nothing changes still ends as soon as it is destroyed.
TEST(BaglamaBekcisiTest, AWatcherThatWaitsEndsWhenItGoes) {
    QTemporaryDir dizin;
    ASSERT_TRUE(dizin.isValid());
    const QString tablo = dizin.path() + "/mountinfo";
    QFile f(tablo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("22 1 8:1 / / rw - ext4 /dev/sda1 rw\n");
    f.close();
    Kayit k;
    {
        BaglamaBekcisi b(k.ayar(tablo));
        ASSERT_TRUE(k.bekle(2));
    }
    EXPECT_EQ(k.hepsi(), (QStringList{"acmadan", "acildi"}));
}
