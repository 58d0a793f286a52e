#pragma once
// The downloaded update archive: its signature, its contents, its unpacking and its installation.
// An archive is a gzip-compressed tar of an install prefix (bin/dravik-ombrel, lib/dravik-ombrel/,
// share/dravik-ombrel/ with Info.json), signed with the maker's Ed25519 key.

#include "platform/Calistirici.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace GuncellemeArsivi {

// Checks the Ed25519 signature `imza` (base64) of the whole file with the public key `anahtar`
// (base64 of the 32 raw key bytes). Gives the reason when the file is not signed by that key.
std::optional<QString> imzaDogrula(const QString& dosya, const QString& imza, const QString& anahtar);

// Checks a plain (uncompressed) tar archive, entry by entry, before anything of it is unpacked. Refused:
// an absolute name or a ".." component; a symbolic link whose target is absolute or holds ".."; an
// entry below a symbolic link of the archive; a hard link to such a name; any type but a file, a
// folder, a symbolic or a hard link; a damaged header. Gives the reason of the first refusal.
std::optional<QString> tarDenetle(const QString& tar);

// Unpacks the signed archive `arsiv` into the empty folder `hedef`: decompressed beside it, checked
// with tarDenetle, then unpacked by tar without taking over owners. Gives the reason on failure.
std::optional<QString> ac(const QString& arsiv, const QString& hedef, Calistirici& calistirici);

// The parts of a prefix that belong to the application, relative to it.
const QStringList& parcalar();

// Puts the unpacked prefix `yeni` in place of the parts of the install prefix `onek`, each with one
// atomic exchange, then checks that the new executable starts ("--surum" ends with 0). When a step
// fails or the new version does not start, every part is exchanged back. On success `yeni` holds the
// old parts, for the caller to remove. Gives the reason on failure.
std::optional<QString> yerlestir(const QString& yeni, const QString& onek, Calistirici& calistirici);

} // namespace GuncellemeArsivi
