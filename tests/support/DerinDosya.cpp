/*
 * Writes and reads whole files through a descriptor of their parent folder. Both functions split
 * the path at its last slash, open the folder part with Klasor and hand openat the bare name, so
 * the kernel never sees the full path.
 */
#include "tests/support/DerinDosya.h"

#include "platform/Klasor.h"
#include "platform/YolKodu.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace DerinDosya {

bool yaz(const QString& yol, const QByteArray& veri) {
    // For "/a/b/c" the folder is "/a/b" and the name, taken from after the slash, is "c".
    const qsizetype kesme = yol.lastIndexOf('/');
    const Klasor ust = Klasor::ac(yol.left(kesme), true);
    if (!ust.acik()) {
        ADD_FAILURE() << "folder of " << yol.toStdString() << ": " << std::strerror(ust.hata());
        return false;
    }
    const int fd = ::openat(ust.fd(), YolKodu::bayt(yol.mid(kesme + 1)).constData(),
                            O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        ADD_FAILURE() << "open " << yol.toStdString() << ": " << std::strerror(errno);
        return false;
    }
    // A write that takes fewer bytes than asked counts as a failure; it is not continued.
    const bool tamam = ::write(fd, veri.constData(), size_t(veri.size())) == veri.size();
    ::close(fd);
    if (!tamam) ADD_FAILURE() << "write " << yol.toStdString();
    return tamam;
}

QByteArray oku(const QString& yol) {
    const qsizetype kesme = yol.lastIndexOf('/');
    const Klasor ust = Klasor::ac(yol.left(kesme));
    const int fd = ::openat(ust.fd(), YolKodu::bayt(yol.mid(kesme + 1)).constData(), O_RDONLY | O_CLOEXEC);
    // An empty file gives empty bytes instead, so tests can tell the two apart.
    if (fd < 0) return QByteArray("<missing>");
    QByteArray r;
    char tampon[4096];
    for (ssize_t n; (n = ::read(fd, tampon, sizeof tampon)) > 0;)
        r.append(tampon, n);
    ::close(fd);
    return r;
}

} // namespace DerinDosya
