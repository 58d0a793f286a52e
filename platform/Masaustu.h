#pragma once
// Handing an address or a file to the desktop (the default browser, mail program or file manager).

#include <QString>

namespace Masaustu {

// Opens a web or mail address, or a path, with the desktop's default program; the result is ignored.
void ac(const QString& adres);

} // namespace Masaustu
