/*
 * Carries the list of files with over-long paths from one run to the next through a JSON record.
 * satirdaki picks them out of rsync's output by derinMi's length test, yaz stores them with the
 * copy's name, and adaylar reads them back and turns those still usable into candidates. Without a
 * readable record adaylar gives an empty list.
 */
#include "engine/DerinYollar.h"

#include "core/Ayarlar.h"
#include "core/Json.h"
#include "core/Yol.h"
#include "engine/Iz.h"
#include "engine/RsyncCiktisi.h"
#include "platform/YolKodu.h"

#include <QJsonArray>
#include <QJsonObject>
#include <climits>
#include <sys/stat.h>

namespace DerinYollar {

namespace {

QString kayitYolu() {
    return Yol::durum() + QStringLiteral("/derin-yollar.json");
}

} // namespace

bool derinMi(const QString& rel) {
    // Every dated name has the same length; rsync also adds its own few characters to the join.
    const QString ornek = Yol::yedekler() + QStringLiteral("/0000-00-00_000000/") + rel;
    // The limit counts bytes, not characters. With a PATH_MAX of 1024 it is 960: a 20-byte backups
    // folder and the 19 bytes of dated name and slashes make a `rel` of 921 bytes or more deep.
    return YolKodu::bayt(ornek).size() >= PATH_MAX - 64;
}

std::optional<Kayit> oku() {
    const std::optional<QJsonValue> v = jsonDegerOku(kayitYolu());
    if (!v || !v->isObject()) return std::nullopt;
    Kayit k;
    if (!Json::metin(v->toObject(), QStringLiteral("kopya"), k.kopya) ||
        !Json::metinler(v->toObject(), QStringLiteral("yollar"), k.yollar))
        return std::nullopt;
    return k;
}

void yaz(const Kayit& kayit) {
    // A failed write is only logged. An older record may then remain, which adaylar ignores for
    // sources linked to another copy.
    if (auto hata =
            jsonDegerYaz(QJsonObject{{QStringLiteral("kopya"), kayit.kopya},
                                     {QStringLiteral("yollar"), QJsonArray::fromStringList(kayit.yollar)}},
                         kayitYolu()))
        qCDebug(izEngine) << "deep paths record not written:" << *hata;
}

std::vector<BuyukDosyalar::Aday> adaylar(const Ayarlar& ayarlar, const std::map<QString, QString>& tabanlar,
                                         const std::vector<BuyukDosyalar::Aday>& mevcut) {
    std::vector<BuyukDosyalar::Aday> r;
    const std::optional<Kayit> kayit = oku();
    if (!kayit) return r;
    for (const QString& rel : kayit->yollar) {
        const bool var = std::any_of(mevcut.begin(), mevcut.end(),
                                     [&rel](const BuyukDosyalar::Aday& a) { return a.rel == rel; });
        // "Belgeler/a/b.txt" splits into "Belgeler" and "a/b.txt"; a `rel` without a slash leaves
        // `goreli` empty and is passed over below.
        const QString ad = rel.section(QLatin1Char('/'), 0, 0), goreli = rel.section(QLatin1Char('/'), 1);
        const std::optional<QString> kaynakKlasoru = ayarlar.kaynakYolu(ad);
        const auto taban = tabanlar.find(ad);
        if (var || goreli.isEmpty() || !kaynakKlasoru || taban == tabanlar.end() ||
            taban->second != kayit->kopya)
            continue;
        const auto kaynak = Yol::guvenliYol(*kaynakKlasoru, goreli);
        const auto hedef = Yol::guvenliYol(Yol::devam() + QLatin1Char('/') + ad, goreli);
        const auto onceki = Yol::guvenliYol(
            Yol::yedekler() + QLatin1Char('/') + kayit->kopya + QLatin1Char('/') + ad, goreli);
        struct stat st {};
        // The same status gives the size below, so it is the source's present size, not one from
        // the record.
        if (!kaynak || !hedef || !onceki || BuyukDosyalar::durumu(*kaynak, st) != 0 || !S_ISREG(st.st_mode))
            continue;
        BuyukDosyalar::Aday a;
        a.rel = rel;
        a.kaynak = *kaynak;
        a.hedef = *hedef;
        a.onceki = *onceki;
        a.derin = true;
        a.boyut = static_cast<double>(st.st_size);
        r.push_back(std::move(a));
    }
    return r;
}

std::optional<QString> satirdaki(const QString& satir, const QString& ad) {
    const std::optional<Yedekleme::Satir> g = Yedekleme::satirCoz(satir);
    // ">f" is a file transferred, "hf" one hard-linked; a folder line ("cd") or an attribute-only
    // line (".f") gives none.
    if (!g || !(g->kod.startsWith(QLatin1String(">f")) || g->kod.startsWith(QLatin1String("hf"))))
        return std::nullopt;
    const QString rel = ad + QLatin1Char('/') + g->yol;
    if (!derinMi(rel)) return std::nullopt;
    return rel;
}

} // namespace DerinYollar
