#include "platform/GenisOzellikler.h"

#include <QFile>
#include <cerrno>
#include <sys/xattr.h>

namespace GenisOzellikler {

namespace {

// The list of names; the size is asked first and asked again if it grew in between.
std::optional<QByteArray> adlar(const QByteArray& yol) {
    for (int deneme = 0; deneme < 3; ++deneme) {
        const ssize_t boy = ::llistxattr(yol.constData(), nullptr, 0);
        if (boy < 0) return std::nullopt;
        if (boy == 0) return QByteArray();
        QByteArray b(static_cast<qsizetype>(boy), '\0');
        const ssize_t n = ::llistxattr(yol.constData(), b.data(), b.size());
        if (n >= 0) return b.left(n);
        if (errno != ERANGE) return std::nullopt;
    }
    return std::nullopt;
}

std::optional<QByteArray> deger(const QByteArray& yol, const QByteArray& ad) {
    for (int deneme = 0; deneme < 3; ++deneme) {
        const ssize_t boy = ::lgetxattr(yol.constData(), ad.constData(), nullptr, 0);
        if (boy < 0) return std::nullopt;
        QByteArray b(static_cast<qsizetype>(boy), '\0');
        const ssize_t n = ::lgetxattr(yol.constData(), ad.constData(), b.data(), b.size());
        if (n >= 0) return b.left(n);
        if (errno != ERANGE) return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

std::map<QByteArray, std::optional<QByteArray>> oku(const QString& yol) {
    std::map<QByteArray, std::optional<QByteArray>> r;
    const QByteArray y = QFile::encodeName(yol);
    const std::optional<QByteArray> liste = adlar(y);
    if (!liste) return r;
    for (const QByteArray& ad : liste->split('\0')) {
        if (ad.isEmpty()) continue;
        r[ad] = deger(y, ad);
    }
    return r;
}

bool varMi(const QString& yol) {
    return ::llistxattr(QFile::encodeName(yol).constData(), nullptr, 0) > 0;
}

bool erisimListesiMi(const QByteArray& ad) {
    return ad == "system.posix_acl_access" || ad == "system.posix_acl_default";
}

} // namespace GenisOzellikler
