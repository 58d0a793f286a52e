/*
 * Converts the result of a backup run to JSON and back and keeps it in one file of the state
 * folder. yaz and oku share the path from yol(), so each write replaces the result before it, and
 * the keys in toJson and fromJson have to match.
 */
#include "engine/YedekSonucu.h"

#include "core/Json.h"
#include "core/Yol.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>

std::optional<YedekSonucu> YedekSonucu::fromJson(const QJsonValue& v) {
    if (!v.isObject()) return std::nullopt;
    const QJsonObject o = v.toObject();
    // "oneri" is left out because it alone may be missing or null. An empty string counts as
    // present, so a result without technical text still loads.
    for (const char* a : {"tur", "baslik", "aciklama", "atlanan", "teknik", "zaman"}) {
        QJsonValue d = o.value(QLatin1String(a));
        if (d.isUndefined() || d.isNull()) return std::nullopt;
    }
    YedekSonucu s;
    QString tur;
    if (!Json::metin(o, QStringLiteral("tur"), tur) || !Json::metin(o, QStringLiteral("baslik"), s.baslik) ||
        !Json::metin(o, QStringLiteral("aciklama"), s.aciklama) ||
        !Json::metin(o, QStringLiteral("oneri"), s.oneri) ||
        !Json::metinler(o, QStringLiteral("atlanan"), s.atlanan) ||
        !Json::metin(o, QStringLiteral("teknik"), s.teknik) ||
        !Json::sayi(o, QStringLiteral("zaman"), s.zaman))
        return std::nullopt;
    const std::optional<SonucTuru> bilinen = SonucTurleri::coz(tur);
    // An unknown word must not fall back to the default `bilgi`, which would show a wrong kind of
    // result.
    if (!bilinen) return std::nullopt;
    s.tur = *bilinen;
    return s;
}

QJsonValue YedekSonucu::toJson() const {
    QJsonObject o{{"tur", SonucTurleri::metin(tur)},
                  {"baslik", baslik},
                  {"aciklama", aciklama},
                  {"atlanan", QJsonArray::fromStringList(atlanan)},
                  {"teknik", teknik},
                  {"zaman", zaman}};
    if (oneri) o.insert(QStringLiteral("oneri"), *oneri);
    return o;
}

QString YedekSonucu::yol() {
    return Yol::durum() + QStringLiteral("/sonuc.json");
}

void YedekSonucu::yaz() const {
    (void)jsonYaz(*this, yol());
}

std::optional<YedekSonucu> YedekSonucu::oku() {
    return jsonOku<YedekSonucu>(yol());
}

double YedekSonucu::simdi() {
    // Dividing by 1000.0 keeps the milliseconds as a fraction: 1500 gives 1.5.
    return static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}
