#include "core/Kilit.h"

#include "core/Dosya.h"
#include "core/Yol.h"
#include "platform/Surec.h"
#include "tests/support/GeciciOrtam.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <csignal>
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
    // Each child says when it has tried; the winner holds the lock until all of them have.
    int basla[2], denedi[2], birak[2];
    ASSERT_EQ(pipe(basla), 0);
    ASSERT_EQ(pipe(denedi), 0);
    ASSERT_EQ(pipe(birak), 0);
    pid_t cocuklar[n];
    for (int i = 0; i < n; ++i) {
        cocuklar[i] = fork();
        if (cocuklar[i] == 0) {
            close(basla[1]);
            close(denedi[0]);
            close(birak[1]);
            char c;
            read(basla[0], &c, 1); // start together
            bool aldi = Kilit::al();
            write(denedi[1], &c, 1);
            read(birak[0], &c, 1); // hold it while the others try
            if (aldi) Kilit::birak();
            _exit(aldi ? 0 : 1);
        }
    }
    close(basla[0]);
    close(denedi[1]);
    close(birak[0]);
    char bayt[n] = {};
    write(basla[1], bayt, n);
    close(basla[1]);
    // All have tried once n bytes came, or a child is gone when the pipe ends early.
    for (int okunan = 0; okunan < n;) {
        const ssize_t r = read(denedi[0], bayt, n - okunan);
        if (r <= 0) break;
        okunan += static_cast<int>(r);
    }
    close(denedi[0]);
    write(birak[1], bayt, n);
    close(birak[1]);
    int kazanan = 0;
    for (pid_t p : cocuklar) {
        int st = 0;
        waitpid(p, &st, 0);
        if (WIFEXITED(st) && WEXITSTATUS(st) == 0) ++kazanan;
    }
    EXPECT_EQ(kazanan, 1);
}

TEST(KilitTest, StaleLockIsTakenOverOnlyOnceWhatItsOwnerLeftRunningHasEnded) {
    enum class Yer { grubunda, oturumunda, kendiOturumunda };
    struct Satir {
        const char* ad;
        Yer yer;
        bool biter; // ended by the takeover, or left alone
    };
    const Satir satirlar[] = {
        {"in the owner's process group, as its rsync", Yer::grubunda, true},
        {"in a group of its own in the owner's session, as a before-backup command", Yer::oturumunda, true},
        {"in a session of its own, as the image's daemon", Yer::kendiOturumunda, false},
    };
    // Orphans of the ended owner come to us, so that we can see how they ended.
    const bool oncekiSahip = Surec::yetimSahibi(true);
    for (const Satir& s : satirlar) {
        SCOPED_TRACE(s.ad);
        GeciciOrtam o;
        int boru[2];
        ASSERT_EQ(pipe(boru), 0);
        // The owner leads a session, as the agent does, starts its child and dies without cleaning up.
        const pid_t sahip = fork();
        if (sahip == 0) {
            setsid();
            if (fork() == 0) {
                if (s.yer == Yer::oturumunda) setpgid(0, 0);
                if (s.yer == Yer::kendiOturumunda) setsid();
                // Told only once it stands in its group or session, so the takeover never races it.
                const pid_t ben = getpid();
                write(boru[1], &ben, sizeof ben);
                execl("/bin/sleep", "sleep", "30", static_cast<char*>(nullptr));
                _exit(127);
            }
            _exit(0);
        }
        close(boru[1]);
        pid_t kalan = -1;
        ASSERT_EQ(read(boru[0], &kalan, sizeof kalan), static_cast<ssize_t>(sizeof kalan));
        close(boru[0]);
        waitpid(sahip, nullptr, 0);
        kilitYaz(QByteArray::number(sahip));

        EXPECT_TRUE(Kilit::al());
        EXPECT_EQ(Kilit::sahibi(), getpid());
        int durum = 0;
        const pid_t biten = waitpid(kalan, &durum, WNOHANG);
        if (s.biter) {
            EXPECT_EQ(biten, kalan) << "still running when the lock was taken over";
            EXPECT_TRUE(WIFSIGNALED(durum) && WTERMSIG(durum) == SIGTERM);
            EXPECT_TRUE(Dosya::oku(Yol::gunluk())
                            .value_or(QString())
                            .contains(QStringLiteral(
                                          "NOTE: the ended run %1 left 1 process(es) running; stopping them")
                                          .arg(sahip)));
        } else {
            EXPECT_EQ(biten, 0);
        }
        if (biten == 0) {
            kill(kalan, SIGKILL);
            waitpid(kalan, nullptr, 0);
        }
        Kilit::birak();
    }
    Surec::yetimSahibi(oncekiSahip);
}
