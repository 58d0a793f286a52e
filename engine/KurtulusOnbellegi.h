#pragma once
// The application's recovery archive as this computer keeps it: built once for each installed
// version in the state folder's cache, then copied from there to every disk that lacks a current one.

#include <QString>
#include <functional>
#include <optional>

namespace KurtulusOnbellegi {

// The archive of the running installation in the cache.
QString yol();

// Where a build of this process is made before it takes the archive's place in the cache (the name
// ends in ".tar.gz"; a build that stops halfway leaves the cached archive as it was).
QString yapimYeri();

// What the cached archive must have been built from: the running build's version and install prefix,
// and the path, size and modification time of every file and folder of the application's part of the
// prefix. A reinstalled or changed prefix gives another text.
QString kimlik();

// True when the cache holds the archive of the installation as it is now.
bool guncel();

// Makes the cache current: when it is not, `yap` builds the archive at yapimYeri() (giving none or
// an error text), which then replaces the cached one atomically with the identity it was built from.
// Gives none or the build's error (the cache then keeps what it held). Any thread; two processes
// building at once each build their own and the last rename stands.
[[nodiscard]] std::optional<QString>
hazirla(const std::function<std::optional<QString>(const QString&)>& yap);

} // namespace KurtulusOnbellegi
