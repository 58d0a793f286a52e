#pragma once
// The moment that names what a run leaves behind (a finished copy, a README moved aside), which
// tests set.

#include <QDateTime>

namespace Deneme {

// Now by the system's clock, or in test mode the seconds since 1970 that OMBREL_SAAT gives.
QDateTime an();

} // namespace Deneme
