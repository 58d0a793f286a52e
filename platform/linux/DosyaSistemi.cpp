#include "platform/DosyaSistemi.h"

#include "platform/Klasor.h"
#include "platform/YolKodu.h"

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

DosyaDurumu durumdan(const struct stat& s) {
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

namespace {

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

// The folder above `yol` and the name in it, for paths the system refuses whole.
std::pair<Klasor, QString> ustVeAd(const QString& yol) {
    const qsizetype kesme = yol.lastIndexOf(QLatin1Char('/'));
    if (kesme < 0) return {Klasor::ac(QStringLiteral(".")), yol};
    return {Klasor::ac(kesme == 0 ? QStringLiteral("/") : yol.left(kesme)), yol.mid(kesme + 1)};
}

std::optional<DosyaDurumu> durum(const QString& yol) {
    struct stat s {};
    if (::lstat(YolKodu::bayt(yol).constData(), &s) != 0) {
        if (errno != ENAMETOOLONG) return std::nullopt;
        const auto [ust, ad] = ustVeAd(yol);
        return ust.durum(ad);
    }
    return durumdan(s);
}

Taban::Taban(const QString& yol) : klasor_(std::make_unique<Klasor>(Klasor::ac(yol))) {}

Taban::~Taban() = default;

bool Taban::acik() const {
    return klasor_->acik();
}

std::optional<DosyaDurumu> Taban::durum(const QString& goreli) const {
    if (!klasor_->acik() || goreli.startsWith(QLatin1Char('/'))) return std::nullopt;
    const QByteArray y = YolKodu::bayt(goreli.isEmpty() ? QStringLiteral(".") : goreli);
    open_how nasil{};
    nasil.flags = O_PATH | O_NOFOLLOW | O_CLOEXEC;
    nasil.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    const long fd = ::syscall(SYS_openat2, klasor_->fd(), y.constData(), &nasil, sizeof(nasil));
    if (fd < 0) {
        if (errno != ENOSYS && errno != ENAMETOOLONG) return std::nullopt;
        // A kernel without openat2 (before 5.6), or a path too long to give whole: one folder at a
        // time, never through a link; a standardized path never climbs.
        const QStringList parcalar = goreli.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        if (parcalar.contains(QStringLiteral(".."))) return std::nullopt;
        if (parcalar.isEmpty()) return klasor_->durum(QString());
        const Klasor ust =
            klasor_->alt(parcalar.mid(0, parcalar.size() - 1).join(QLatin1Char('/')), Klasor::Bag::yasak);
        return ust.durum(parcalar.last());
    }
    struct stat s {};
    const int r = ::fstat(static_cast<int>(fd), &s);
    ::close(static_cast<int>(fd));
    if (r != 0) return std::nullopt;
    return durumdan(s);
}

bool altinda(const QString& taban, const QString& yol) {
    const auto kok = gercekYol(YolKodu::bayt(taban));
    if (!kok) return false;
    // The deepest existing folder above the item (the item's own name is never followed).
    QByteArray ust = YolKodu::bayt(yol);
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

std::optional<QString> tasi(const QString& eski, const QString& yeni) {
    if (::renameat2(AT_FDCWD, YolKodu::bayt(eski).constData(), AT_FDCWD, YolKodu::bayt(yeni).constData(),
                    RENAME_NOREPLACE) != 0) {
        if (errno != ENAMETOOLONG) return hataMetni(errno);
        const auto [eskiUst, eskiAd] = ustVeAd(eski);
        const auto [yeniUst, yeniAd] = ustVeAd(yeni);
        return eskiUst.tasi(eskiAd, yeniUst, yeniAd);
    }
    return std::nullopt;
}

} // namespace DosyaSistemi
