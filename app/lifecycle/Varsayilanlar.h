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

// Sets `anahtar` to `deger` and writes the file, only when the value differs from the stored one: a
// start that changes nothing leaves the file as it was (a home folder that is backed up would count
// it as changed on every run).
void yaz(QSettings& varsayilanlar, const QString& anahtar, const QVariant& deger);

} // namespace Varsayilanlar
