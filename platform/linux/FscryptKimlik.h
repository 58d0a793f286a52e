#pragma once
// What the kernel says of an fscrypt folder, read through one descriptor of it that follows no
// link: its policy's key identifier, its owner and mode, and whether its key is in the kernel and
// was added by this user. The attach trusts a folder only by these.

#include <QString>
#include <optional>
#include <sys/types.h>

struct FscryptKlasoru {
    int hata = 0;     // errno of the open or of the policy's ioctl (ENODATA: a plain folder); 0 when read
    QString politika; // the v2 policy's key identifier, 32 lower-case hex digits (as `fscrypt status`)
    uid_t sahip = 0;
    mode_t kip = 0; // the permission bits
    dev_t aygit = 0;
    ino_t dugum = 0;
    int anahtar = -1;            // FSCRYPT_KEY_STATUS_*; -1 when the kernel did not answer
    bool benimEkledigim = false; // the key's status carries "added by self" for this process's user
};

namespace FscryptKimlik {

// Reads the folder at `yol` (its last component must not be a link). Blocking: one open, an fstat
// and two ioctls, no program.
FscryptKlasoru oku(const QString& yol);
// The same of the folder open as `fd` (the caller keeps it).
FscryptKlasoru oku(int fd);

// True when what `k` read is no folder of this user's: a symbolic link, or another user's item.
bool yabanci(const FscryptKlasoru& k);

// Why the folder `k` at `yol` is not to be trusted as this user's store: not a v2 fscrypt folder, not
// owned by this process's user, or open to anyone else (its mode is not 0700). None when it may be.
std::optional<QString> guvenilmezlik(const FscryptKlasoru& k, const QString& yol);

} // namespace FscryptKimlik
