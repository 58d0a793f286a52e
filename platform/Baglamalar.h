#pragma once
// The file systems mounted for this process, as the kernel lists them.

#include <QString>
#include <QtGlobal>
#include <optional>
#include <vector>

struct Baglama {
    QString kaynak; // the mount source (a device node, or a gocryptfs cipher folder)
    QString hedef;  // the mount point
    QString tur;    // file-system type ("ext4", "fuse.gocryptfs", ...)
    QString kok;    // the root of the mount within its file system
    bool saltOkunur = false;
    unsigned major = 0, minor = 0; // the device numbers of the mounted file system
    int kimlik = 0;                // the mount's id, new for every mount (an unplug and a replug give two)
};

namespace Baglamalar {

// The file of this process's mount table, which BaglamaBekcisi follows.
QString tabloYolu();

// Every mount of this process's namespace, in the kernel's order (the newest last). Escapes such as
// "\040" in paths are decoded.
std::vector<Baglama> liste();

// The mount of the whole file system that holds `yol` (the first that shows its root), or none when
// `yol` cannot be reached or no such mount is listed.
std::optional<Baglama> birimi(const QString& yol);

// The kernel's identity of the mount at `noktasi`, never used twice while the system runs
// (statx's unique mount id), when the kernel gives one and it belongs to the mount of id `kimlik`
// (the mount table's own, which the kernel hands out again once a mount is gone); else none.
std::optional<quint64> tekilKimlik(const QString& noktasi, int kimlik);

// Whether the mount that holds the open item `fd` is still in this process's mount table. A mount
// detached lazily (umount -l) lives on for the descriptors into it, but is gone from every path.
bool ekliMi(int fd);

// The same from the text of a mountinfo file (for tests and fixtures).
std::vector<Baglama> coz(const QByteArray& mountinfo);

} // namespace Baglamalar
