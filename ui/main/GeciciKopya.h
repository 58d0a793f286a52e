#pragma once
// Temporary copies of items of a dated copy, opened with their default application: made in a
// private folder of the user (mode 0700, in the runtime folder), off the main thread, emptied at the
// application's start and quit.

#include <QObject>
#include <QString>
#include <functional>

namespace GeciciKopya {

// The folder, created on demand with mode 0700.
QString klasor();
// Empties the folder.
void temizle();
// The path a copy of `kaynak` gets: "Ombrel-", six upper-case hex digits of a new UUID, "-" and
// the item's own name.
QString hedefYolu(const QString& kaynak);
// Copies `kaynak` on a worker thread (as restores copy: modes, times, links kept) and, when the
// copy succeeded and `baglam` still lives, calls `acici` with the copy's path on the main thread.
// A failure opens nothing and says nothing.
void ac(QObject* baglam, const QString& kaynak, std::function<void(const QString&)> acici);

} // namespace GeciciKopya
