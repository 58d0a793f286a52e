/*
 * Opens folders that deny their owner reading or searching, remembers the modes they had, and puts
 * those modes back on a restored copy. `ac` walks a tree through `yuru` and returns the old modes,
 * `yaz` stores such a map as JSON, and `uygula` reads it back through `oku` and applies the part
 * at and below one path. The walk goes from the top down because a closed folder must be opened
 * before its contents can be listed; `uygula` goes from the bottom up because a folder closed too
 * early would hide what is below it.
 */
#include "core/KlasorKipleri.h"

#include "core/Json.h"
#include "core/Kopyalar.h"
#include "core/Yol.h"
#include "platform/YolKodu.h"

#include <QFile>
#include <QJsonObject>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace KlasorKipleri {

namespace {

// With O_DIRECTORY and O_NOFOLLOW the open fails when the last component is a link or no folder,
// so an entry swapped for a link after its status was read is not followed.
constexpr int klasorBayragi = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Every record path is built here, so a name without a valid date has nothing to read, write or
// remove.
std::optional<QString> kayitYolu(const QString& kopya) {
    if (!Kopyalar::tarih(kopya)) return std::nullopt;
    return Kopyalar::metaKlasoru() + QLatin1Char('/') + kopya + QStringLiteral(".kipler.json");
}

// The folder `ad` of the open folder `ust` and everything below it (see `ac`); `goreli` is its path
// relative to the walk's top.
void yuru(int ust, const QByteArray& ad, const QString& goreli, uid_t ben, Kipler& r) {
    struct stat st {};
    if (::fstatat(ust, ad.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode)) return;
    const unsigned kip = st.st_mode & 07777;
    // This has to come before the open below, which a closed folder would refuse. Mode 0200
    // becomes 0200 | 0500 = 0700 on disk while the map gets 0200, and only once the change has
    // succeeded.
    if (kapaliMi(kip)) {
        if (st.st_uid != ben || ::fchmodat(ust, ad.constData(), kip | gerekli, AT_SYMLINK_NOFOLLOW) != 0)
            return;
        r[goreli] = kip;
    }
    const int fd = ::openat(ust, ad.constData(), klasorBayragi);
    if (fd < 0) return;
    // From here `d` owns `fd`, and closedir closes both; only a failed fdopendir leaves `fd` to be
    // closed by hand. Each level keeps its folder open while its children are reached relative to
    // it.
    DIR* d = ::fdopendir(fd);
    if (!d) {
        ::close(fd);
        return;
    }
    while (const dirent* e = ::readdir(d)) {
        const char* n = e->d_name;
        // Skips exactly "." and "..", which would make the recursion endless; names such as ".a"
        // or "..a" pass.
        if (n[0] == '.' && (!n[1] || (n[1] == '.' && !n[2]))) continue;
        // Only folders matter; a listing that names the kind spares the status call of every file.
        if (e->d_type != DT_DIR && e->d_type != DT_UNKNOWN) continue;
        const QString alt = YolKodu::metin(QByteArray(n));
        yuru(::dirfd(d), QByteArray(n), goreli.isEmpty() ? alt : goreli + QLatin1Char('/') + alt, ben, r);
    }
    ::closedir(d);
}

// A path of the record that names a folder below the copied one: components that are neither empty nor
// "." or "..", so that no record leads out of it.
bool gecerli(const QString& alt) {
    if (alt.isEmpty()) return true;
    for (const QString& p : alt.split(QLatin1Char('/')))
        if (p.isEmpty() || p == QLatin1String(".") || p == QLatin1String("..")) return false;
    return true;
}

// Gives "" the rank -1, "a" 0 and "a/b" 1, so the copied folder itself sorts after everything in
// it.
qsizetype derinlik(const QString& yol) {
    return yol.isEmpty() ? -1 : yol.count(QLatin1Char('/'));
}

} // namespace

std::optional<Kipler> oku(const QString& kopya) {
    const std::optional<QString> yol = kayitYolu(kopya);
    if (!yol) return std::nullopt;
    const std::optional<QJsonValue> v = jsonDegerOku(*yol);
    if (!v || !v->isObject() || !v->toObject().value(QStringLiteral("kipler")).isObject())
        return std::nullopt;
    Kipler r;
    const QJsonObject o = v->toObject().value(QStringLiteral("kipler")).toObject();
    for (auto it = o.begin(); it != o.end(); ++it) {
        // Modes are stored as decimal numbers: 493 is 0755. A value such as 4096 or 493.5 rejects
        // the whole record, so a damaged one is never applied in part.
        const double d = it.value().toDouble(-1);
        if (!it.value().isDouble() || d < 0 || d > 07777 || d != static_cast<double>(static_cast<int>(d)))
            return std::nullopt;
        r[it.key()] = static_cast<unsigned>(d);
    }
    return r;
}

std::optional<QString> yaz(const QString& kopya, const Kipler& kipler) {
    const std::optional<QString> yol = kayitYolu(kopya);
    if (!yol) return QStringLiteral("not a dated copy: ") + kopya;
    QJsonObject o;
    for (const auto& [goreli, kip] : kipler)
        o.insert(goreli, static_cast<int>(kip));
    return jsonDegerYaz(QJsonObject{{QStringLiteral("kipler"), o}}, *yol);
}

void sil(const QString& kopya) {
    if (const std::optional<QString> yol = kayitYolu(kopya)) QFile::remove(*yol);
}

Kipler ac(const QString& klasor) {
    Kipler r;
    QByteArray yol = YolKodu::bayt(klasor);
    while (yol.size() > 1 && yol.endsWith('/'))
        yol.chop(1);
    const qsizetype kesme = yol.lastIndexOf('/');
    // "/a/b" splits into "/a" and "b", "/b" into "/" and "b", and a bare "b" into "." and "b".
    const QByteArray ust = kesme < 0 ? QByteArray(".") : kesme == 0 ? QByteArray("/") : yol.left(kesme);
    const int fd = ::open(ust.constData(), klasorBayragi);
    if (fd < 0) return r;
    yuru(fd, yol.mid(kesme + 1), QString(), ::geteuid(), r);
    ::close(fd);
    return r;
}

std::optional<QString> uygula(const Klasor& ust, const QString& ad, const QString& kopya,
                              const QString& rel) {
    const std::optional<Kipler> kayit = oku(kopya);
    if (!kayit) return std::nullopt;
    // `rel` as the record names folders: standardized, without a leading "/".
    static const QString taban = QStringLiteral("/k");
    const std::optional<QString> duz = Yol::guvenliYol(taban, rel);
    if (!duz || duz->size() <= taban.size()) return std::nullopt;
    // "/k/x/a" gives "x/a": the base and the slash after it are dropped.
    const QString kok = duz->mid(taban.size() + 1);
    std::vector<std::pair<QString, unsigned>> isler;
    // With `kok` "x", the key "x" gives "" and "x/a/b" gives "a/b"; the slash in the prefix keeps
    // "xy" out.
    for (const auto& [goreli, kip] : *kayit) {
        if (goreli == kok)
            isler.emplace_back(QString(), kip);
        else if (goreli.startsWith(kok + QLatin1Char('/')))
            if (gecerli(goreli.mid(kok.size() + 1))) isler.emplace_back(goreli.mid(kok.size() + 1), kip);
    }
    std::stable_sort(isler.begin(), isler.end(),
                     [](const auto& a, const auto& b) { return derinlik(a.first) > derinlik(b.first); });
    for (const auto& [alt, kip] : isler) {
        // For `ad` "Y", the path "a/b" is set as "b" in "Y/a", "a" as "a" in "Y", and "" as "Y" in
        // `ust` itself.
        const qsizetype kesme = alt.lastIndexOf(QLatin1Char('/'));
        const QString klasor = alt.isEmpty() ? QString()
                               : kesme < 0   ? ad
                                             : ad + QLatin1Char('/') + alt.left(kesme);
        const QString son = alt.isEmpty() ? ad : alt.mid(kesme + 1);
        // The record names the folders of the source; one the copy left out is not here to be set.
        const Klasor k = ust.alt(klasor, Klasor::Bag::yasak);
        if (!k.acik()) continue;
        const int fd = ::openat(k.fd(), YolKodu::bayt(son).constData(), klasorBayragi);
        if (fd < 0) continue;
        const bool tamam = ::fchmod(fd, kip) == 0;
        // Saved before the close, which may overwrite errno.
        const int hata = errno;
        ::close(fd);
        if (!tamam) return k.yolu(son) + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(hata));
    }
    return std::nullopt;
}

} // namespace KlasorKipleri
