#pragma once
// Where the running program lies and what its install prefix says about it: the counterpart of an
// application bundle. The prefix holds bin/dravik-ombrel and share/dravik-ombrel/Info.json.

#include <QJsonObject>
#include <QString>
#include <optional>

namespace Paket {

// Absolute path of the running executable (resolved, never empty on a working system).
QString calistirilabilir();

// The install prefix: the executable's folder's parent.
QString onek();

// share/dravik-ombrel of the prefix, where Info.json and the resources lie.
QString kaynakKlasoru();

// The bundle information read from Info.json, or none when the file is missing or not a JSON object.
// Read anew on every call, so a changed file is seen at once.
std::optional<QJsonObject> bilgi();

// The text value of one key of the bundle information, or none when it is missing or not a text.
std::optional<QString> deger(const QString& anahtar);

// The bundle identifier ("CFBundleIdentifier"), or none.
std::optional<QString> kimlik();

// True when the program runs from a complete install prefix (its Info.json can be read).
bool paketten();

} // namespace Paket
