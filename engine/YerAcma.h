#pragma once
// The stage before the copy that makes room in the image for it, deleting the oldest copies as
// needed, and the end of a run for which even that is not enough.

#include "core/Kopyalar.h"
#include "engine/Kosu.h"
#include "engine/Ozet.h"

namespace Yedekleme {

// The room a copy needs and what making it gave.
struct Yer {
    double gereken = 0; // bytes
    Kopyalar::YerAcSonucu ac;
};

// Makes room in the image for what the summary says the copy writes, deleting the oldest copies as
// needed; logs those deleted.
Yer yerAc(const Ozet& ozet);

// Not enough room even after deleting old copies: the result and the finishing step. Gives the exit
// status, 1.
int yerYok(Kosu& kosu, const Yer& yer);

} // namespace Yedekleme
