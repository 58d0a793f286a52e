#pragma once
// The extended attributes of a file-system item (user notes, access control lists, file
// capabilities, ...), read without following a symbolic link at its own name, so that a copy can be
// compared with its original.

#include <QByteArray>
#include <QString>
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

} // namespace GenisOzellikler
