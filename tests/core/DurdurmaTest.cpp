#include "core/Durdurma.h"

#include "core/Dosya.h"
#include "core/Komut.h"
#include "core/Yol.h"
#include "tests/support/GeciciOrtam.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs in a child process, since arming the signals changes the whole process.
TEST(DurdurmaTest, FirstSignalSetsTheFlagOnceAndChildrenStillStop) {
    GeciciOrtam o;
    pid_t p = fork();
    ASSERT_GE(p, 0);
    if (p == 0) {
        Durdurma::kur();
        if (Durdurma::durduruldu()) _exit(10);
        kill(getpid(), SIGTERM);
        kill(getpid(), SIGHUP);
        // Seen at once: taken by the signal thread, or still waiting in the process.
        if (!Durdurma::durduruldu()) _exit(11);
        // The line is written by the signal thread once it has taken the signal.
        for (int i = 0; i < 2000; ++i) {
            auto g = Dosya::oku(Yol::gunluk());
            if (g && g->contains(QStringLiteral("Stopped by user"))) break;
            usleep(5000);
        }
        // A child program does not inherit the blocked signals: SIGTERM ends it.
        Sonuc s = komut("/bin/sh", {"-c", "kill -TERM $$; sleep 5"});
        _exit(s.kod == 128 + SIGTERM ? 0 : 12);
    }
    int st = 0;
    waitpid(p, &st, 0);
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 0);
    auto gunluk = Dosya::oku(Yol::gunluk());
    ASSERT_TRUE(gunluk);
    EXPECT_EQ(gunluk->count(QStringLiteral("Stopped by user")), 1);
}

// A stop sent to the whole group ends a child at the moment it reaches this process. Until the
// signal thread has taken it, the signal waits in the process, and that already counts as the
// stop: a child's end seen first is not taken for a failure.
TEST(DurdurmaTest, AStopSignalStillWaitingInTheProcessCountsAsTheStop) {
    GeciciOrtam o;
    pid_t p = fork();
    ASSERT_GE(p, 0);
    if (p == 0) {
        // No signal thread here: the signal stays pending for as long as the child lives.
        sigset_t s;
        sigemptyset(&s);
        sigaddset(&s, SIGINT);
        sigaddset(&s, SIGUSR1);
        sigprocmask(SIG_BLOCK, &s, nullptr);
        kill(getpid(), SIGUSR1);
        if (Durdurma::durduruldu()) _exit(10); // another signal is no stop
        kill(getpid(), SIGINT);
        _exit(Durdurma::durduruldu() ? 0 : 11);
    }
    int st = 0;
    waitpid(p, &st, 0);
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 0);
}
