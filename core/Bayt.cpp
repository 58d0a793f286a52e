/*
 * Formats a byte count as short text, scaling by 1000 per unit and trimming needless decimals.
 */
#include "core/Bayt.h"

#include <QLocale>
#include <cmath>
#include <cstdlib>

namespace Bayt {

QString metin(double sayi) {
    qint64 n = static_cast<qint64>(sayi);
    QLocale yerel;
    if (n == 0) return QStringLiteral("Zero KB");
    if (std::llabs(n) < 1000) return n == 1 ? QStringLiteral("1 byte") : QStringLiteral("%1 bytes").arg(n);
    static const char* const birimler[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
    static const int ondalik[] = {0, 1, 2, 2, 2, 2};
    double d = static_cast<double>(n) / 1000.0;
    int i = 0;
    // Compares with 999.5 so that rounding never shows "1000 KB": 999600 bytes is 999.6 KB and
    // becomes "1 MB".
    while (std::fabs(d) >= 999.5 && i < 5) {
        d /= 1000.0;
        ++i;
    }
    QString s = yerel.toString(d, 'f', ondalik[i]);
    // KB has no decimals, and trimming there would turn "100" into "1".
    if (ondalik[i] > 0) {
        const QString nokta = yerel.decimalPoint();
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(nokta)) s.chop(nokta.size());
    }
    return s + QLatin1Char(' ') + QString::fromLatin1(birimler[i]);
}

} // namespace Bayt
