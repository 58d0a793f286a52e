#pragma once
// The texts of dates, durations and symbols that the server windows share.

#include <QDateTime>
#include <QIcon>
#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

namespace SunucuBicim {

// A date with the time, in the abbreviated style of the user's locale ("Dec 19, 2026, 09:31").
QString tarih(const QDateTime& zaman);
// The date alone in the same style ("Dec 19, 2026").
QString gun(const QDateTime& zaman);
// A snapshot's time as tarih(), or `metin` unchanged when it is not an RFC 3339 time.
QString snapshotZamani(const QString& metin);

// A past moment relative to `simdi` (both seconds since 1970): "now", "5 minutes ago", "yesterday",
// "3 days ago", "last week", "2 months ago", ...
QString goreli(double zaman, double simdi);

// A short duration of `saniye`: days, hours and minutes from one hour on ("1h 30m", "1d 2h"), else
// minutes and seconds ("45s", "2m 5s"); at most two units; "" for a negative value.
QString sure(double saniye);

// A snapshot's tags as the windows show them: without the "makine:" tag, which only tells this
// computer's snapshots from others' for thinning, and with `yazanDa` false without "yazan:" too. In a
// snapshot Ombrel wrote, the runs' tags "tam" and "calisma" read "Full backup" and "Priority folders".
QStringList etiketler(const QStringList& tags, bool yazanDa);

// The freedesktop icon standing for a symbol name of the windows ("server.rack", "folder", ...);
// `hedef`, when given, keeps the symbol's name in its property "simge" for tests.
QIcon simge(const QString& ad, QWidget* hedef = nullptr);

} // namespace SunucuBicim
