/*
 * Turns the record of one copy into JSON and back, and derives the copy's date from its name.
 * `fromJson` is strict: it gives either a complete record or none, so one unusable value costs the
 * whole record. `toJson` writes only the fields that are set, under the same keys that `fromJson`
 * reads.
 */
#include "core/KopyaBilgisi.h"

#include "core/Json.h"
#include "core/Kopyalar.h"

#include <QJsonObject>

QDateTime KopyaBilgisi::tarih() const {
    if (auto t = Kopyalar::tarih(ad)) return *t;
    // A name without a valid date gives the first day of year 1, so such a copy sorts before any
    // real date instead of yielding an invalid QDateTime.
    return QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
}

std::optional<KopyaBilgisi> KopyaBilgisi::fromJson(const QJsonValue& v) {
    if (!v.isObject()) return std::nullopt;
    const QJsonObject o = v.toObject();
    const QJsonValue ad = o.value(QStringLiteral("ad"));
    if (!ad.isString()) return std::nullopt;
    KopyaBilgisi k;
    k.ad = ad.toString();
    // The chain stops at the first field that fails, and the half-filled `k` is then thrown away.
    bool tamam = Json::sayi(o, QStringLiteral("aktarilan"), k.aktarilan) &&
                 Json::tamSayi(o, QStringLiteral("kopyalanan"), k.kopyalanan) &&
                 Json::tamSayi(o, QStringLiteral("yeni"), k.yeni) &&
                 Json::tamSayi(o, QStringLiteral("degisen"), k.degisen) &&
                 Json::tamSayi(o, QStringLiteral("silinen"), k.silinen) &&
                 Json::sayi(o, QStringLiteral("silinenBayt"), k.silinenBayt) &&
                 Json::sayi(o, QStringLiteral("sure"), k.sure) &&
                 Json::sayi(o, QStringLiteral("toplamBoyut"), k.toplamBoyut) &&
                 Json::tamSayi(o, QStringLiteral("dosyaSayisi"), k.dosyaSayisi) &&
                 Json::metin(o, QStringLiteral("makine"), k.makine) &&
                 Json::metin(o, QStringLiteral("bilgisayar"), k.bilgisayar);
    if (!tamam) return std::nullopt;
    const QJsonValue kaynaklar = o.value(QStringLiteral("kaynaklar"));
    // Absent or null leaves `kaynaklar` unset, while an empty object gives an empty map; `toJson`
    // keeps the two apart by writing no key or {}.
    if (!kaynaklar.isUndefined() && !kaynaklar.isNull()) {
        if (!kaynaklar.isObject()) return std::nullopt;
        std::map<QString, double> harita;
        const QJsonObject ko = kaynaklar.toObject();
        for (auto it = ko.begin(); it != ko.end(); ++it) {
            if (!it.value().isDouble()) return std::nullopt;
            harita[it.key()] = it.value().toDouble();
        }
        k.kaynaklar = std::move(harita);
    }
    return k;
}

QJsonValue KopyaBilgisi::toJson() const {
    QJsonObject o;
    o.insert(QStringLiteral("ad"), ad);
    auto sayi = [&](const char* anahtar, const std::optional<double>& d) {
        if (d) o.insert(QLatin1String(anahtar), *d);
    };
    // Kept apart from `sayi` so that counts go in as integers: as a double, 9007199254740993 would
    // become 9007199254740992.
    auto tam = [&](const char* anahtar, const std::optional<qint64>& n) {
        if (n) o.insert(QLatin1String(anahtar), *n);
    };
    sayi("aktarilan", aktarilan);
    tam("kopyalanan", kopyalanan);
    tam("yeni", yeni);
    tam("degisen", degisen);
    tam("silinen", silinen);
    sayi("silinenBayt", silinenBayt);
    sayi("sure", sure);
    sayi("toplamBoyut", toplamBoyut);
    tam("dosyaSayisi", dosyaSayisi);
    if (kaynaklar) {
        QJsonObject ko;
        // Inside this loop `ad` is the map's key and hides the member `ad`, the copy's name.
        for (const auto& [ad, boyut] : *kaynaklar)
            ko.insert(ad, boyut);
        o.insert(QStringLiteral("kaynaklar"), ko);
    }
    if (makine) o.insert(QStringLiteral("makine"), *makine);
    if (bilgisayar) o.insert(QStringLiteral("bilgisayar"), *bilgisayar);
    return o;
}
