#pragma once
// The own modes of a dated copy's folders whose sources denied their owner reading or searching
// them (mode 000, d-w-------, ...). An ordinary user's copy always gives its folders read and search
// for their owner, so that every later run, the restore and the browser can look into them; the
// source's mode is kept in the copy's record, "meta/<copy>.kipler.json" in the image, and a restore
// gives it back. Root reads every folder whatever its mode: its copies hold the modes as they are
// and have no record.

#include "platform/Klasor.h"

#include <QString>
#include <map>
#include <optional>

namespace KlasorKipleri {

// By the folder's path inside the copy ("<source name>/<path below the source folder>"), its source's
// mode bits (07777).
using Kipler = std::map<QString, unsigned>;

// The rights a copy's folder keeps for its owner whatever its source's mode: read and search.
constexpr unsigned gerekli = 0500;

// True when a folder of mode `kip` denies its owner reading or searching it.
constexpr bool kapaliMi(unsigned kip) {
    return (kip & gerekli) != gerekli;
}

// The record of the dated copy `kopya`; none when it has none (a copy made by root, or before copies
// kept their folders open), when it cannot be read, or when `kopya` is not a dated name.
std::optional<Kipler> oku(const QString& kopya);

// Writes the record of the dated copy `kopya` (an empty one too: the copy's folders are all open).
// Gives the writer's error text on failure.
[[nodiscard]] std::optional<QString> yaz(const QString& kopya, const Kipler& kipler);

// Removes the record of `kopya`, with the copy; a missing record is no error.
void sil(const QString& kopya);

// Gives every folder below `klasor` (itself included), which this process owns and which denies
// it reading or searching, read and search for its owner, without following a symbolic link, and
// gives their former modes by their paths relative to `klasor` ("" for itself). A folder that
// cannot be changed is passed over with what is below it.
Kipler ac(const QString& klasor);

// Gives the folders of the copy of `rel` from the dated copy `kopya`, made as the entry `ad` of the
// open folder `ust`, the modes that the copy's record keeps for them (for `rel` itself and every
// folder below it), deepest first, so that a folder closed to its owner is closed last. Nothing to do
// without a record. Gives the error text of a mode that could not be set.
[[nodiscard]] std::optional<QString> uygula(const Klasor& ust, const QString& ad, const QString& kopya,
                                            const QString& rel);

} // namespace KlasorKipleri
