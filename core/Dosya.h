#pragma once
// Reading a small file whole as text, replacing a file atomically and making a private folder: the
// file operations that the state files, the recipe and the records share.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace Dosya {

// The whole file as UTF-8 text, or none when it is missing, unreadable or not valid UTF-8.
std::optional<QString> oku(const QString& yol);

// Replaces the file with `veri` atomically (a temporary sibling renamed over it), so a reader sees
// the old or the new whole file. False on failure, and then the previous file is whole. The folder
// must exist. A new file is readable by its owner only (0600); a replaced one keeps its mode.
bool atomikYaz(const QString& yol, const QByteArray& veri);

// Creates the folder `yol` and its missing parents, and gives `yol` itself mode 0700 when it is the
// user's: the state folder and what lies in it are no other local user's to read. False when no
// folder stands there afterwards.
bool ozelKlasor(const QString& yol);

// The last `adet` non-empty lines of a text file, in file order (a line ends at "\n"; a "\r"
// before it is dropped; bytes that are not UTF-8 are replaced). Read backwards from the end in
// blocks, so the cost follows the lines kept, not the file's size. Empty when the file is missing
// or unreadable.
QStringList sonSatirlar(const QString& yol, int adet);

// The item at `yol` as one line for a cache's fingerprint: " <kind> <size> <mtime in ns> <inode>\n",
// the kind "d" for a folder, "l" for a symbolic link (never followed), "f" otherwise; " -\n" when
// nothing can be read there. The same item unchanged gives the same line.
QByteArray durumIzi(const QString& yol);

// Gives each non-empty line of a file to `her`, in file order: a line ends at "\n" and its bytes are
// read as YolKodu::metin reads a name, so a line that is not UTF-8 keeps its bytes (the same lines as
// splitting YolKodu::metin of the whole file). The file is read in blocks: what it holds at once
// follows the longest line, not the file's size, so a list of a million items is walked in the memory
// of one. False when the file cannot be opened or a read fails (the lines before were given).
bool satirlar(const QString& yol, const std::function<void(const QString&)>& her);

} // namespace Dosya
