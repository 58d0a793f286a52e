#pragma once
// The change summary built from the dry runs of a backup run.

#include "core/Kopyalar.h"
#include "engine/Ozet.h"

#include <QString>
#include <optional>

struct Ayarlar;

namespace Yedekleme {

// Builds the change summary from the dry-run lists "prova-<k>.txt" of the work folder, one per source
// in the order of `ayarlar.kaynakAdlari()`, comparing each source with the copy of `tabanlar` it
// links to (a name in Yol::yedekler(); none for a source no copy holds). `sonYedek` is the newest of
// those copies. Reads the last copy, the sources and the
// unfinished copy Yol::devam() without following a final symbolic link. Writes nothing and cannot
// fail: an unreadable list counts as empty, an unreadable item as size and time 0. `elle` is false.
Ozet ozetCikar(const Ayarlar& ayarlar, const Kopyalar::Tabanlar& tabanlar);

} // namespace Yedekleme
