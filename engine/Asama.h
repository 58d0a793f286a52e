#pragma once
// The stage file "asama" of the state folder: the one line through which the disk backup engine tells
// the window process which step it is in ("basliyor", "prova", "soru", "once", "esitleme", "budama",
// "cikariliyor", "sikistirma", "kurtulus") and, with "bosta", how the run ended ("bitti", "hata",
// "iptal", "ertelendi", "durduruldu").

#include <QString>
#include <optional>

namespace Yedekleme {

// The line for a stage: the word, a tab, `zaman` (seconds since 1970) truncated toward zero, a tab,
// the detail or else this process's id, and a line feed.
QString asamaSatiri(const QString& asama, const std::optional<QString>& ayrinti, double zaman);

// Replaces Yol::asama() with the line of the stage at the current time, atomically (a uniquely named
// sibling renamed over it), so a reader sees the old line or the new one, never part of one. A failed
// write is ignored and keeps the previous line.
void asama(const QString& asama, const std::optional<QString>& ayrinti = std::nullopt);
// The same at a given time, for tests.
void asama(const QString& asama, const std::optional<QString>& ayrinti, double zaman);

} // namespace Yedekleme
