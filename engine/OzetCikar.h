#pragma once
// The change summary built from the dry runs of a backup run.

#include "engine/Ozet.h"

#include <QString>
#include <optional>

struct Ayarlar;

namespace Yedekleme {

// Builds the change summary from the dry-run lists "prova-<k>.txt" of the work folder, one per source
// in the order of `ayarlar.kaynakAdlari()`, comparing with the last copy `son` (a name in
// Yol::yedekler(), or none before the first backup). Reads the last copy, the sources and the
// unfinished copy Yol::devam() without following a final symbolic link. Writes nothing and cannot
// fail: an unreadable list counts as empty, an unreadable item as size and time 0. `elle` is false.
Ozet ozetCikar(const Ayarlar& ayarlar, const std::optional<QString>& son);

} // namespace Yedekleme
