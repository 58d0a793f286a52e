/*
 * Turns raw numbers and paths into the short texts the window shows. Times arrive as seconds in a
 * double and pass through one conversion to local date and time, which the calendar formats and
 * the relative dates share. Durations and relative dates are cut down to whole units, not rounded.
 * The functions keep no state between calls.
 */
#include "ui/main/Bicim.h"

#include "core/Bayt.h"
#include "core/Ceviri.h"

#include <QDateTime>
#include <QDir>
#include <QLocale>
#include <cmath>

namespace Bicim {

namespace {

constexpr Ceviri tr{"Bicim"};

// Rounds to the nearest millisecond, so a fraction that a double holds slightly too low does not
// lose one.
QDateTime yerel(double t) {
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(t * 1000.0)));
}

} // namespace

QString goreli(double tarih, double simdi) {
    const double fark = simdi - tarih;
    const bool gecmis = fark >= 0;
    const double s = std::fabs(fark);
    // Named days count in calendar days, the rest in elapsed time.
    const qint64 gun = yerel(tarih).date().daysTo(yerel(simdi).date());
    // Covers both directions: 40 seconds ahead also reads "now". Past this line the minute count
    // is at least 1.
    if (s < 60) return tr("now");
    // One unit: its singular and plural, past and future.
    struct Birim {
        const char *bir, *cok, *birSonra, *cokSonra;
    };
    // The sign of the difference is already in `gecmis`, so `n` is passed as a positive count.
    auto yaz = [&](const Birim& b, qint64 n) {
        const char* metin = gecmis ? (n == 1 ? b.bir : b.cok) : (n == 1 ? b.birSonra : b.cokSonra);
        return tr(metin).arg(n);
    };
    static const Birim dakika{"%1 minute ago", "%1 minutes ago", "in %1 minute", "in %1 minutes"};
    static const Birim saat{"%1 hour ago", "%1 hours ago", "in %1 hour", "in %1 hours"};
    static const Birim gunB{"%1 day ago", "%1 days ago", "in %1 day", "in %1 days"};
    static const Birim hafta{"%1 week ago", "%1 weeks ago", "in %1 week", "in %1 weeks"};
    static const Birim ay{"%1 month ago", "%1 months ago", "in %1 month", "in %1 months"};
    static const Birim yil{"%1 year ago", "%1 years ago", "in %1 year", "in %1 years"};
    if (s < 3600) return yaz(dakika, qint64(s / 60));
    // Under six hours, elapsed time wins over the calendar: 23:00 seen at 02:00 is "3 hours ago",
    // but seen at 06:00 it is seven hours and one date back, so "yesterday".
    if (gun == 0 || s < 6 * 3600) return yaz(saat, qint64(s / 3600));
    if (gun == 1) return tr("yesterday");
    if (gun == -1) return tr("tomorrow");
    const qint64 g = std::llabs(gun);
    if (g < 7) return yaz(gunB, g);
    // Whole weeks run up to day 30 (30 / 7 = 4); day 31 starts the months, and day 364 still reads
    // as 12 months.
    if (g < 31) return yaz(hafta, g / 7);
    if (g < 365) return yaz(ay, qMax<qint64>(1, g / 30));
    return yaz(yil, g / 365);
}

QString tarihSaat(double t) {
    const QDateTime d = yerel(t);
    const QLocale l;
    return l.toString(d.date(), QStringLiteral("MMM d, yyyy")) + QStringLiteral(", ") +
           l.toString(d.time(), QLocale::ShortFormat);
}

QString tarih(double t) {
    return QLocale().toString(yerel(t).date(), QStringLiteral("MMM d, yyyy"));
}

QString saat(double t) {
    return QLocale().toString(yerel(t).time(), QLocale::ShortFormat);
}

QString sure(double saniye) {
    // Infinity and NaN count as 0 here, because casting them to an integer is undefined. 3900
    // seconds give 65 minutes, split below into 1h 5m.
    const qint64 dakika = saniye > 0 && std::isfinite(saniye) ? qint64(saniye / 60) : 0;
    const qint64 h = dakika / 60, m = dakika % 60;
    if (h > 0 && m > 0) return tr("%1h %2m").arg(h).arg(m);
    if (h > 0) return tr("%1h").arg(h);
    return tr("%1m").arg(m);
}

QString hiz(double baytSaniye) {
    return Bayt::metin(baytSaniye) + QStringLiteral("/s");
}

QString evli(const QString& yol) {
    const QString ev = QDir::homePath();
    if (ev.isEmpty() || ev == QStringLiteral("/")) return yol;
    if (yol == ev) return QStringLiteral("~");
    // The slash in the prefix keeps a sibling such as /home/anna2 from being shortened when the
    // home is /home/anna.
    if (yol.startsWith(ev + QLatin1Char('/'))) return QStringLiteral("~") + yol.mid(ev.size());
    return yol;
}

} // namespace Bicim
