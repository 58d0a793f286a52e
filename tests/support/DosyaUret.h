#pragma once
// Test data on disk: files that neither compress nor deduplicate, and the check that a folder
// received some of it.

#include <QString>

namespace DosyaUret {

// Writes `mib` MiB of random bytes to `yol`, creating its folder; a failure is a test failure (false).
bool rastgele(const QString& yol, int mib);
// True when a non-empty file stands somewhere below `klasor`.
bool doluVar(const QString& klasor);

} // namespace DosyaUret
