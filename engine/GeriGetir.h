#pragma once
// Bringing back, before a backup, the deleted files that the user marked in the backup question:
// each is copied from the copy the question compared its source with to its old place in its source
// folder, never over anything that stands there and never through a symbolic link.

#include "core/Ayarlar.h"
#include "engine/Karar.h"
#include "engine/Ozet.h"

#include <QString>
#include <utility>
#include <vector>

namespace Yedekleme {

// Why a marked file did not come back.
enum class GeriGelmedi {
    varolan,     // something stands at its place: a file, folder or link of that name
    kaynakYok,   // its source folder is no longer in the settings, or no longer there
    saklananYok, // the copy its source was compared with keeps no file or link at its path
    yolGecersiz, // its path leaves its folder, or a folder on its way is a symbolic link or no folder
    yazilamadi,  // creating its folders or copying it failed
};

// The user's words for a reason, for the log.
QString metni(GeriGelmedi neden);

// What bringing back came to.
struct GeriGetirme {
    int getirilen = 0;
    // Each marked file that did not come back, by its path in the copy, in the summary's order.
    std::vector<std::pair<QString, GeriGelmedi>> gelmeyen;
    // Those of `gelmeyen` that something of that name stands in the way of.
    int varolan() const;
    bool operator==(const GeriGetirme&) const = default;
};

// Copies the entries of `ozet.silinen` whose numbers are in `karar.sec` (repeats count once, numbers
// without an entry are ignored) from the copy that `ozet.kopyasi` names for each (the copy its
// source's dry run compared with, below Yol::yedekler()) back below their source folders
// (`ayarlar.kaynakYolu` of the path's first component), keeping mode, times and, where allowed,
// owner; a kept symbolic link comes back as the same link. Missing folders below the source folder
// are created again; the source folder itself never is. A file is not brought back when its source
// is gone, its path would leave its folder or pass through a symbolic link (in the copy or below the
// source folder), the kept item is missing or not a file or link, anything (a dangling link too)
// stands at its place, or copying fails; the result says which. Each file appears at its place whole
// (written under a temporary name, then renamed without replacing). Nothing at once without a
// selection or without a copy compared with. Never fails, logs nothing.
GeriGetirme geriGetir(const Ozet& ozet, const Karar& karar, const Ayarlar& ayarlar);

} // namespace Yedekleme
