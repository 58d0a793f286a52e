#pragma once
// The extended attributes of a file-system item (user notes, access control lists, file
// capabilities, ...), read without following a symbolic link at its own name, so that a copy can be
// compared with its original.

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <optional>

namespace GenisOzellikler {

// The attributes at `yol` by name, each with its value, or none when the name is listed but its value
// cannot be read (a file system that lists a name it cannot give back, as an encrypted FUSE image does
// for "security.capability"). Empty when the item has none, does not exist, or its list cannot be read.
std::map<QByteArray, std::optional<QByteArray>> oku(const QString& yol);

// True when the item has at least one attribute (one cheap call, no values read).
bool varMi(const QString& yol);

// The names of an access control list kept as attributes ("system.posix_acl_access" and
// "system.posix_acl_default" here): copied with the lists, not with the other attributes.
bool erisimListesiMi(const QByteArray& ad);

// What a walk of a tree found: an item with an attribute that counts, an item with an access list.
struct Bulunan {
    bool ozellik = false;
    bool erisimListesi = false;
    bool operator==(const Bulunan&) const = default;
};

// Walks the tree at `kok` (the folder itself included, no symbolic link followed, mount points
// crossed), leaving out the folders `atla` (canonical paths) and everything below them, and stops as
// soon as it has found both kinds: an item with an access list, and one with any other attribute for
// which `sayilir` is true. Only the names are read; unreadable folders are passed over. With `ozet`,
// the walk goes to the end and adds every such item to it: its path below `kok`, and the names that
// count with their values (a tree whose items and attributes stay the same gives the same digest).
// `durdu`, asked before each item, ends the walk early when it is true: what was found so far is
// returned, its digest partial.
Bulunan ara(const QString& kok, const std::function<bool(const QByteArray&)>& sayilir,
            const QStringList& atla = {}, QCryptographicHash* ozet = nullptr,
            const std::function<bool()>& durdu = {});

} // namespace GenisOzellikler
