#pragma once
// The dated copies in the image's "yedekler" folder: their names (local time "yyyy-MM-dd_HHmmss"),
// listing and the newest copy.

#include "core/Yol.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

namespace Kopyalar {

// The dated name of a moment, in the system's time zone.
QString yeniAd(const QDateTime& an = QDateTime::currentDateTime());

// The moment of a dated name: exactly 17 characters that parse as a real local time; else none.
std::optional<QDateTime> tarih(const QString& ad);

// The dated names in a folder (hidden entries included, anything else left out), oldest first;
// an unreadable folder gives an empty list.
QStringList liste(const QString& klasor = Yol::yedekler());

// The newest dated name in a folder, or none.
std::optional<QString> son(const QString& klasor = Yol::yedekler());

} // namespace Kopyalar
