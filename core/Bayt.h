#pragma once
// The short text of a byte count, as the results, the logs and the command line show sizes.

#include <QString>

namespace Bayt {

// The short, locale-aware text of a byte count in decimal units ("999 bytes", "1.5 MB"); the
// fraction of a byte is dropped.
QString metin(double sayi);

} // namespace Bayt
