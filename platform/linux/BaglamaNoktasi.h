#pragma once
// The mount point of a volume as the administrator's step holds it, and who may have it: reached from
// "/" without following a link, and held by the descriptor of the folder above it while the volume
// is unmounted and mounted again, so that a name swapped meanwhile never takes the volume elsewhere.

#include "platform/Baglamalar.h"
#include "platform/Klasor.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <sys/types.h>
#include <variant>

namespace BaglamaNoktasi {

// The user the step serves. As root: the user pkexec names (PKEXEC_UID), else the one sudo names
// (SUDO_UID), else root itself (an administrator at a root shell); otherwise the real user.
struct Cagiran {
    uid_t uid = 0;
    QString ad; // the user's name; empty when the system knows none
};
Cagiran cagiran();

// A mount as the mount table gives it, with what it is mounted again with.
struct Satir {
    Baglama baglama;
    QStringList secenekler;   // the mount's own: ro or rw, nosuid, nodev, noexec, noatime, ...
    QStringList dosyaSistemi; // the file system's own: errors=..., ...
};

// Why `cagiran` may not have the volume of `satir` unmounted and mounted again; none when they may.
// Never "/", never a mount that shows a folder of a volume, never a volume that /etc/fstab (`fstab`,
// its text) mounts for the system. Root may have any other; anyone else only one mounted for them,
// by who mounted it and never by where it stands: mount(8) of an fstab `user` entry run by them (the
// user it records in /run/mount/utab, `utab`; it records none for a `users` entry, which is then no
// user's), or udisks for them (its records `udisks`, each a file's bytes, UdisksKayitlari). Reads
// nothing.
std::optional<QString> izinsiz(const Satir& satir, const QByteArray& fstab, const QByteArray& utab,
                               const QByteArrayList& udisks, const Cagiran& cagiran);

// Whether a user other than this one (named `ad`) and root may unmount what is mounted at `hedef` and
// mount something there again, by /etc/fstab (`fstab`, its text): its entry lets any user
// (`users`), the device's owner or group (`owner`, `group`) do so, or it is a `user` entry that
// another user mounted (the user /run/mount/utab, `utab`, records). Reads nothing.
bool baskasiAyirabilir(const QString& hedef, const QByteArray& fstab, const QByteArray& utab,
                       const QString& ad);

// A mount point, held.
struct Nokta {
    Klasor ust;         // the folder that holds it
    QString ad;         // its name there
    QString yol;        // its path: every component a real folder
    Satir satir;        // the mount that stands there
    dev_t altAygit = 0; // the folder the mount stands on, as seen before the unmount
    ino_t altDugum = 0;
    QString aygit; // the volume's own node in /dev, proved by its numbers (aygitDenetle)
};

// Holds `yol`: an absolute path of real folders, without "." or "..", at which a volume is mounted.
// The reason when it is anything else.
std::variant<Nokta, QString> sabitle(const QString& yol);

// The root of the volume now mounted at `n` (O_PATH), or -1 when what stands there is not that
// volume's root. The caller closes it.
int kokAc(const Nokta& n);

// Finds the volume's device node by the mount's device numbers, never by the mount's source (a path
// whoever made the mount chose, which may run through folders a user can change): the node the
// kernel names in /dev (root's alone), a block device of those very numbers, becomes `n.aygit`, by
// which the volume's programs (tune2fs) and its mount again reach it. The reason when there is none.
std::optional<QString> aygitDenetle(Nokta& n);

// Unmounts what is mounted at the name of `n` in its held folder, never what a link there names;
// the reason when the volume is still mounted afterwards.
std::optional<QString> ayir(const Nokta& n);

// Mounts the volume of `n` (its node `n.aygit`, found by aygitDenetle) again on the very folder it
// stood on (made again, root's, when an automounter removed it), through that folder's descriptor,
// with the options it had. Refused when the name shows anything else now (a link, another folder):
// the volume then stays unmounted.
std::optional<QString> geriBagla(const Nokta& n);

} // namespace BaglamaNoktasi
