#pragma once
// The colours of the main window by role, taken from the desktop's palette so that every page
// follows its light or dark scheme: the status colours green, orange and red in a shade that reads
// on the window's background, the accent colour, and the primary, secondary and tertiary text.

#include <QColor>
#include <QPalette>

namespace Renk {

enum class Rol { yesil, turuncu, kirmizi, vurgu, birincil, ikincil, ucuncul };

// The palette is dark when its window colour is darker than its text.
bool koyu(const QPalette& palet);

// The colour of `rol` on `palet`.
QColor renk(Rol rol, const QPalette& palet);

} // namespace Renk
