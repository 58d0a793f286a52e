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
        for (int i = 0; i < 100 && !Durdurma::durduruldu(); ++i)
            usleep(10000);
        if (!Durdurma::durduruldu()) _exit(11);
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
