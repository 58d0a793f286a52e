/*
 * Converts the large-file catalog and its entries to and from JSON. Reading is all or nothing: an
 * entry passes the key, type and checksum tests or is refused, and one refused entry drops the
 * whole catalog. Writing uses the same keys, so both directions must change together.
 */
#include "engine/BuyukKayit.h"

#include "core/Json.h"

#include <QJsonObject>

namespace {

bool onaltilik(const QString& s) {
    if (s.size() != 64) return false;
    for (QChar c : s) {
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
              (c >= QLatin1Char('a') && c <= QLatin1Char('f'))))
            return false;
    }
    return true;
}

} // namespace

std::optional<BuyukKayit> BuyukKayit::fromJson(const QJsonValue& v) {
    if (!v.isObject()) return std::nullopt;
    const QJsonObject o = v.toObject();
    // The fields start as 0 and empty text, so an absent or null key is refused here before it
    // could pass for a real value.
    for (const char* a : {"boyut", "mtime", "sha256"}) {
        const QJsonValue d = o.value(QLatin1String(a));
        if (d.isUndefined() || d.isNull()) return std::nullopt;
    }
    BuyukKayit k;
    if (!Json::sayi(o, QStringLiteral("boyut"), k.boyut) ||
        !Json::sayi(o, QStringLiteral("mtime"), k.mtime) ||
        !Json::metin(o, QStringLiteral("sha256"), k.sha256) || !onaltilik(k.sha256))
        return std::nullopt;
    return k;
}

QJsonValue BuyukKayit::toJson() const {
    return QJsonObject{{"boyut", boyut}, {"mtime", mtime}, {"sha256", sha256}};
}

std::optional<BuyukKatalog> BuyukKatalog::fromJson(const QJsonValue& v) {
    if (!v.isObject()) return std::nullopt;
    const QJsonObject o = v.toObject();
    BuyukKatalog k;
    // An empty object gives an empty catalog, which differs from none.
    for (auto it = o.begin(); it != o.end(); ++it) {
        auto kayit = BuyukKayit::fromJson(it.value());
        if (!kayit) return std::nullopt;
        k.kayitlar.insert(it.key(), *kayit);
    }
    return k;
}

QJsonValue BuyukKatalog::toJson() const {
    QJsonObject o;
    for (auto it = kayitlar.begin(); it != kayitlar.end(); ++it)
        o.insert(it.key(), it.value().toJson());
    return o;
}
