#pragma once
// The text styles of the main window (title 2 and 3, headline, body, callout, caption) as fonts
// derived from the widget's own font, so that the desktop's font size carries through.

#include <QFont>

namespace Yazi {

enum class Stil { baslik2, baslik3, baslik, govde, aciklama, altyazi };

// `temel` in the size and weight of `stil`; `kalin` makes it semibold.
QFont yazi(const QFont& temel, Stil stil, bool kalin = false);
// The fixed-width font of the desktop in the size of `stil`.
QFont sabit(const QFont& temel, Stil stil);

} // namespace Yazi
