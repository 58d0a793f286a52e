#pragma once
// Bringing back, before a backup, the deleted files that the user marked in the backup question:
// each is copied from the last dated copy to its old place in its source folder, never over anything
// that stands there and never through a symbolic link.

#include "core/Ayarlar.h"
#include "engine/Karar.h"
#include "engine/Ozet.h"

#include <utility>

namespace Yedekleme {

// Copies the entries of `ozet.silinen` whose numbers are in `karar.sec` (repeats count once, numbers
// without an entry are ignored) from Yol::yedekler() + "/" + `ozet.sonYedek` back below their source
// folders (`ayarlar.kaynakYolu` of the path's first component), keeping mode, times and, where
// allowed, owner; a kept symbolic link comes back as the same link. Missing folders below the source
// folder are created again; the source folder itself never is. A file is not brought back when its
// source is gone, its path would leave its folder or pass through a symbolic link (in the copy or
// below the source folder), the kept item is missing or not a file or link, anything (a dangling
// link too) stands at its place, or copying fails. Each file appears at its place whole (written
// under a temporary name, then renamed without replacing). Gives (brought back, not brought back);
// (0, 0) at once without a last copy or a selection. Never fails, logs nothing.
std::pair<int, int> geriGetir(const Ozet& ozet, const Karar& karar, const Ayarlar& ayarlar);

} // namespace Yedekleme
