#include "ui/main/GeciciKopya.h"

#include "core/ArkaIs.h"
#include "core/Dosya.h"
#include "core/Dugum.h"
#include "core/GeriYukle.h"
#include "core/Gunluk.h"
#include "core/Yol.h"

#include <QCoreApplication>
#include <QFile>
#include <QMutex>
#include <QUuid>
#include <cerrno>
#include <utility>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace GeciciKopya {

namespace {

const char* const ad = "gecici";

// The folder opened by descriptor (O_NOFOLLOW), or -1 with the reason (empty when `olustur` is false
// and there is no folder: nothing to do): created when missing and `olustur`, and taken only as a
// folder of the user's with mode 0700.
int klasoruAc(QString& neden, bool olustur) {
    const QString durum = Yol::durum();
    if (olustur && !Dosya::ozelKlasor(durum)) {
        neden = QStringLiteral("the state folder cannot be made");
        return -1;
    }
    const int ust = ::open(QFile::encodeName(durum).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (ust < 0) {
        if (olustur) neden = QString::fromLocal8Bit(std::strerror(errno));
        return -1;
    }
    const bool yeni = olustur && ::mkdirat(ust, ad, 0700) == 0;
    const int fd = ::openat(ust, ad, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const int hata = errno;
    ::close(ust);
    if (fd < 0 && hata == ENOENT && !olustur) return -1;
    if (fd < 0) {
        neden = hata == ELOOP || hata == ENOTDIR ? QStringLiteral("it is a link or no folder")
                                                 : QString::fromLocal8Bit(std::strerror(hata));
        return -1;
    }
    struct stat st {};
    // A folder just made may have lost bits to the umask; it is the user's own, so it is set whole.
    if (yeni) ::fchmod(fd, 0700);
    if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode)) {
        neden = QStringLiteral("it is no folder");
    } else if (st.st_uid != ::getuid()) {
        neden = QStringLiteral("it belongs to user %1").arg(st.st_uid);
    } else if ((st.st_mode & 07777) != 0700) {
        neden = QStringLiteral("its mode is %1, not 0700").arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'));
    } else {
        return fd;
    }
    ::close(fd);
    return -1;
}

void reddet(const QString& neden) {
    // Also called from the copying worker.
    static QMutex kilit;
    static QString son;
    const QString satir = QStringLiteral("WARNING: the folder for temporary copies is refused (") + neden +
                          QStringLiteral("): ") + Yol::durum() + QLatin1Char('/') + QLatin1String(ad);
    const QMutexLocker tut(&kilit);
    if (satir == son) return;
    son = satir;
    Gunluk::yaz(satir);
}

// Removes everything inside the folder open at `fd` (which it closes), by descriptor: a link is
// unlinked itself, a folder is opened without following links, made writable (a copy keeps the
// modes of its original, read-only folders too) and emptied before it goes.
void bosalt(int fd) {
    DIR* d = ::fdopendir(fd);
    if (!d) {
        ::close(fd);
        return;
    }
    while (dirent* g = ::readdir(d)) {
        const char* n = g->d_name;
        if (std::strcmp(n, ".") == 0 || std::strcmp(n, "..") == 0) continue;
        struct stat st {};
        if (::fstatat(fd, n, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            const int alt = ::openat(fd, n, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (alt < 0) continue;
            ::fchmod(alt, 0700);
            bosalt(alt);
            ::unlinkat(fd, n, AT_REMOVEDIR);
        } else {
            ::unlinkat(fd, n, 0);
        }
    }
    ::closedir(d);
}

} // namespace

std::optional<QString> klasor() {
    QString neden;
    const int fd = klasoruAc(neden, true);
    if (fd < 0) {
        reddet(neden);
        return std::nullopt;
    }
    ::close(fd);
    return Yol::durum() + QLatin1Char('/') + QLatin1String(ad);
}

void temizle() {
    // Creates nothing: after an uninstall the state folder stays gone.
    QString neden;
    const int fd = klasoruAc(neden, false);
    if (fd < 0) {
        if (!neden.isEmpty()) reddet(neden);
        return;
    }
    bosalt(fd);
}

std::optional<QString> hedefYolu(const QString& kaynak) {
    const auto k = klasor();
    if (!k) return std::nullopt;
    return *k + QStringLiteral("/Ombrel-") +
           QUuid::createUuid().toString(QUuid::WithoutBraces).left(6).toUpper() + QLatin1Char('-') +
           kaynak.mid(kaynak.lastIndexOf(QLatin1Char('/')) + 1);
}

void ac(QObject* baglam, const QString& kaynak, std::function<bool(const QString&)> acici,
        std::function<void(const QString&, bool)> son) {
    ArkaIs::calistir(
        baglam,
        [kaynak, acici = std::move(acici)]() -> std::optional<std::pair<QString, bool>> {
            const auto hedef = hedefYolu(kaynak);
            if (!hedef || GeriYukle::ditto(kaynak, *hedef)) return std::nullopt;
            return std::pair{*hedef, acici(*hedef)};
        },
        [son = std::move(son)](const std::optional<std::pair<QString, bool>>& sonuc) {
            if (sonuc && son) son(sonuc->first, sonuc->second);
        });
}

QString acilamadi(const QString& kaynak) {
    return QCoreApplication::translate("GeciciKopya",
                                       "No program could open “%1”: none is set for this kind of file.")
        .arg(Dugum::gorunenAd(kaynak.mid(kaynak.lastIndexOf(QLatin1Char('/')) + 1)));
}

} // namespace GeciciKopya
