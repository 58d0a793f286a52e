#pragma once
// How the main window writes times, durations, speeds and paths: relative dates of past events,
// calendar dates in the abbreviated style, the remaining time as hours and minutes, a speed as the
// byte text followed by "/s", and the home folder as "~". Times are seconds since 1970 UTC; every
// text is in the user's locale.

#include <QString>

namespace Bicim {

// The text of a missing value in a figure.
inline const QString yok = QStringLiteral("—");

// `tarih` relative to `simdi` with the unit written out: "now", "yesterday", "3 hours ago",
// "in 2 days".
QString goreli(double tarih, double simdi);
// The date in the abbreviated style with the short time ("Dec 19, 2026, 9:36 AM").
QString tarihSaat(double tarih);
// The date in the abbreviated style without a time ("Dec 19, 2026").
QString tarih(double tarih);
// The time of day only, in the locale's short style.
QString saat(double tarih);
// A duration in whole hours and minutes, zero units left out ("1h 5m", "12m", "0m"); the seconds
// are dropped. A negative duration counts as 0.
QString sure(double saniye);
// A speed in bytes per second: the byte text immediately followed by "/s".
QString hiz(double baytSaniye);
// The path with the home folder written as "~".
QString evli(const QString& yol);

} // namespace Bicim
