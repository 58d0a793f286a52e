#pragma once
// Where the running program lies and what its install prefix says about it: the counterpart of an
// application bundle. The prefix holds bin/dravik-ombrel and share/dravik-ombrel/Info.json.

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>

namespace Paket {

// Absolute path of the running executable (resolved, never empty on a working system).
QString calistirilabilir();

// The install prefix: the executable's folder's parent. In test mode (OMBREL_DURUM set) a non-empty
// OMBREL_ONEK names it instead, so tests can stand a small prefix in for the build's own.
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

// The file name of the application's archive that the recovery files put on a backup disk; it names
// the system and the processor it runs on ("Dravik-Ombrel-linux-x86_64.tar.gz").
QString arsivAdi();

// The prefix's entries that belong to the application, relative to the prefix, that exist; these
// and nothing else of a shared prefix (such as /usr/local) go into the archive.
QStringList uygulamaParcalari();

} // namespace Paket
