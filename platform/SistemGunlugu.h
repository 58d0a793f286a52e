#pragma once
// The operating system's log (the journal or syslog), for the mirror of every log line.

#include <QString>

namespace SistemGunlugu {

// Writes one message under the product's identity; `ayiklama` selects the debug level, else the
// default (notice) level. Never fails toward the caller and never touches the state folder.
void yaz(const QString& metin, bool ayiklama);

} // namespace SistemGunlugu
