#pragma once
// A source's copy split into parts that rsync copies at once. One rsync walks the source and makes
// the copy's items one after the other, each a few calls into the file system of the backup disk;
// rsyncs over disjoint parts of the source make them side by side, several times faster on a disk
// that takes calls from several processes. rsync keeps hard links only between the items of one run,
// so the items a hard link ties go to one part.

#include "platform/Dagilim.h"

#include <QStringList>
#include <vector>

namespace Bolme {

// The parts beside the rest, at most `enCok - 1`: each a list of top-level folder names of the source
// (as text, YolKodu::metin), sorted, the folders balanced by their item counts over `enCok` runs. The
// rest (the top folder, its other items and the folders not in a part) is the last run's: its share
// is counted, and a folder tied by a hard link to an item of the rest stays in it, as do folders tied
// to each other together. Empty when `enCok` is below 2 or no folder is worth a part.
std::vector<QStringList> parcalar(const Dagilim& dagilim, size_t enCok);

// How many parts a copy runs at once on this computer: its processors, at most 8 (more adds little
// on a disk, and each part is three processes).
size_t esZamanli();

} // namespace Bolme
