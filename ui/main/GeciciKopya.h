#pragma once
// Temporary copies of items of a dated copy, opened with their default application: made in a
// private folder of the user ("gecici" in the state folder, mode 0700), off the main thread, emptied
// at the application's start and quit. No folder shared with other local users is ever used: what
// stands at the folder's place is taken only when it is a real folder of the user's with mode 0700.

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace GeciciKopya {

// The folder, created on demand with mode 0700 by descriptor, no link followed. None when it cannot
// be made, or when what stands there is a link, no folder, not the user's or not 0700 (then nothing
// is written there and the refusal is logged once per reason).
std::optional<QString> klasor();
// Empties the folder, never following a link: a link inside is removed, not what it points to. A
// folder that klasor() refuses is left untouched; a missing one (or state folder) is not created.
void temizle();
// The path a copy of `kaynak` gets: "Ombrel-", six upper-case hex digits of a new UUID, "-" and
// the item's own name. None when the folder is refused.
std::optional<QString> hedefYolu(const QString& kaynak);
// Copies `kaynak` on a worker thread (as restores copy: modes, times, links kept) and, when the
// copy succeeded, calls `acici` with the copy's path on that worker (it opens the copy and tells
// whether a program took it); then, while `baglam` lives, `son` with the path and that answer on
// `baglam`'s thread. A failed copy opens nothing and says nothing.
void ac(QObject* baglam, const QString& kaynak, std::function<bool(const QString&)> acici,
        std::function<void(const QString& hedef, bool acildi)> son = {});
// What to tell when no program took the copy of `kaynak`.
QString acilamadi(const QString& kaynak);

} // namespace GeciciKopya
