#pragma once
// The application's user defaults: small values kept between launches (decisions, last seen
// version), in one QSettings file per identifier. Read and written on every use; nothing is cached.

#include <QString>
#include <QVariant>

namespace Tercihler {

// The file: $XDG_CONFIG_HOME (when absolute, else ~/.config) + "/Dravik Ombrel/" + the identifier
// (Yol::kimlik) + ".conf".
QString dosya();

// The value of `anahtar`, or an invalid QVariant when it is not set.
QVariant oku(const QString& anahtar);

// Sets `anahtar` and writes the file at once. False when it could not be written.
bool yaz(const QString& anahtar, const QVariant& deger);

// Removes every user default (the file). True when none is left.
bool kaldir();

} // namespace Tercihler
