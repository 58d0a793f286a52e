#include "server/SunucuIlerleme.h"

#include "core/Json.h"
#include "core/Yol.h"

#include <QDateTime>
#include <QJsonObject>

std::optional<SunucuIlerleme> SunucuIlerleme::fromJson(const QJsonValue& v) {
    if (!v.isObject()) return std::nullopt;
    const QJsonObject o = v.toObject();
    for (const char* k : {"asama", "yuzde", "bayt", "toplam", "baslangic"}) {
        const QJsonValue d = o.value(QString::fromLatin1(k));
        if (d.isUndefined() || d.isNull()) return std::nullopt;
    }
    SunucuIlerleme i;
    const bool tamam =
        Json::metin(o, QStringLiteral("asama"), i.asama) && Json::sayi(o, QStringLiteral("yuzde"), i.yuzde) &&
        Json::sayi(o, QStringLiteral("bayt"), i.bayt) && Json::sayi(o, QStringLiteral("toplam"), i.toplam) &&
        Json::sayi(o, QStringLiteral("kalanSn"), i.kalanSn) &&
        Json::sayi(o, QStringLiteral("baslangic"), i.baslangic);
    if (!tamam) return std::nullopt;
    return i;
}

QJsonValue SunucuIlerleme::toJson() const {
    QJsonObject o{
        {QStringLiteral("asama"), asama},         {QStringLiteral("yuzde"), yuzde},
        {QStringLiteral("bayt"), bayt},           {QStringLiteral("toplam"), toplam},
        {QStringLiteral("baslangic"), baslangic},
    };
    if (kalanSn) o.insert(QStringLiteral("kalanSn"), *kalanSn);
    return o;
}

QString SunucuIlerleme::yol() {
    return Yol::durum() + QStringLiteral("/sunucu-ilerleme.json");
}

std::optional<SunucuIlerleme> SunucuIlerleme::oku() {
    return jsonOku<SunucuIlerleme>(yol());
}

double SunucuIlerleme::simdi() {
    return static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}
