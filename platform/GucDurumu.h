#pragma once
// What powers the computer at this moment: an external source (mains, USB) or the battery, and the
// charge of the battery.

#include <QString>
#include <optional>

struct GucBilgisi {
    bool pilde = false;      // the battery provides the power (no external source is online)
    std::optional<int> sarj; // charge of the first usable battery in whole percent; none when unknown
};

namespace GucDurumu {

// The system's own power-supply tree ("/sys/class/power_supply" on Linux).
QString varsayilanKok();

// Reads the power sources below `kok`, a tree shaped like the system's power-supply tree: one folder
// per source with its attribute files. A missing or unreadable tree reads as external power without
// a battery (a desktop computer). Never fails; reads only.
GucBilgisi oku(const QString& kok = varsayilanKok());

} // namespace GucDurumu
