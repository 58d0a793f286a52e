#pragma once
// The one table of user-facing texts that name things only one system has: a text written with the
// Mac's words (the Mac, macOS, Finder, Keychain, System Settings, Full Disk Access advice, ...) is
// given in this system's words before anyone sees it.

#include <QString>

namespace Karsiliklar {

// `metin` in this system's words: whole sentences with a counterpart of their own first (the advice
// for an unreadable file speaks of its permissions and owner), then single names ("the Mac" ->
// "this computer", "macOS" -> "Linux", "Finder" -> "Files", "Keychain" -> "keyring", "Login Items"
// and "Allow in the Background" -> "Startup Applications", "Touch ID" -> "your password", "Dock" ->
// "task bar"), matched as whole words.
// "Full Disk Access" stays. Apply it to a text's template before its arguments are filled in, so
// that a file or folder name is never rewritten. A text without such words comes back unchanged.
QString metin(const QString& metin);

} // namespace Karsiliklar
