#pragma once
// The user defaults: small per-user preferences of the application (not the backup settings), kept
// in an INI file under $XDG_CONFIG_HOME (or ~/.config) + "/Dravik Ombrel/<identifier>.conf".

#include <QSettings>
#include <QString>
#include <memory>

namespace Varsayilanlar {

// The file of the user defaults (it may not exist yet).
QString dosya();

// The user defaults, opened on that file; changes are written when the object goes.
std::unique_ptr<QSettings> ac();

} // namespace Varsayilanlar
