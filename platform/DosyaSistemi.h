#pragma once
// File-system steps that the restore engine needs and that plain Qt calls do not give safely: a
// status read that never follows a symbolic link below a base folder, a containment test through
// symbolic links, and a rename that never replaces what stands at the new name.

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <memory>
#include <optional>

class Klasor;

// The status of one item, read without following a symbolic link at its own name.
struct DosyaDurumu {
    bool klasor = false; // a directory (a symbolic link is never one here)
    bool bag = false;    // a symbolic link
    quint64 dugum = 0;   // inode number
    quint64 aygit = 0;   // device of the file system that holds it
    double boy = 0;      // size in bytes of the item itself
    qint64 zaman = 0;    // modification time, whole seconds since 1970-01-01 00:00 UTC
    qint64 zamanNs = 0;  // the same in nanoseconds
};

struct stat;

namespace DosyaSistemi {

// The status as the system reported it.
DosyaDurumu durumdan(const struct stat& s);

// The status of the item at `yol` (lstat); none when nothing stands there or it cannot be read. A
// path too long for the system as a whole is walked one folder at a time.
std::optional<DosyaDurumu> durum(const QString& yol);

// A folder held open, below which items are read without any symbolic link being followed (in any
// component, the last one included) and without leaving the folder. Reads are thread-safe.
class Taban {
public:
    explicit Taban(const QString& yol);
    ~Taban();
    Taban(const Taban&) = delete;
    Taban& operator=(const Taban&) = delete;

    bool acik() const;
    // The status of the item at `goreli` (relative, already standardized) below the folder; none when
    // it does not exist, a component above it is a symbolic link, or the path would leave the folder.
    std::optional<DosyaDurumu> durum(const QString& goreli) const;

private:
    std::unique_ptr<Klasor> klasor_;
};

// True when `yol` stays inside `taban` (or is it) once the symbolic links of its parent folders are
// resolved; the item's own name is not followed, and folders still missing count as inside when
// their deepest existing ancestor is.
bool altinda(const QString& taban, const QString& yol);

// Renames `eski` to `yeni` on the same file system and never replaces an item standing at `yeni`
// (that gives "File exists"). Atomic. File systems without an exclusive rename (NFS, sshfs, FUSE)
// get an exclusive form of their own: a hard link, then the old name's removal, or for a folder an
// empty folder made at `yeni` and replaced; a process ended in between leaves the item under both
// names, or an empty folder at `yeni`. Paths too long for the system as a whole are walked one
// folder at a time. Gives the system error's description on failure.
[[nodiscard]] std::optional<QString> tasi(const QString& eski, const QString& yeni);

// The same for the entries `eski` and `yeni` (one component each) of the folders open as the
// descriptors `eskiKlasor` and `yeniKlasor` (AT_FDCWD for the working folder).
[[nodiscard]] std::optional<QString> tasiAt(int eskiKlasor, const QString& eski, int yeniKlasor,
                                            const QString& yeni);

// The path by which this process and its children reach the item open as `fd`, for as long as it
// stays open, whatever is renamed meanwhile: "/proc/<pid>/fd/N".
QString tutulanYol(int fd);

// The name the item open as `fd` has now, as the kernel gives it (its new one after a rename); the
// empty text when none can be given.
QString suankiAd(int fd);

// A name by which a child program reaches the folder at `yol` (a held one's /proc path too) that no
// user but this one and root can make lead elsewhere: the folder's present name, when walking it from
// "/" meets no symbolic link and arrives at that same folder, and every folder on the way lets no
// other user rename its entry (it belongs to this user or root, and is writable by no group or
// others, or is sticky and the entry is this user's or root's). None otherwise. Walking such a name
// costs no descent through /proc, which a child that resolves a path for each of its items pays for
// every item.
// Nor is a name that crosses a mount another user may unmount and mount again (by the system's
// record of who may mount what: /etc/fstab and /run/mount/utab).
std::optional<QString> degismezAd(const QString& yol);
// The same with the texts of /etc/fstab and /run/mount/utab given.
std::optional<QString> degismezAd(const QString& yol, const QByteArray& fstab, const QByteArray& utab);

} // namespace DosyaSistemi
