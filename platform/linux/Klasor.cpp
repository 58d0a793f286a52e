/*
 * Works on folders through open descriptors instead of paths, so a folder renamed or swapped
 * meanwhile does not redirect later steps. A walk opens one path component at a time from a
 * starting descriptor and decides at each link whether to follow it. The resulting object owns its
 * descriptor, or holds an errno value when the walk failed; listing, status, moving and removing
 * then act on names relative to that descriptor.
 */
#include "platform/Klasor.h"

#include "platform/YolKodu.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <string>
#include <unistd.h>

namespace {

// O_PATH needs no read permission on the folder itself, but such a descriptor cannot list entries;
// code that reads a folder opens it again with O_RDONLY.
constexpr int acmaBayragi = O_PATH | O_DIRECTORY | O_CLOEXEC;

// True when the folder `fd` is `kok` or lies below it: climbs by ".." from `fd` until it meets
// `kok` or the root of the file-system tree (whose ".." is itself). Needs no path, so it works at
// any depth.
bool altindaMi(int kok, int fd) {
    struct stat k {
    }, s{};
    if (::fstat(kok, &k) != 0 || ::fstat(fd, &s) != 0) return false;
    // The loop closes each descriptor as it climbs, so it starts from a copy and leaves the
    // caller's `fd` open.
    int simdiki = ::dup(fd);
    if (simdiki < 0) return false;
    bool sonuc = false;
    for (;;) {
        // Device and inode together identify a folder, whatever name led to it.
        if (s.st_dev == k.st_dev && s.st_ino == k.st_ino) {
            sonuc = true;
            break;
        }
        const int ust = ::openat(simdiki, "..", acmaBayragi);
        if (ust < 0) break;
        struct stat u {};
        const bool tamam = ::fstat(ust, &u) == 0;
        ::close(simdiki);
        simdiki = ust;
        if (!tamam || (u.st_dev == s.st_dev && u.st_ino == s.st_ino)) break;
        s = u;
    }
    ::close(simdiki);
    return sonuc;
}

// Removes the entry `ad` of the folder `ust` with all it holds; errno tells a failure.
bool agaciSil(int ust, const char* ad) {
    struct stat st {};
    // An entry that is already gone counts as removed, here and in the calls below.
    if (::fstatat(ust, ad, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
    if (!S_ISDIR(st.st_mode)) return ::unlinkat(ust, ad, 0) == 0 || errno == ENOENT;
    // O_NOFOLLOW makes this fail if a link took the folder's place after the check above, so
    // nothing behind a link is deleted.
    const int fd = ::openat(ust, ad, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    ::fchmod(fd, 0700);
    std::vector<std::string> adlar;
    // closedir also closes the descriptor it was given, hence the copy: `fd` is still needed to
    // remove the entries. The names are collected first so that deleting does not disturb the
    // reading.
    if (DIR* d = ::fdopendir(::dup(fd))) {
        while (const dirent* e = ::readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                adlar.emplace_back(e->d_name);
        ::closedir(d);
    }
    // Single failures are not checked here: an entry that stays makes the removal of the folder
    // below fail as not empty.
    for (const std::string& a : adlar)
        agaciSil(fd, a.c_str());
    ::close(fd);
    return ::unlinkat(ust, ad, AT_REMOVEDIR) == 0 || errno == ENOENT;
}

} // namespace

Klasor::~Klasor() {
    if (fd_ >= 0) ::close(fd_);
}

Klasor::Klasor(Klasor&& o) noexcept : fd_(o.fd_), hata_(o.hata_), yol_(std::move(o.yol_)) {
    // Leaves the source without a descriptor, so that its destructor does not close the one now
    // owned here.
    o.fd_ = -1;
}

Klasor& Klasor::operator=(Klasor&& o) noexcept {
    if (this != &o) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = o.fd_;
        hata_ = o.hata_;
        yol_ = std::move(o.yol_);
        o.fd_ = -1;
    }
    return *this;
}

Klasor Klasor::ac(const QString& yol, bool olustur) {
    Klasor baslangic;
    baslangic.fd_ = ::open(yol.startsWith(QLatin1Char('/')) ? "/" : ".", acmaBayragi);
    if (baslangic.fd_ < 0) {
        baslangic.hata_ = errno;
        return baslangic;
    }
    Klasor k = baslangic.alt(yol, Bag::izle, olustur);
    // Replaces the path built by alt, which joins onto a start folder without a path: "a/b" would
    // have become "/a/b".
    k.yol_ = yol;
    return k;
}

// Walks `goreli` from this folder and returns a new object with its own descriptor; this one stays
// unchanged. An empty `goreli` gives a second handle to the same folder. `bag` rules links:
// `yasak` refuses them, `icinde` accepts those whose target lies in this folder, `izle` follows
// them all.
Klasor Klasor::alt(const QString& goreli, Bag bag, bool olustur) const {
    Klasor k;
    k.yol_ = goreli.isEmpty() ? yol_ : yolu(goreli);
    if (fd_ < 0) {
        k.hata_ = hata_ ? hata_ : EBADF;
        return k;
    }
    int simdiki = ::dup(fd_);
    for (const QString& parca : goreli.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (simdiki < 0) break;
        if (parca == QLatin1String(".")) continue;
        if (parca == QLatin1String("..") && bag != Bag::izle) {
            // Climbing could leave the folder the walk starts at; the callers give standardized paths.
            ::close(simdiki);
            simdiki = -1;
            k.hata_ = EXDEV;
            break;
        }
        const QByteArray ad = YolKodu::bayt(parca);
        int yeni = ::openat(simdiki, ad.constData(), acmaBayragi | O_NOFOLLOW);
        if (yeni < 0 && errno == ENOENT && olustur) {
            // EEXIST means someone else made the folder in between, which serves as well. The mode
            // 0777 is narrowed by the umask.
            if (::mkdirat(simdiki, ad.constData(), 0777) == 0 || errno == EEXIST)
                yeni = ::openat(simdiki, ad.constData(), acmaBayragi | O_NOFOLLOW);
        }
        // A link met with O_NOFOLLOW and a plain file can both fail with ENOTDIR, so the entry's
        // own type is looked up to tell them apart.
        if (yeni < 0 && (errno == ENOTDIR || errno == ELOOP) && bag != Bag::yasak) {
            struct stat s {};
            if (::fstatat(simdiki, ad.constData(), &s, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(s.st_mode)) {
                yeni = ::openat(simdiki, ad.constData(), acmaBayragi);
                // Checked on the descriptor already opened, so the folder tested is the one used,
                // and measured against the start of the walk, not the current component.
                if (yeni >= 0 && bag == Bag::icinde && !altindaMi(fd_, yeni)) {
                    ::close(yeni);
                    yeni = -1;
                    errno = EXDEV;
                }
            } else {
                errno = ENOTDIR;
            }
        }
        // Saved before close, which may overwrite errno.
        const int no = errno;
        ::close(simdiki);
        simdiki = yeni;
        if (yeni < 0) k.hata_ = no;
    }
    if (simdiki >= 0) {
        k.fd_ = simdiki;
        k.hata_ = 0;
    } else if (k.hata_ == 0) {
        k.hata_ = errno;
    }
    return k;
}

QString Klasor::yolu(const QString& ad) const {
    if (ad.isEmpty()) return yol_;
    if (yol_.endsWith(QLatin1Char('/'))) return yol_ + ad;
    return yol_ + QLatin1Char('/') + ad;
}

std::optional<DosyaDurumu> Klasor::durum(const QString& ad) const {
    if (fd_ < 0) return std::nullopt;
    struct stat s {};
    const QByteArray b = YolKodu::bayt(ad);
    // An empty name with AT_EMPTY_PATH asks for the folder itself; a link is described as a link,
    // not as its target.
    if (::fstatat(fd_, ad.isEmpty() ? "" : b.constData(), &s,
                  AT_SYMLINK_NOFOLLOW | (ad.isEmpty() ? AT_EMPTY_PATH : 0)) != 0)
        return std::nullopt;
    return DosyaSistemi::durumdan(s);
}

namespace {

// Calls `her` with every entry of the folder `fd` but "." and ".."; false when it cannot be read.
template <class F> bool gez(int fd, F her) {
    if (fd < 0) return false;
    // Opening "." anew gives a readable descriptor with its own read position, so each listing
    // starts at the first entry.
    const int okunur = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (okunur < 0) return false;
    DIR* d = ::fdopendir(okunur);
    if (!d) {
        ::close(okunur);
        return false;
    }
    // readdir returns null both at the end and on an error; only errno tells them apart, so it is
    // cleared before every call, also because `her` may change it.
    errno = 0;
    while (const dirent* e = ::readdir(d)) {
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) her(*e);
        errno = 0;
    }
    const bool tamam = errno == 0;
    ::closedir(d);
    return tamam;
}

} // namespace

std::optional<QStringList> Klasor::adlar() const {
    QStringList r;
    // None means the folder could not be read; an empty folder gives an empty list.
    if (!gez(fd_, [&r](const dirent& e) { r << YolKodu::metin(e.d_name); })) return std::nullopt;
    return r;
}

std::optional<std::vector<Klasor::Girdi>> Klasor::girdiler() const {
    std::vector<Girdi> r;
    const bool tamam = gez(fd_, [&r](const dirent& e) {
        std::optional<bool> klasor;
        // Some file systems do not report the type; the value then stays empty and the caller has
        // to ask for it. A link counts as not a folder, even if it points to one.
        if (e.d_type != DT_UNKNOWN) klasor = e.d_type == DT_DIR;
        r.push_back({YolKodu::metin(e.d_name), klasor});
    });
    if (!tamam) return std::nullopt;
    return r;
}

std::optional<QString> Klasor::tasi(const QString& ad, const Klasor& hedef, const QString& yeniAd) const {
    if (fd_ < 0 || hedef.fd_ < 0) return QString::fromLocal8Bit(std::strerror(EBADF));
    return DosyaSistemi::tasiAt(fd_, ad, hedef.fd_, yeniAd);
}

// Removes the entry with everything below it; none means success, otherwise the system's error
// text is returned.
std::optional<QString> Klasor::sil(const QString& ad) const {
    if (fd_ < 0) return QString::fromLocal8Bit(std::strerror(EBADF));
    if (agaciSil(fd_, YolKodu::bayt(ad).constData())) return std::nullopt;
    return QString::fromLocal8Bit(std::strerror(errno));
}

QString Klasor::cocukYolu(const QString& ad) const {
    // The descriptor's entry in /proc of this process: a child of the same user may go through it
    // for as long as the descriptor stays open.
    const QString kok = QStringLiteral("/proc/%1/fd/%2").arg(::getpid()).arg(fd_);
    // With process 1234 and descriptor 7, "x" gives "/proc/1234/fd/7/x". The number is spelled out
    // because "/proc/self" would mean the child once the child uses it.
    return ad.isEmpty() ? kok : kok + QLatin1Char('/') + ad;
}
