#include "platform/DosyaSistemi.h"

#include "platform/Klasor.h"
#include "platform/YolKodu.h"
#include "platform/linux/BaglamaNoktasi.h"

#include <QByteArray>
#include <QFile>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/openat2.h>
#include <pwd.h>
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

namespace {

// The exclusive move for file systems that refuse RENAME_NOREPLACE (NFS, sshfs and other FUSE file
// systems answer EINVAL). Each form fails with EEXIST, atomically, when something stands at `yeni`:
// an item that is not a folder gets a second name with link(2), then loses the old one; a folder
// first gets an empty folder made at `yeni` (mkdir is exclusive everywhere), which rename(2) then
// replaces. Gives the errno of the failure, 0 on success.
int ayniSistemdeTasi(int eskiKlasor, const char* eski, int yeniKlasor, const char* yeni) {
    struct stat s {};
    if (::fstatat(eskiKlasor, eski, &s, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    if (!S_ISDIR(s.st_mode)) {
        if (::linkat(eskiKlasor, eski, yeniKlasor, yeni, 0) != 0) return errno;
        if (::unlinkat(eskiKlasor, eski, 0) != 0) {
            const int hata = errno;
            ::unlinkat(yeniKlasor, yeni, 0); // the second name only: the item keeps its old one
            return hata;
        }
        return 0;
    }
    if (::mkdirat(yeniKlasor, yeni, 0700) != 0) return errno;
    if (::renameat(eskiKlasor, eski, yeniKlasor, yeni) != 0) {
        const int hata = errno;
        ::unlinkat(yeniKlasor, yeni,
                   AT_REMOVEDIR); // removes only an empty folder, so never what another run placed
        return hata;
    }
    return 0;
}

// tasiAt's move; gives the errno of the failure, 0 on success.
int tasiNo(int eskiKlasor, const QByteArray& eski, int yeniKlasor, const QByteArray& yeni) {
    if (::renameat2(eskiKlasor, eski.constData(), yeniKlasor, yeni.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    // EINVAL also answers a folder moved into itself; the fallback then fails the same way.
    if (errno != EINVAL && errno != ENOSYS) return errno;
    return ayniSistemdeTasi(eskiKlasor, eski.constData(), yeniKlasor, yeni.constData());
}

} // namespace

std::optional<QString> tasiAt(int eskiKlasor, const QString& eski, int yeniKlasor, const QString& yeni) {
    if (const int hata = tasiNo(eskiKlasor, YolKodu::bayt(eski), yeniKlasor, YolKodu::bayt(yeni)))
        return hataMetni(hata);
    return std::nullopt;
}

std::optional<QString> tasi(const QString& eski, const QString& yeni) {
    const int hata = tasiNo(AT_FDCWD, YolKodu::bayt(eski), AT_FDCWD, YolKodu::bayt(yeni));
    if (hata == 0) return std::nullopt;
    if (hata != ENAMETOOLONG) return hataMetni(hata);
    const auto [eskiUst, eskiAd] = ustVeAd(eski);
    const auto [yeniUst, yeniAd] = ustVeAd(yeni);
    return eskiUst.tasi(eskiAd, yeniUst, yeniAd);
}

QString tutulanYol(int fd) {
    return QStringLiteral("/proc/%1/fd/%2").arg(::getpid()).arg(fd);
}

namespace {

// Whether a user other than this one and root can rename or remove the entry `alt` of the folder `ust`.
bool baskasiDegistirebilir(const struct stat& ust, const struct stat& alt) {
    const auto bizim = [](uid_t u) { return u == 0 || u == ::geteuid(); };
    if (!bizim(ust.st_uid)) return true;
    if ((ust.st_mode & (S_IWGRP | S_IWOTH)) == 0) return false;
    return !(ust.st_mode & S_ISVTX) || !bizim(alt.st_uid);
}

} // namespace

std::optional<QString> degismezAd(const QString& yol) {
    const auto oku = [](const char* yol) {
        QFile f(QString::fromLatin1(yol));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    return degismezAd(yol, oku("/etc/fstab"), oku("/run/mount/utab"));
}

std::optional<QString> degismezAd(const QString& yol, const QByteArray& fstab, const QByteArray& utab) {
    const passwd* kullanici = ::getpwuid(::geteuid());
    const QString ben = kullanici ? QString::fromLocal8Bit(kullanici->pw_name) : QString();
    const auto baglamaKimligi = [](int fd) -> std::optional<quint64> {
        struct statx st {};
        if (::statx(fd, "", AT_EMPTY_PATH, STATX_MNT_ID, &st) != 0 || !(st.stx_mask & STATX_MNT_ID))
            return std::nullopt;
        return st.stx_mnt_id;
    };
    const int hedef = ::open(YolKodu::bayt(yol).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (hedef < 0) return std::nullopt;
    struct stat aranan {};
    const QString ad = suankiAd(hedef);
    const bool okundu = ::fstat(hedef, &aranan) == 0;
    ::close(hedef);
    if (!okundu || !ad.startsWith(QLatin1Char('/'))) return std::nullopt;
    int klasor = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    struct stat ust {};
    if (klasor < 0 || ::fstat(klasor, &ust) != 0) {
        if (klasor >= 0) ::close(klasor);
        return std::nullopt;
    }
    bool guvenli = true;
    std::optional<quint64> baglama = baglamaKimligi(klasor);
    QString yolu;
    for (const QString& parca : ad.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        struct stat alt {};
        const QByteArray b = YolKodu::bayt(parca);
        // A component that is no folder (a link among them) or a ".." ends the walk unsafe.
        const int sonraki =
            parca == QLatin1String("..")
                ? -1
                : ::openat(klasor, b.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ::close(klasor);
        klasor = sonraki;
        if (klasor < 0 || ::fstat(klasor, &alt) != 0 || baskasiDegistirebilir(ust, alt)) {
            guvenli = false;
            break;
        }
        // A mount on the way that another user may take down and put up again (an fstab entry any
        // user may mount) can make the name lead elsewhere.
        yolu += QLatin1Char('/') + parca;
        const std::optional<quint64> altBaglama = baglamaKimligi(klasor);
        if (!altBaglama || !baglama ||
            (*altBaglama != *baglama && BaglamaNoktasi::baskasiAyirabilir(yolu, fstab, utab, ben))) {
            guvenli = false;
            break;
        }
        baglama = altBaglama;
        ust = alt;
    }
    if (klasor >= 0) ::close(klasor);
    if (!guvenli || ust.st_dev != aranan.st_dev || ust.st_ino != aranan.st_ino) return std::nullopt;
    return ad;
}

QString suankiAd(int fd) {
    char t[PATH_MAX];
    const QByteArray yol = "/proc/self/fd/" + QByteArray::number(fd);
    const ssize_t n = ::readlink(yol.constData(), t, sizeof t - 1);
    return n > 0 ? YolKodu::metin(QByteArray(t, static_cast<int>(n))) : QString();
}

} // namespace DosyaSistemi
