#pragma once
// What fscrypt needs of a machine and of a volume before a user can make an encrypted folder there:
// the machine's configuration file, and the volume's metadata folders made for every user.

#include <QString>
#include <optional>

namespace FscryptHazirligi {

// Whether `yol` holds a configuration fscrypt reads: a JSON object with its hashing costs and its
// policy options.
bool ayarGecerli(const QString& yol);

// Checks, and with `olustur` makes, the metadata of the volume whose root folder is open at `kok`,
// as `fscrypt setup MOUNTPOINT --all-users` makes it: ".fscrypt" (0755) holding "policies" and
// "protectors" (01777: anyone adds, only the owner removes), every one a real folder of root's.
// Each is reached by descriptor from `kok`, never through a link. The reason of the first refusal
// (something else standing at one of the names).
std::optional<QString> metaKlasorleri(int kok, bool olustur);

} // namespace FscryptHazirligi
