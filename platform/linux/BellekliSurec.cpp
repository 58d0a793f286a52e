/*
 * Runs a program with its standard input taken from an anonymous memory file and its output and
 * errors gathered through one pipe. The input is written in full before the start, so calistir has
 * only the pipe to serve while the child runs.
 */
#include "platform/linux/BellekliSurec.h"

#include "platform/Surec.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace BellekliSurec {

int bellekDosyasi(const QByteArray& veri) {
    const int fd = ::memfd_create("ombrel", MFD_CLOEXEC);
    if (fd < 0) return -1;
    qsizetype yazilan = 0;
    while (yazilan < veri.size()) {
        const ssize_t n = ::write(fd, veri.constData() + yazilan, static_cast<size_t>(veri.size() - yazilan));
        if (n < 0 && errno == EINTR) continue;
        // Zero counts as failure too, so a write that makes no progress cannot loop forever.
        if (n <= 0) {
            ::close(fd);
            return -1;
        }
        yazilan += n;
    }
    ::lseek(fd, 0, SEEK_SET);
    return fd;
}

Sonuc calistir(const Istek& istek) {
    const int girdiFd = bellekDosyasi(istek.girdi);
    int boru[2] = {-1, -1};
    if (girdiFd < 0 || ::pipe2(boru, O_CLOEXEC) != 0) {
        if (girdiFd >= 0) ::close(girdiFd);
        return {127, QStringLiteral("could not start %1").arg(istek.program)};
    }
    SurecIstegi s;
    s.program = istek.program;
    s.argumanlar = istek.argumanlar;
    s.girdi = girdiFd;
    s.cikti = boru[1];
    s.hata = boru[1];
    s.ekler = istek.ekler;
    s.yeniOturum = istek.yeniOturum;
    s.olumSinyali = istek.olumSinyali;
    // Whatever the result, our own write end has to be closed before reading, or the loop below
    // would never see end of file.
    const auto r = Surec::baslat(s);
    ::close(boru[1]);
    ::close(girdiFd);
    QByteArray cikti;
    char t[4096];
    ssize_t n;
    while ((n = ::read(boru[0], t, sizeof t)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0) cikti.append(t, n);
    ::close(boru[0]);
    if (const QString* hata = std::get_if<QString>(&r)) return {127, *hata};
    const pid_t pid = std::get<pid_t>(r);
    Surec::bitisiBekle(pid);
    return {Surec::topla(pid), QString::fromUtf8(cikti)};
}

} // namespace BellekliSurec
