#pragma once
// The installed-program inventory as the recipe of every backup takes it: asked of the package
// managers and the desktop folders only when what they read has changed since the last time. The
// found entries are kept in the state folder's cache with a fingerprint of the package databases,
// the package programs and the desktop folders (paths, sizes, modification times).

#include "engine/Program.h"
#include "platform/Calistirici.h"

#include <QByteArray>
#include <vector>

namespace ProgramOnbellegi {

// The fingerprint of everything the inventory's scan reads: the package databases of dpkg/apt, the
// Flatpak installations' application folders, Homebrew's Cellar and Caskroom, the package programs
// themselves, every desktop folder two levels deep, the language settings and the program's build.
// Reads statuses and listings only, no contents; a missing item counts as missing.
QByteArray parmakIzi();

// The entries Programlar::bul finds, taken from the cache when its fingerprint is the current one.
// Otherwise scans through `c` and keeps the result, unless a package program ended with a non-zero
// status (a failure is asked again the next time). An unreadable or damaged cache is scanned again
// and replaced; a cache that cannot be written changes nothing but the time.
std::vector<Program> bulunanlar(Calistirici& c);

} // namespace ProgramOnbellegi
