#include "platform/DosyaSistemi.h"

#include <QByteArray>
#include <QFile>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace DosyaSistemi {

namespace {

DosyaDurumu donustur(const struct stat& s) {
    DosyaDurumu d;
    d.klasor = S_ISDIR(s.st_mode);
    d.bag = S_ISLNK(s.st_mode);
    d.dugum = s.st_ino;
    d.aygit = s.st_dev;
    d.boy = static_cast<double>(s.st_size);
    d.zaman = static_cast<qint64>(s.st_mtim.tv_sec);
    d.zamanNs = static_cast<qint64>(s.st_mtim.tv_sec) * 1000000000LL + s.st_mtim.tv_nsec;
    return d;
}

QString hataMetni(int kod) {
    return QString::fromLocal8Bit(std::strerror(kod));
}

// The canonical form of a path that exists; none otherwise.
std::optional<QByteArray> gercekYol(const QByteArray& yol) {
    char tampon[PATH_MAX];
    if (!::realpath(yol.constData(), tampon)) return std::nullopt;
    return QByteArray(tampon);
}

} // namespace

std::optional<DosyaDurumu> durum(const QString& yol) {
    struct stat s {};
    if (::lstat(QFile::encodeName(yol).constData(), &s) != 0) return std::nullopt;
    return donustur(s);
}

Taban::Taban(const QString& yol) {
    fd_ = ::open(QFile::encodeName(yol).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

Taban::~Taban() {
    if (fd_ >= 0) ::close(fd_);
}

std::optional<DosyaDurumu> Taban::durum(const QString& goreli) const {
    if (fd_ < 0 || goreli.startsWith(QLatin1Char('/'))) return std::nullopt;
    const QByteArray y = QFile::encodeName(goreli.isEmpty() ? QStringLiteral(".") : goreli);
    open_how nasil{};
    nasil.flags = O_PATH | O_NOFOLLOW | O_CLOEXEC;
    nasil.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    const long fd = ::syscall(SYS_openat2, fd_, y.constData(), &nasil, sizeof(nasil));
    if (fd < 0) {
        if (errno != ENOSYS) return std::nullopt;
        // A kernel without openat2 (before 5.6): read the status and check the parents instead.
        struct stat s {};
        if (::fstatat(fd_, y.constData(), &s, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
        char taban[PATH_MAX];
        const QByteArray kendi = "/proc/self/fd/" + QByteArray::number(fd_);
        const ssize_t n = ::readlink(kendi.constData(), taban, sizeof(taban) - 1);
        if (n <= 0) return std::nullopt;
        taban[n] = 0;
        if (!altinda(QFile::decodeName(taban), QFile::decodeName(taban) + QLatin1Char('/') + goreli))
            return std::nullopt;
        return donustur(s);
    }
    struct stat s {};
    const int r = ::fstat(static_cast<int>(fd), &s);
    ::close(static_cast<int>(fd));
    if (r != 0) return std::nullopt;
    return donustur(s);
}

bool altinda(const QString& taban, const QString& yol) {
    const auto kok = gercekYol(QFile::encodeName(taban));
    if (!kok) return false;
    // The deepest existing folder above the item (the item's own name is never followed).
    QByteArray ust = QFile::encodeName(yol);
    while (ust.size() > 1 && ust.endsWith('/'))
        ust.chop(1);
    std::optional<QByteArray> gercek;
    for (;;) {
        const int kesme = ust.lastIndexOf('/');
        if (kesme < 0) return false;
        ust = kesme == 0 ? QByteArray("/") : ust.left(kesme);
        gercek = gercekYol(ust);
        if (gercek || ust == "/") break;
    }
    if (!gercek) return false;
    if (*gercek == *kok) return true;
    const QByteArray onek = kok->endsWith('/') ? *kok : *kok + '/';
    return gercek->startsWith(onek);
}

namespace {

// The exclusive move for file systems that refuse RENAME_NOREPLACE (NFS, sshfs and other FUSE file
// systems answer EINVAL). Each form fails with EEXIST, atomically, when something stands at `yeni`:
// an item that is not a folder gets a second name with link(2), then loses the old one; a folder
// first gets an empty folder made at `yeni` (mkdir is exclusive everywhere), which rename(2) then
// replaces. Gives the errno of the failure, 0 on success.
int ayniSistemdeTasi(const QByteArray& eski, const QByteArray& yeni) {
    struct stat s {};
    if (::lstat(eski.constData(), &s) != 0) return errno;
    if (!S_ISDIR(s.st_mode)) {
        if (::link(eski.constData(), yeni.constData()) != 0) return errno;
        if (::unlink(eski.constData()) != 0) {
            const int hata = errno;
            ::unlink(yeni.constData()); // the second name only: the item keeps its old one
            return hata;
        }
        return 0;
    }
    if (::mkdir(yeni.constData(), 0700) != 0) return errno;
    if (::rename(eski.constData(), yeni.constData()) != 0) {
        const int hata = errno;
        ::rmdir(yeni.constData()); // removes only an empty folder, so never what another run placed
        return hata;
    }
    return 0;
}

} // namespace

std::optional<QString> tasi(const QString& eski, const QString& yeni) {
    const QByteArray e = QFile::encodeName(eski), y = QFile::encodeName(yeni);
    if (::renameat2(AT_FDCWD, e.constData(), AT_FDCWD, y.constData(), RENAME_NOREPLACE) == 0)
        return std::nullopt;
    // EINVAL also answers a folder moved into itself; the fallback then fails the same way.
    if (errno != EINVAL && errno != ENOSYS) return hataMetni(errno);
    if (const int hata = ayniSistemdeTasi(e, y)) return hataMetni(hata);
    return std::nullopt;
}

} // namespace DosyaSistemi
