// The extra descriptors a child can be given: they arrive as 3, 4, ... and are the only ones beside
// the standard three; nothing else of ours leaks, whatever its close-on-exec flag.

#include "platform/Surec.h"

#include <QByteArray>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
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

} // namespace

TEST(SurecEkTanimlayiciTest, ExtraDescriptorsArriveInOrderAndNothingElseLeaks) {
    int cikti[2], ek1[2], ek2[2], sizan[2];
    ASSERT_EQ(::pipe2(cikti, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(ek1, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(ek2, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe(sizan), 0); // not close-on-exec: must not reach the child all the same
    SurecIstegi istek;
    istek.program = QStringLiteral("/bin/sh");
    istek.argumanlar = {
        QStringLiteral("-c"),
        QStringLiteral("ls /proc/self/fd | sort -n | tr '\\n' ' '; echo bir >&3; echo iki >&4")};
    istek.cikti = cikti[1];
    istek.ekler = {ek1[1], ek2[1]};
    istek.olumSinyali = SIGTERM;
    const auto r = Surec::baslat(istek);
    for (int fd : {cikti[1], ek1[1], ek2[1], sizan[1]})
        ::close(fd);
    ASSERT_TRUE(std::holds_alternative<pid_t>(r));
    const QByteArray metin = hepsiniOku(cikti[0]);
    EXPECT_EQ(hepsiniOku(ek1[0]), "bir\n");
    EXPECT_EQ(hepsiniOku(ek2[0]), "iki\n");
    Surec::bitisiBekle(std::get<pid_t>(r));
    EXPECT_EQ(Surec::topla(std::get<pid_t>(r)), 0);
    for (int fd : {cikti[0], ek1[0], ek2[0], sizan[0]})
        ::close(fd);
    // ls's own descriptor for the folder it reads comes after the five.
    EXPECT_TRUE(metin.startsWith("0 1 2 3 4 5 ")) << metin.toStdString();
    EXPECT_FALSE(metin.contains(" 6 ")) << metin.toStdString();
}
