#pragma once
// The restore's copier: one item of an open folder (a whole tree) copied into another open folder by
// several workers at once, keeping what `cp -a` keeps: the kinds of entries (folders, files, links as
// links, pipes and device nodes), modes, owners where the system allows them, access and modification
// times in nanoseconds, extended attributes and access lists, hard links among the copied items, and
// the holes of sparse files.

#include "platform/DosyaSistemi.h"
#include "platform/Klasor.h"

#include <QString>
#include <optional>

namespace ParalelKopya {

// The workers of a copy when the caller gives none: each mostly waits for the disk, and this many
// reads at once keep its queue full (32 read a cold 50,000-file store twice as fast as 8).
constexpr int varsayilanIsci = 32;

// Copies the entry `kaynak` of `kaynakUst` to the entry `hedef` of `hedefUst` as `cp -a -T` does: a
// folder merges into a folder standing at `hedef`, any other item there is replaced. Never follows a
// symbolic link on either side below the two open folders: every step goes from an open folder by
// one name. Folders get their modes and times once everything inside them is written. Owners that
// the process may not give are left to it (and the set-id bits then dropped), attributes the target
// file system refuses are left out, as `cp -a` does. Stops at the first failure and gives its text
// ("<path>: <the system's words>"), leaving what was copied so far; none on success. The tree is
// walked first (its folders made), then its other entries are copied in the order of their inode
// numbers. `isci` workers (at least one); any thread, blocks until the copy ends. `yapilan`, when
// given, receives the status of the item made at `hedef` as the copy held it, so that a caller can
// tell it from one put under that name later.
[[nodiscard]] std::optional<QString> kopyala(const Klasor& kaynakUst, const QString& kaynak,
                                             const Klasor& hedefUst, const QString& hedef,
                                             int isci = varsayilanIsci, DosyaDurumu* yapilan = nullptr);

} // namespace ParalelKopya
