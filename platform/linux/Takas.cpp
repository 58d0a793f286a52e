#include "platform/Takas.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace Takas {

std::optional<QString> degistir(const QString& a, const QString& b) {
    const QByteArray ya = QFile::encodeName(a);
    const QByteArray yb = QFile::encodeName(b);
    // glibc 2.36 declares renameat2 only with _GNU_SOURCE; the system call is the same everywhere.
    if (::syscall(SYS_renameat2, AT_FDCWD, ya.constData(), AT_FDCWD, yb.constData(), RENAME_EXCHANGE) == 0)
        return std::nullopt;
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace Takas
