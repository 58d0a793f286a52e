// Children that end with the thread that launched them (the death signal), on the same clean
// inheritance as every other child: default dispositions, an empty mask, the standard descriptors
// and the extra ones asked for, nothing else.

#include "platform/Surec.h"

#include <QByteArray>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// Everything the descriptor gives until its end.
QByteArray hepsiniOku(int fd) {
    QByteArray r;
    char t[4096];
    ssize_t n;
    while ((n = ::read(fd, t, sizeof t)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0) r.append(t, n);
    return r;
}

// The signal set of one "Sig...:" line of /proc/<pid>/status.
quint64 maske(const QByteArray& durum, const QByteArray& ad) {
    for (const QByteArray& satir : durum.split('\n'))
        if (satir.startsWith(ad + ':')) return satir.mid(ad.size() + 1).trimmed().toULongLong(nullptr, 16);
    return ~0ULL;
}

int bekle(pid_t pid) {
    int durum = 0;
    while (::waitpid(pid, &durum, 0) < 0 && errno == EINTR) {
    }
    return durum;
}

} // namespace

TEST(SurecOlumSinyaliTest, TheChildGetsItsSignalWhenTheLaunchingThreadEnds) {
    pid_t pid = -1;
    std::thread([&] {
        SurecIstegi istek;
        istek.program = QStringLiteral("/bin/sleep");
        istek.argumanlar = {QStringLiteral("1000")};
        istek.olumSinyali = SIGTERM;
        const auto r = Surec::baslat(istek);
        if (auto* p = std::get_if<pid_t>(&r)) pid = *p;
    }).join();
    ASSERT_GT(pid, 0);
    const int durum = bekle(pid);
    EXPECT_TRUE(WIFSIGNALED(durum) && WTERMSIG(durum) == SIGTERM) << durum;
}

// Both ways of launching (with and without a death signal) give the child the same inheritance,
// also when the launching thread ignores and blocks signals of its own.
TEST(SurecOlumSinyaliTest, InheritanceIsTheSameWithAndWithoutADeathSignal) {
    struct sigaction yoksay {
    }, eskiInt{};
    yoksay.sa_handler = SIG_IGN;
    ::sigaction(SIGINT, &yoksay, &eskiInt);
    sigset_t terim, eskiMaske;
    sigemptyset(&terim);
    sigaddset(&terim, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &terim, &eskiMaske);
    for (int sinyal : {0, SIGINT}) {
        SCOPED_TRACE(sinyal);
        int cikti[2], ek1[2], ek2[2], sizan[2];
        ASSERT_EQ(::pipe2(cikti, O_CLOEXEC), 0);
        ASSERT_EQ(::pipe2(ek1, O_CLOEXEC), 0);
        ASSERT_EQ(::pipe2(ek2, O_CLOEXEC), 0);
        ASSERT_EQ(::pipe(sizan), 0); // not close-on-exec: must not reach the child all the same
        SurecIstegi istek;
        istek.program = QStringLiteral("/bin/sh");
        istek.argumanlar = {
            QStringLiteral("-c"),
            QStringLiteral("grep -E '^Sig(Blk|Ign)' /proc/self/status; ls /proc/self/fd | sort -n "
                           "| tr '\\n' ' '; echo bir >&3; echo iki >&4")};
        istek.cikti = cikti[1];
        istek.ekler = {ek1[1], ek2[1]};
        istek.olumSinyali = sinyal;
        const auto r = Surec::baslat(istek);
        for (int fd : {cikti[1], ek1[1], ek2[1], sizan[1]})
            ::close(fd);
        ASSERT_TRUE(std::holds_alternative<pid_t>(r));
        const QByteArray metin = hepsiniOku(cikti[0]);
        EXPECT_EQ(hepsiniOku(ek1[0]), "bir\n");
        EXPECT_EQ(hepsiniOku(ek2[0]), "iki\n");
        EXPECT_EQ(bekle(std::get<pid_t>(r)), 0);
        for (int fd : {cikti[0], ek1[0], ek2[0], sizan[0]})
            ::close(fd);
        // The standard signals 1 to 31 (the C library keeps two real-time ones of its own).
        EXPECT_EQ(maske(metin, "SigBlk") & 0x7fffffff, 0u) << metin.toStdString();
        EXPECT_EQ(maske(metin, "SigIgn") & 0x7fffffff, 0u) << metin.toStdString();
        // ls's own descriptor for the folder it reads comes after the five.
        EXPECT_TRUE(metin.contains("\n0 1 2 3 4 5 ")) << metin.toStdString();
        EXPECT_FALSE(metin.contains(" 6 ")) << metin.toStdString();
    }
    pthread_sigmask(SIG_SETMASK, &eskiMaske, nullptr);
    ::sigaction(SIGINT, &eskiInt, nullptr);
}

TEST(SurecOlumSinyaliTest, AProgramThatCannotStartIsReportedAsOnAPlainLaunch) {
    for (int sinyal : {0, SIGINT}) {
        SurecIstegi istek;
        istek.program = QStringLiteral("/yok/program");
        istek.olumSinyali = sinyal;
        const auto r = Surec::baslat(istek);
        ASSERT_TRUE(std::holds_alternative<QString>(r)) << sinyal;
        EXPECT_TRUE(std::get<QString>(r).startsWith(QStringLiteral("/yok/program: "))) << sinyal;
    }
}
