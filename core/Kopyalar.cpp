#include "core/Kopyalar.h"

#include <QDir>
#include <algorithm>

namespace Kopyalar {

QString yeniAd(const QDateTime& an) {
    return an.toLocalTime().toString(QStringLiteral("yyyy-MM-dd_HHmmss"));
}

std::optional<QDateTime> tarih(const QString& ad) {
    if (ad.size() != 17) return std::nullopt;
    static const int rakamlar[] = {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 13, 14, 15, 16};
    for (int i : rakamlar)
        if (ad[i] < QLatin1Char('0') || ad[i] > QLatin1Char('9')) return std::nullopt;
    if (ad[4] != QLatin1Char('-') || ad[7] != QLatin1Char('-') || ad[10] != QLatin1Char('_')) return std::nullopt;
    auto sayi = [&](int bas, int uzunluk) { return QStringView(ad).mid(bas, uzunluk).toInt(); };
    QDate gun(sayi(0, 4), sayi(5, 2), sayi(8, 2));
    QTime saat(sayi(11, 2), sayi(13, 2), sayi(15, 2));
    if (!gun.isValid() || !saat.isValid()) return std::nullopt;
    QDateTime t(gun, saat, Qt::LocalTime);
    if (!t.isValid()) return std::nullopt;
    // A wall-clock time inside the spring-forward gap does not exist; Qt moves it forward.
    if (t.time() != saat || t.date() != gun) return std::nullopt;
    return t;
}

QStringList liste(const QString& klasor) {
    QDir d(klasor);
    QStringList r;
    for (const QString& ad : d.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        if (tarih(ad)) r << ad;
    std::sort(r.begin(), r.end());
    return r;
}

std::optional<QString> son(const QString& klasor) {
    QStringList l = liste(klasor);
    if (l.isEmpty()) return std::nullopt;
    return l.last();
}

} // namespace Kopyalar
