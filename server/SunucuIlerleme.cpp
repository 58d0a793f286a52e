/*
 * Carries the progress of a run from the process that does it to the one that shows it, through a
 * small JSON file. The run replaces the file at each stage and during uploads, and calls sil once
 * it is over; a reader polls with oku and must expect none at any time. Decoding is strict: a
 * record is either complete with a known stage, or none.
 */
#include "server/SunucuIlerleme.h"

#include "core/Json.h"
#include "core/Kelime.h"
#include "core/Yol.h"

#include <QDateTime>
#include <QFile>
#include <QJsonObject>

namespace {

// Both directions use this table, so a new stage needs a row here. The words of `calisma` and
// `tam` are also the snapshot tags that thinning looks for: with a changed word, it would no
// longer match the snapshots.
constexpr Kelime<SunucuAsamasi> asamalar[] = {
    {SunucuAsamasi::baglaniyor, "baglaniyor"}, {SunucuAsamasi::once, "once"},
    {SunucuAsamasi::calisma, "calisma"},       {SunucuAsamasi::tam, "tam"},
    {SunucuAsamasi::saklama, "saklama"},       {SunucuAsamasi::dogrulama, "dogrulama"},
};

} // namespace

QString SunucuIlerleme::metin(SunucuAsamasi asama) {
    return Kelimeler::metin(asamalar, asama);
}

std::optional<SunucuAsamasi> SunucuIlerleme::asamaCoz(const QString& metin) {
    return Kelimeler::coz(asamalar, metin);
}

std::optional<SunucuIlerleme> SunucuIlerleme::fromJson(const QJsonValue& v) {
    if (!v.isObject()) return std::nullopt;
    const QJsonObject o = v.toObject();
    for (const char* k : {"asama", "yuzde", "bayt", "toplam", "baslangic"}) {
        const QJsonValue d = o.value(QString::fromLatin1(k));
        if (d.isUndefined() || d.isNull()) return std::nullopt;
    }
    SunucuIlerleme i;
    QString asama;
    const bool tamam =
        Json::metin(o, QStringLiteral("asama"), asama) && Json::sayi(o, QStringLiteral("yuzde"), i.yuzde) &&
        Json::sayi(o, QStringLiteral("bayt"), i.bayt) && Json::sayi(o, QStringLiteral("toplam"), i.toplam) &&
        Json::sayi(o, QStringLiteral("kalanSn"), i.kalanSn) &&
        Json::sayi(o, QStringLiteral("baslangic"), i.baslangic);
    if (!tamam) return std::nullopt;
    // There is no fallback stage here, unlike the result kind in SunucuDurum.
    const std::optional<SunucuAsamasi> bilinen = asamaCoz(asama);
    if (!bilinen) return std::nullopt;
    i.asama = *bilinen;
    return i;
}

QJsonValue SunucuIlerleme::toJson() const {
    QJsonObject o{
        {QStringLiteral("asama"), metin(asama)},  {QStringLiteral("yuzde"), yuzde},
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

void SunucuIlerleme::yaz() const {
    (void)jsonYaz(*this, yol());
}

void SunucuIlerleme::sil() {
    QFile::remove(yol());
}

// Milliseconds divided by 1000.0 keep the fraction: 1500 gives 1.5. It is also the default of
// `baslangic`, so two default records made at different moments can compare unequal.
double SunucuIlerleme::simdi() {
    return static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}
