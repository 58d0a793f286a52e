#pragma once
// The first stage of a backup run: the image attached for writing, the sources checked, the dry run
// of rsync of each source against the last copy (in parts side by side, see ProvaParcalari) and the
// change summary built from them.

#include "engine/Kosu.h"
#include "engine/Ozet.h"

#include <QElapsedTimer>
#include <optional>

namespace Yedekleme {

// Attaches the image for writing. On failure writes and notifies the result, unless a stop cut the
// attach short.
bool imajBagla(const Kosu& kosu);

// The image is attached: the old layout moved, the stage written, the work folder emptied and given
// the exclusion patterns.
void provayaHazirla(const Kosu& kosu);

// Refuses a source that cannot be backed up as it is set: one without a name of its own (it would
// map onto the copy's root), or one that lies on the backup disk or in the image (it would be copied
// into itself). Gives the result to write, or none.
std::optional<YedekSonucu> kaynakReddi(const Ayarlar& ayarlar, const QString& birim);

// The dry runs of every source, in order; false when one failed or the run was stopped. A failure
// writes and notifies the result; a stop, before a source or ending its dry run, says nothing.
bool provalar(const Kosu& kosu);

// The change summary of the dry runs, written for the window and logged with the check's time.
Ozet ozetYaz(const Kosu& kosu, const QElapsedTimer& kontrol);

} // namespace Yedekleme
