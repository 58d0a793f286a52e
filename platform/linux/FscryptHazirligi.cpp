#include "platform/linux/FscryptHazirligi.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FscryptHazirligi {

namespace {

// The folder `ad` of `ust` open, when it is a real folder of root's (made with `kip` when missing and
// `olustur`) and given `kip`; -1 with the reason in `neden` otherwise, and -2 when it is missing.
int klasor(int ust, const char* ad, mode_t kip, bool olustur, QString& neden) {
    if (olustur && ::mkdirat(ust, ad, kip) != 0 && errno != EEXIST) {
        neden = QStringLiteral("%1 cannot be made").arg(QLatin1String(ad));
        return -1;
    }
    const int fd = ::openat(ust, ad, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT && !olustur) return -2;
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || st.st_uid != 0 || (olustur && ::fchmod(fd, kip) != 0)) {
        if (fd >= 0) ::close(fd);
        neden = QStringLiteral("%1 is a symbolic link or not a folder of root's").arg(QLatin1String(ad));
        return -1;
    }
    return fd;
}

} // namespace

bool ayarGecerli(const QString& yol) {
    QFile f(yol);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
    return o.value(QStringLiteral("hash_costs")).isObject() && o.value(QStringLiteral("options")).isObject();
}

std::optional<QString> metaKlasorleri(int kok, bool olustur) {
    QString neden;
    const int meta = klasor(kok, ".fscrypt", 0755, olustur, neden);
    if (meta == -2) return std::nullopt;
    if (meta < 0) return neden;
    for (const char* ad : {"policies", "protectors"}) {
        const int fd = klasor(meta, ad, 01777, olustur, neden);
        if (fd >= 0) ::close(fd);
        if (fd == -1) {
            ::close(meta);
            return QStringLiteral(".fscrypt/") + neden;
        }
    }
    ::close(meta);
    return std::nullopt;
}

} // namespace FscryptHazirligi
