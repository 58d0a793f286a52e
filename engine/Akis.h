#pragma once
// The backup flow once the run holds the lock: attach, dry runs, summary, question, room, copy,
// finish and the finishing step, each a stage of its own file.

#include "core/Ayarlar.h"
#include "engine/Asama.h"

#include <QString>

namespace Yedekleme {

// What a flow came to: the exit status and the outcome for the stage file.
struct AkisSonucu {
    int durum = 0;
    KosuSonucu sonuc = KosuSonucu::iptal;
};

// The flow of one run on the disk mounted at `birim` and its image `imaj`; `elle` for a manual run.
AkisSonucu akis(const Ayarlar& ayarlar, const QString& birim, const QString& imaj, bool elle);

} // namespace Yedekleme
