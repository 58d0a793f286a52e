/*
 * Keeps the count of wrong passwords and the end of the wait in a small JSON file. Nothing is held
 * in memory between calls: a wrong password adds to the count read from the file, and a right one
 * removes the file.
 */
#include "app/model/ParolaBeklemesi.h"

#include "core/Gunluk.h"
#include "core/Json.h"
#include "core/Yol.h"

#include <QFile>
#include <QJsonObject>
#include <algorithm>

namespace ParolaBeklemesi {

namespace {

double saniye(std::chrono::milliseconds s) {
    return double(s.count()) / 1000.0;
}

} // namespace

QJsonValue Durum::toJson() const {
    return QJsonObject{{QStringLiteral("yanlis"), yanlis}, {QStringLiteral("serbest"), serbest}};
}

std::optional<Durum> Durum::fromJson(const QJsonValue& v) {
    if (!v.isObject()) return std::nullopt;
    const QJsonObject o = v.toObject();
    Durum d;
    qint64 yanlis = 0;
    if (!Json::tamSayi(o, QStringLiteral("yanlis"), yanlis) ||
        !Json::sayi(o, QStringLiteral("serbest"), d.serbest) || yanlis < 0 || yanlis > 1000000)
        return std::nullopt;
    d.yanlis = int(yanlis);
    return d;
}

std::chrono::milliseconds sure(int yanlis) {
    using namespace std::chrono_literals;
    if (yanlis < 3) return 0ms;
    const std::chrono::milliseconds en = 5min;
    std::chrono::milliseconds s = 5s;
    // Stopping at the cap keeps a count near the million that fromJson accepts from overflowing
    // the doubling. Three wrong passwords give 5 s, four 10 s, eight 160 s; nine reach 320 s, cut
    // to 300 s.
    for (int i = 3; i < yanlis && s < en; ++i)
        s *= 2;
    return std::min(s, en);
}

QString yol() {
    return Yol::durum() + QStringLiteral("/parola-beklemesi.json");
}

Durum oku(const QString& dosya, double simdi, const Bekleme& bekleme) {
    Durum d = jsonOku<Durum>(dosya).value_or(Durum{});
    if (d.yanlis > 0) d.serbest = std::min(d.serbest, simdi + saniye(bekleme(d.yanlis)));
    return d;
}

Durum yanlis(const QString& dosya, double simdi, const Bekleme& bekleme) {
    Durum d = jsonOku<Durum>(dosya).value_or(Durum{});
    ++d.yanlis;
    d.serbest = simdi + saniye(bekleme(d.yanlis));
    // A failed write is only logged; the Durum returned still carries the new count and wait.
    if (auto hata = jsonYaz(d, dosya))
        Gunluk::yaz(QStringLiteral("WARNING: the wait after wrong passwords is not kept: ") + *hata);
    return d;
}

void dogru(const QString& dosya) {
    QFile::remove(dosya);
}

} // namespace ParolaBeklemesi
