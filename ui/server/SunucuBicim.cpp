/*
 * Turns dates, durations, icon names and snapshot tags into what the server windows show. The
 * functions keep no state between calls apart from two constant icon tables, and texts go through
 * one translation object. The date functions build on each other: snapshotZamani parses and calls
 * tarih, which puts the time behind gun.
 */
#include "ui/server/SunucuBicim.h"

#include "core/Ceviri.h"
#include "server/Snapshot.h"

#include <QApplication>
#include <QStyle>
#include <QHash>
#include <QLocale>
#include <QWidget>
#include <cmath>

namespace SunucuBicim {

namespace {

// Free functions have no tr() of their own; this object takes that name and supplies the
// translation context.
constexpr Ceviri tr{"SunucuBicim"};

} // namespace

// The change to local time comes before the date is taken: 23:30 UTC is already the next day in a
// zone three hours ahead.
QString gun(const QDateTime& zaman) {
    return QLocale().toString(zaman.toLocalTime().date(), QStringLiteral("MMM d, yyyy"));
}

QString tarih(const QDateTime& zaman) {
    const QDateTime yerel = zaman.toLocalTime();
    // The short time style without seconds, which some locales' short format still carries.
    QString bicim = QLocale().timeFormat(QLocale::ShortFormat);
    // "HH:mm:ss" becomes "HH:mm", and "h:mm:ss AP" keeps its AM/PM mark.
    bicim.remove(QStringLiteral(":ss"));
    return gun(yerel) + QStringLiteral(", ") + QLocale().toString(yerel.time(), bicim);
}

QString snapshotZamani(const QString& metin) {
    const auto t = Snapshot::zamanCoz(metin);
    // Text that cannot be parsed is shown unchanged, so the row does not go blank.
    return t ? tarih(*t) : metin;
}

QString goreli(double zaman, double simdi) {
    // Both arguments are seconds since the epoch. Minutes and hours come from the elapsed time,
    // longer spans from calendar days: 23:00 seen at 01:00 is "yesterday" despite being two hours
    // ago, but 23:50 seen at 00:10 is still "20 minutes ago". A time in the future gives a
    // negative difference and reads "now".
    const double fark = simdi - zaman;
    const QDate bugun = QDateTime::fromMSecsSinceEpoch(qint64(simdi * 1000)).date();
    const QDate o = QDateTime::fromMSecsSinceEpoch(qint64(zaman * 1000)).date();
    const qint64 gunler = o.daysTo(bugun);
    // One of a unit reads as a word of its own, more as a count.
    auto kac = [](qint64 n, const char* bir, const char* cok) { return n == 1 ? tr(bir) : tr(cok).arg(n); };
    if (fark < 60) return tr("now");
    if (fark < 3600) return kac(qint64(fark / 60), "1 minute ago", "%1 minutes ago");
    if (gunler < 1) return kac(qint64(fark / 3600), "1 hour ago", "%1 hours ago");
    if (gunler == 1) return tr("yesterday");
    if (gunler < 7) return tr("%1 days ago").arg(gunler);
    if (gunler < 14) return tr("last week");
    // From here on the counts need no singular: 14 days give 2 weeks, 60 days give 2 months and
    // 730 days give 2 years.
    if (gunler < 30) return tr("%1 weeks ago").arg(gunler / 7);
    if (gunler < 60) return tr("last month");
    if (gunler < 365) return tr("%1 months ago").arg(gunler / 30);
    if (gunler < 730) return tr("last year");
    return tr("%1 years ago").arg(gunler / 365);
}

QString sure(double saniye) {
    // Tested before the cast, as converting NaN, an infinity or a huge value to an integer is
    // undefined.
    if (saniye < 0 || !std::isfinite(saniye)) return QString();
    const qint64 s = qint64(saniye);
    struct Birim {
        qint64 boy;
        const char* ek;
    };
    // Seconds are not shown from one hour on, nor days below it.
    const Birim buyuk[] = {{86400, "d"}, {3600, "h"}, {60, "m"}};
    const Birim kucuk[] = {{60, "m"}, {1, "s"}};
    // At most two non-zero parts are shown, the rest is cut: 90061 seconds give "1d 1h", 86460
    // give "1d 1m" and 3659 give "1h".
    const Birim* birimler = s >= 3600 ? buyuk : kucuk;
    const int sayi = s >= 3600 ? 3 : 2;
    QStringList parcalar;
    qint64 kalan = s;
    for (int i = 0; i < sayi; ++i) {
        const qint64 n = kalan / birimler[i].boy;
        kalan %= birimler[i].boy;
        if (n > 0 && parcalar.size() < 2) parcalar << QString::number(n) + tr(birimler[i].ek);
    }
    // Reached for less than one second, which gives "0s".
    if (parcalar.isEmpty()) parcalar << QStringLiteral("0") + tr(birimler[sayi - 1].ek);
    return parcalar.join(QLatin1Char(' '));
}

QIcon simge(const QString& ad, QWidget* hedef) {
    static const QHash<QString, QString> tablo = {
        {QStringLiteral("server.rack"), QStringLiteral("network-server")},
        {QStringLiteral("folder"), QStringLiteral("folder")},
        {QStringLiteral("doc"), QStringLiteral("text-x-generic")},
        {QStringLiteral("chevron.left"), QStringLiteral("go-previous")},
        {QStringLiteral("checkmark.seal"), QStringLiteral("security-high")},
        {QStringLiteral("checkmark.seal.fill"), QStringLiteral("emblem-ok")},
        {QStringLiteral("key"), QStringLiteral("dialog-password")},
        {QStringLiteral("externaldrive.badge.plus"), QStringLiteral("drive-harddisk")},
        {QStringLiteral("link"), QStringLiteral("insert-link")},
    };
    // The widget remembers the requested name, since the icon itself may come from the theme or
    // the style.
    if (hedef) hedef->setProperty("simge", ad);
    // Without an icon theme (a bare session) the style's own pictures stand in.
    static const QHash<QString, QStyle::StandardPixmap> yedek = {
        {QStringLiteral("folder"), QStyle::SP_DirIcon},
        {QStringLiteral("doc"), QStyle::SP_FileIcon},
        {QStringLiteral("chevron.left"), QStyle::SP_ArrowLeft},
        {QStringLiteral("server.rack"), QStyle::SP_DriveNetIcon},
        {QStringLiteral("key"), QStyle::SP_DialogApplyButton},
        {QStringLiteral("checkmark.seal"), QStyle::SP_DialogApplyButton},
        {QStringLiteral("externaldrive.badge.plus"), QStyle::SP_DriveHDIcon},
        {QStringLiteral("link"), QStyle::SP_DriveNetIcon},
    };
    // A name outside the first table is asked of the theme as it is. One without a style picture,
    // such as "checkmark.seal.fill", falls back to an empty icon.
    return QIcon::fromTheme(tablo.value(ad, ad), yedek.contains(ad)
                                                     ? QApplication::style()->standardIcon(yedek.value(ad))
                                                     : QIcon());
}

QStringList etiketler(const QStringList& tags, bool yazanDa) {
    // The two runs' own words, only in a snapshot that Ombrel wrote: another program's "tam" is its own.
    const bool bizim = tags.contains(QLatin1String("yazan:ombrel"));
    QStringList r;
    for (const QString& t : tags) {
        // Machine tags are dropped in both modes, writer tags unless yazanDa is set. With it
        // unset, "yazan:ombrel", "makine:x" and "tam" leave just "Full backup".
        if (t.startsWith(QLatin1String("makine:")) || (!yazanDa && t.startsWith(QLatin1String("yazan:"))))
            continue;
        if (bizim && t == QLatin1String("tam"))
            r << tr("Full backup");
        else if (bizim && t == QLatin1String("calisma"))
            r << tr("Priority folders");
        else
            r << t;
    }
    return r;
}

} // namespace SunucuBicim
