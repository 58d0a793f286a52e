#pragma once
// How a tree's items fall below its top-level folders, as a walk of the tree finds them: what a copy
// needs to split the tree into parts that run at once. The copy stage fills it (Dagilimlar::oku) just
// before it copies the tree, so that the parts follow the tree as it is then, not as it was when the
// run began (the question before the copy can wait for hours), and the dry run fills it for its own
// parts; engine/Bolme reads it.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <utility>
#include <vector>

struct Dagilim {
    // Each folder directly in the tree's root (no symbolic link), by its name as stored, with the
    // number of items it holds, itself included.
    std::map<QByteArray, qint64> klasorler;
    // Pairs of top-level names (a folder, or any other item directly in the root) below which the
    // same file is reached by two hard links: a copy that keeps the links copies both in one part.
    std::vector<std::pair<QByteArray, QByteArray>> baglar;
    // The folders below the root (by their paths relative to it) whose mode denies their owner reading
    // or searching them, with that mode (07777): a copy that opens them for its owner keeps it.
    std::map<QByteArray, unsigned> kapali;
    bool operator==(const Dagilim&) const = default;
};

namespace Dagilimlar {

// Walks the tree at `kok` (no symbolic link followed, mount points crossed as rsync crosses them; its
// top-level entries side by side, what they hold joined as one walk in the folder's order finds it),
// leaving out the folders `atla` (canonical paths) and what they hold, and gives its distribution.
// A top-level folder that cannot be read is no folder of the distribution (its rsync errors stay with
// the rest's run). `durdu`, asked before each item (by one thread at a time, and not again once it
// said yes), ends the walk early; what it then gives is only good for a run that stops.
Dagilim oku(const QString& kok, const QStringList& atla = {}, const std::function<bool()>& durdu = {});

} // namespace Dagilimlar
