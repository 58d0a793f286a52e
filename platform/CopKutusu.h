#pragma once
// The user's Trash: moving an item there so that the desktop's file manager can show and restore it.

#include <QString>
#include <optional>

class Klasor;

namespace CopKutusu {

// Moves the item at `yol` (a symbolic link itself, not its destination) to the user's Trash. Gives
// the error's description on failure; then the item is where it was. Items on another file system
// than the Trash are refused (a move there would be a copy of unbounded size).
[[nodiscard]] std::optional<QString> tasi(const QString& yol);

// The same for the entry `ad` of the open folder `ust`, at any depth. A name too long to take the
// info file's ".trashinfo" beside it is shortened in the Trash, its extension kept.
[[nodiscard]] std::optional<QString> tasi(const Klasor& ust, const QString& ad);

} // namespace CopKutusu
