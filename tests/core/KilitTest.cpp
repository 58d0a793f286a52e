#include "core/Kilit.h"

#include "core/Yol.h"
#include "tests/support/GeciciOrtam.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

namespace {

void kilitYaz(const QByteArray& pid) {
    QDir().mkpath(Yol::kilit());
    QFile f(Yol::kilit() + "/pid");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(pid);
}

pid_t olmusSurec() {
    pid_t p = fork();
    if (p == 0) _exit(0);
    waitpid(p, nullptr, 0);
    return p;
}

} // namespace

TEST(KilitTest, TakenOnceAndReleasedByItsOwner) {
    GeciciOrtam o;
    EXPECT_FALSE(Kilit::sahibi());
    ASSERT_TRUE(Kilit::al());
    EXPECT_EQ(Kilit::sahibi(), getpid());
    EXPECT_FALSE(Kilit::al()); // a live owner holds it
    Kilit::birak();
    EXPECT_FALSE(QFileInfo::exists(Yol::kilit()));
    // Only the takers' queue file stays: no prepared, stale or released folder is left behind.
    EXPECT_EQ(QDir(Yol::durum()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{".kilit-alma"});
}

TEST(KilitTest, StaleLocksAreTakenOver) {
    GeciciOrtam o;
    const QByteArray durumlar[] = {"", "  ", "abc", "12x", "99999999999", QByteArray::number(olmusSurec())};
    for (const QByteArray& d : durumlar) {
        kilitYaz(d);
        EXPECT_FALSE(Kilit::sahibi()) << d.constData();
        EXPECT_TRUE(Kilit::al()) << d.constData();
        EXPECT_EQ(Kilit::sahibi(), getpid());
        Kilit::birak();
    }
    // A lock folder without its pid file.
    QDir().mkpath(Yol::kilit());
    EXPECT_TRUE(Kilit::al());
    Kilit::birak();
}

TEST(KilitTest, RecycledProcessIdDoesNotHoldTheLock) {
    GeciciOrtam o;
    // pid 1 is alive, but it started long after a pid file dated 1990 was written.
    kilitYaz("1");
    utimbuf eski{631152000, 631152000};
    ASSERT_EQ(utime((Yol::kilit() + "/pid").toLocal8Bit().constData(), &eski), 0);
    EXPECT_FALSE(Kilit::sahibi());
    EXPECT_TRUE(Kilit::al());
    Kilit::birak();
}

TEST(KilitTest, OfManyRacingProcessesExactlyOneWins) {
    GeciciOrtam o;
    QDir().mkpath(Yol::durum());
    kilitYaz(QByteArray::number(olmusSurec())); // a stale lock they all want to take over
    constexpr int n = 12;
    int boru[2];
    ASSERT_EQ(pipe(boru), 0);
    pid_t cocuklar[n];
    for (int i = 0; i < n; ++i) {
        cocuklar[i] = fork();
        if (cocuklar[i] == 0) {
            char c;
            read(boru[0], &c, 1); // start together
            bool aldi = Kilit::al();
            usleep(300000); // hold it while the others try
            if (aldi) Kilit::birak();
            _exit(aldi ? 0 : 1);
        }
    }
    close(boru[0]);
    char bayt[n] = {};
    write(boru[1], bayt, n);
    close(boru[1]);
    int kazanan = 0;
    for (pid_t p : cocuklar) {
        int st = 0;
        waitpid(p, &st, 0);
        if (WIFEXITED(st) && WEXITSTATUS(st) == 0) ++kazanan;
    }
    EXPECT_EQ(kazanan, 1);
}
