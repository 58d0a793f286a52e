#pragma once
// A source's copy split into parts that rsync copies at once. One rsync walks the source and makes
// the copy's items one after the other, each a few calls into the file system of the backup disk;
// rsyncs over disjoint parts of the source make them side by side, several times faster on a disk
// that takes calls from several processes. rsync keeps hard links only between the items of one run,
// so the items a hard link ties go to one part.
//
// The split is decided from a walk of the source just before its copy starts (Dagilimlar::oku), and
// the copy's runs hold each top-level name in exactly one of them (the rest excludes a part's names
// whatever they are by then). What remains: a hard link made between two parts' folders in the moment
// between that walk and the end of the copy is two files in the copy, as a file changed during any
// copy may be copied half old; the next copy walks again and holds it as one. A part whose folder is
// renamed or deleted in that moment reports it as a file that vanished. One run of the rest keeps
// every hard link to a top-level file, so a source whose folders are all tied to its top level copies
// in one run.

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

// How many runs a copy makes at once: the processors this process can keep busy
// (Bilgisayar::islemciler, which heeds its affinity mask and its cgroup's CPU quota), at most 8 (more
// adds little on a disk, and each run is three processes). In test mode OMBREL_PARCALAR sets it.
size_t esZamanli();

} // namespace Bolme
