/*
 * Walks a tree without following links and reports whether its items carry access lists or other
 * extended attributes that the caller's predicate accepts, optionally feeding them to a digest.
 * `ara` sets up the state and publishes it through a thread-local pointer, because the nftw
 * callback `ziyaret` receives no argument of its own. The remaining functions answer for a single
 * path, and a link is asked about itself, not its target.
 */
#include "platform/GenisOzellikler.h"

#include "platform/YolKodu.h"

#include <QSet>
#include <algorithm>
#include <cerrno>
#include <ftw.h>
#include <sys/stat.h>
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

// An attribute with an empty value gives an empty array; none means it could not be read. ERANGE,
// a value that grew between the two calls, is tried up to three times.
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

// The walk's state: nftw takes a plain function, and one walk runs per thread at a time.
struct Yuruyus {
    const std::function<bool(const QByteArray&)>* sayilir = nullptr;
    QSet<QByteArray> atla;
    Bulunan bulunan;
    QCryptographicHash* ozet = nullptr;
    const std::function<bool()>* durdu = nullptr;
    qsizetype kok = 0; // length of the root's path, cut from the paths added to the digest
};

// Set only while `ara` runs on this thread; `ziyaret` dereferences it unchecked.
thread_local Yuruyus* yuruyus = nullptr;

int ziyaret(const char* yol, const struct stat*, int tur, struct FTW*) {
    Yuruyus& y = *yuruyus;
    if (*y.durdu && (*y.durdu)()) return FTW_STOP;
    // Paths are compared byte for byte, so an entry of `atla` must be spelled as the walk builds
    // it from the root. The skipped folder's own attributes are left out too.
    if (tur == FTW_D && y.atla.contains(QByteArray(yol))) return FTW_SKIP_SUBTREE;
    const std::optional<QByteArray> liste = adlar(QByteArray(yol));
    if (!liste || liste->isEmpty()) return FTW_CONTINUE;
    QList<QByteArray> sayilan;
    for (const QByteArray& ad : liste->split('\0')) {
        // Each name ends with a NUL, so "user.a\0user.b\0" splits into three pieces, the last one
        // empty.
        if (ad.isEmpty()) continue;
        // Tested first, so the predicate is never asked about access lists.
        if (erisimListesiMi(ad))
            y.bulunan.erisimListesi = true;
        else if ((*y.sayilir)(ad))
            y.bulunan.ozellik = true;
        else
            continue;
        sayilan << ad;
    }
    if (y.ozet) {
        if (sayilan.isEmpty()) return FTW_CONTINUE;
        // The order of the listed names is not guaranteed; sorting keeps equal attributes from
        // giving different digests.
        std::sort(sayilan.begin(), sayilan.end());
        // With the root "/a/b" (`kok` 4), "/a/b/c" enters as "/c", so the same tree elsewhere adds
        // the same path.
        y.ozet->addData(QByteArrayView(yol + y.kok));
        for (const QByteArray& ad : sayilan) {
            y.ozet->addData(QByteArrayView("\0", 1));
            y.ozet->addData(ad);
            y.ozet->addData(QByteArrayView("\0", 1));
            y.ozet->addData(deger(QByteArray(yol), ad).value_or(QByteArray()));
        }
        y.ozet->addData(QByteArrayView("\n", 1));
        return FTW_CONTINUE;
    }
    // Without a digest nothing more can be learned once both kinds are found; a digest needs the
    // whole walk.
    return y.bulunan.ozellik && y.bulunan.erisimListesi ? FTW_STOP : FTW_CONTINUE;
}

} // namespace

Bulunan ara(const QString& kok, const std::function<bool(const QByteArray&)>& sayilir,
            const QStringList& atla, QCryptographicHash* ozet, const std::function<bool()>& durdu) {
    Yuruyus y;
    y.sayilir = &sayilir;
    y.ozet = ozet;
    y.durdu = &durdu;
    for (const QString& a : atla)
        y.atla.insert(YolKodu::bayt(a));
    // Put back after the walk, so a callback that itself calls `ara` does not lose the outer
    // state.
    Yuruyus* onceki = yuruyus;
    yuruyus = &y;
    // A trailing "/" would make every path below it begin with "//".
    QByteArray k = YolKodu::bayt(kok);
    while (k.size() > 1 && k.endsWith('/'))
        k.chop(1);
    y.kok = k.size();
    ::nftw(k.constData(), ziyaret, 64, FTW_PHYS | FTW_ACTIONRETVAL);
    yuruyus = onceki;
    return y.bulunan;
}

// An unreadable value keeps its name with an empty optional, while an unreadable list gives the
// same empty map as an item without attributes.
std::map<QByteArray, std::optional<QByteArray>> oku(const QString& yol) {
    std::map<QByteArray, std::optional<QByteArray>> r;
    const QByteArray y = YolKodu::bayt(yol);
    const std::optional<QByteArray> liste = adlar(y);
    if (!liste) return r;
    for (const QByteArray& ad : liste->split('\0')) {
        if (ad.isEmpty()) continue;
        r[ad] = deger(y, ad);
    }
    return r;
}

// Asks only for the list's size; a failure (-1) counts as having none, and access lists count as
// attributes.
bool varMi(const QString& yol) {
    return ::llistxattr(YolKodu::bayt(yol).constData(), nullptr, 0) > 0;
}

bool erisimListesiMi(const QByteArray& ad) {
    return ad == "system.posix_acl_access" || ad == "system.posix_acl_default";
}

} // namespace GenisOzellikler
