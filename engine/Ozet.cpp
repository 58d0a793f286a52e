/*
 * Carries the summary of a backup run between memory and "ozet.json" in the work folder, and
 * answers two questions about it: whether counts pass a limit and which copy a path should be
 * looked up in. Reading is strict: a missing required key or a value of the wrong type refuses the
 * whole summary, so a caller gets a complete object or none. Writing leaves out optional values
 * that are not set, and reading accepts their absence, so the key names in each fromJson and
 * toJson pair must stay the same.
 */
#include "engine/Ozet.h"

#include "core/Dosya.h"
#include "core/Json.h"
#include "core/Yol.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

// Required keys must be present and not null; the decoders below then check their types.
bool hepsiVar(const QJsonObject& o, std::initializer_list<const char*> anahtarlar) {
    for (const char* a : anahtarlar) {
        QJsonValue v = o.value(QLatin1String(a));
        if (v.isUndefined() || v.isNull()) return false;
    }
    return true;
}

// Decodes an array through T::fromJson, which must give an optional. One bad element refuses the
// list, while an empty array gives an empty vector, which is not the same as none.
template <class T> std::optional<std::vector<T>> liste(const QJsonValue& v) {
    if (!v.isArray()) return std::nullopt;
    std::vector<T> r;
    for (const QJsonValue& e : v.toArray()) {
        auto k = T::fromJson(e);
        if (!k) return std::nullopt;
        r.push_back(std::move(*k));
    }
    return r;
}

// The reverse of liste, in the same order; T needs a toJson.
template <class T> QJsonArray dizi(const std::vector<T>& l) {
    QJsonArray a;
    for (const T& k : l)
        a.append(k.toJson());
    return a;
}

} // namespace

std::optional<SilinenDosya> SilinenDosya::fromJson(const QJsonValue& v) {
    if (!v.isObject()) return std::nullopt;
    const QJsonObject o = v.toObject();
    // Keys beyond these four are ignored, so extra ones do not make an entry unreadable.
    if (!hepsiVar(o, {"i", "yol", "boy", "zaman"})) return std::nullopt;
    SilinenDosya d;
    if (!Json::tamSayi(o, QStringLiteral("i"), d.i) || !Json::metin(o, QStringLiteral("yol"), d.yol) ||
        !Json::sayi(o, QStringLiteral("boy"), d.boy) || !Json::sayi(o, QStringLiteral("zaman"), d.zaman))
        return std::nullopt;
    return d;
}

QJsonValue SilinenDosya::toJson() const {
    return QJsonObject{{"i", i}, {"yol", yol}, {"boy", boy}, {"zaman", zaman}};
}

// Works as SilinenDosya::fromJson does; a refused entry makes liste, and with it the whole
// summary, fail.
std::optional<EnCok> EnCok::fromJson(const QJsonValue& v) {
    if (!v.isObject()) return std::nullopt;
    const QJsonObject o = v.toObject();
    if (!hepsiVar(o, {"klasor", "adet", "boy"})) return std::nullopt;
    EnCok e;
    if (!Json::metin(o, QStringLiteral("klasor"), e.klasor) ||
        !Json::tamSayi(o, QStringLiteral("adet"), e.adet) || !Json::sayi(o, QStringLiteral("boy"), e.boy))
        return std::nullopt;
    return e;
}

QJsonValue EnCok::toJson() const {
    return QJsonObject{{"klasor", klasor}, {"adet", adet}, {"boy", boy}};
}

// `tabanlar` is not a parameter and starts empty; until it is filled, kopyasi answers with
// `sonYedek`.
Ozet::Ozet(std::vector<SilinenDosya> silinen_, QStringList silinenKlasor_, double silinenBayt_, qint64 yeni_,
           qint64 degisen_, double aktarilacakBayt_, std::optional<double> hazirBayt_, qint64 oge_,
           std::vector<EnCok> enCok_, bool esik_, std::optional<QString> sonYedek_, bool elle_)
    : silinen(std::move(silinen_)), silinenKlasor(std::move(silinenKlasor_)), silinenBayt(silinenBayt_),
      yeni(yeni_), degisen(degisen_), aktarilacakBayt(aktarilacakBayt_), hazirBayt(hazirBayt_), oge(oge_),
      enCok(std::move(enCok_)), esik(esik_), sonYedek(std::move(sonYedek_)), elle(elle_) {}

std::optional<Ozet> Ozet::fromJson(const QJsonValue& v) {
    if (!v.isObject()) return std::nullopt;
    const QJsonObject o = v.toObject();
    // "hazirBayt", "sonYedek" and "tabanlar" are missing here on purpose: toJson omits them when
    // unset, and requiring them would refuse summaries it wrote itself.
    if (!hepsiVar(o, {"silinen", "silinenKlasor", "silinenBayt", "yeni", "degisen", "aktarilacakBayt", "oge",
                      "enCok", "esik", "elle"}))
        return std::nullopt;
    Ozet z;
    auto silinen = liste<SilinenDosya>(o.value(QStringLiteral("silinen")));
    auto enCok = liste<EnCok>(o.value(QStringLiteral("enCok")));
    // Tested before the moves below, which would otherwise dereference an empty optional.
    if (!silinen || !enCok) return std::nullopt;
    z.silinen = std::move(*silinen);
    z.enCok = std::move(*enCok);
    if (!Json::metinler(o, QStringLiteral("silinenKlasor"), z.silinenKlasor) ||
        !Json::sayi(o, QStringLiteral("silinenBayt"), z.silinenBayt) ||
        !Json::tamSayi(o, QStringLiteral("yeni"), z.yeni) ||
        !Json::tamSayi(o, QStringLiteral("degisen"), z.degisen) ||
        !Json::sayi(o, QStringLiteral("aktarilacakBayt"), z.aktarilacakBayt) ||
        !Json::sayi(o, QStringLiteral("hazirBayt"), z.hazirBayt) ||
        !Json::tamSayi(o, QStringLiteral("oge"), z.oge) ||
        !Json::dogruluk(o, QStringLiteral("esik"), z.esik) ||
        !Json::metin(o, QStringLiteral("sonYedek"), z.sonYedek) ||
        !Json::dogruluk(o, QStringLiteral("elle"), z.elle))
        return std::nullopt;
    // Absent or null leaves the map empty. If present it must be an object of strings; a single
    // other value refuses the summary rather than dropping that name.
    const QJsonValue tabanlar = o.value(QStringLiteral("tabanlar"));
    if (!tabanlar.isUndefined() && !tabanlar.isNull()) {
        if (!tabanlar.isObject()) return std::nullopt;
        const QJsonObject t = tabanlar.toObject();
        for (auto it = t.begin(); it != t.end(); ++it) {
            if (!it.value().isString()) return std::nullopt;
            z.tabanlar[it.key()] = it.value().toString();
        }
    }
    return z;
}

QJsonValue Ozet::toJson() const {
    QJsonObject o{{"silinen", dizi(silinen)},
                  {"silinenKlasor", QJsonArray::fromStringList(silinenKlasor)},
                  {"silinenBayt", silinenBayt},
                  {"yeni", yeni},
                  {"degisen", degisen},
                  {"aktarilacakBayt", aktarilacakBayt},
                  {"oge", oge},
                  {"enCok", dizi(enCok)},
                  {"esik", esik},
                  {"elle", elle}};
    if (hazirBayt) o.insert(QStringLiteral("hazirBayt"), *hazirBayt);
    if (sonYedek) o.insert(QStringLiteral("sonYedek"), *sonYedek);
    // An empty map is omitted and reads back as empty, so the round trip keeps the fallback in
    // kopyasi.
    if (!tabanlar.empty()) {
        QJsonObject t;
        for (const auto& [ad, kopya] : tabanlar)
            t.insert(ad, kopya);
        o.insert(QStringLiteral("tabanlar"), t);
    }
    return o;
}

// Either limit is enough, and reaching it does not count: with `esikDosya` 100, 100 files pass
// under it and 101 go over, whatever the bytes.
bool Ozet::esigiGecer(qint64 dosya, double bayt, qint64 esikDosya, double esikBayt) {
    return dosya > esikDosya || bayt > esikBayt;
}

// Gives the copy that belongs to the first part of `yol`. Once `tabanlar` has entries, a name not
// among them gives none and does not fall back to `sonYedek`, which might be a copy without that
// source.
std::optional<QString> Ozet::kopyasi(const QString& yol) const {
    if (tabanlar.empty()) return sonYedek;
    // "Belgeler/a/b.txt" has its first slash at 8 and gives "Belgeler". Without a slash indexOf
    // gives -1, for which left returns the whole text, so a bare name is looked up as it is.
    const QString ad = yol.left(yol.indexOf(QLatin1Char('/')));
    const auto t = tabanlar.find(ad);
    if (t == tabanlar.end()) return std::nullopt;
    return t->second;
}

QString Ozet::yol() {
    return Yol::isKlasoru() + QStringLiteral("/ozet.json");
}

// Gives none on success or the error text, and replaces what the last call stored at the same
// path.
std::optional<QString> Ozet::yaz() const {
    return jsonYaz(*this, yol());
}

std::optional<Ozet> Ozet::oku() {
    return jsonOku<Ozet>(yol());
}
