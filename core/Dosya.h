#pragma once
// Reading a small file whole as text and replacing a file atomically: the two file operations that
// the state files, the recipe and the records share.

#include <QByteArray>
#include <QString>
#include <optional>

namespace Dosya {

// The whole file as UTF-8 text, or none when it is missing, unreadable or not valid UTF-8.
std::optional<QString> oku(const QString& yol);

// Replaces the file with `veri` atomically (a temporary sibling renamed over it), so a reader sees
// the old or the new whole file. False on failure, and then the previous file is whole. The folder
// must exist.
bool atomikYaz(const QString& yol, const QByteArray& veri);

} // namespace Dosya
