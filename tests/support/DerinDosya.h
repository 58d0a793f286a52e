#pragma once
// Files at any depth and with any bytes in their names, for tests of deep trees and hostile names:
// reached one folder at a time by descriptor, so neither PATH_MAX nor the text mapping stands between.

#include <QByteArray>
#include <QString>

namespace DerinDosya {

// Writes `veri` to `yol`, creating its folders one at a time. A failure is a test failure (false).
bool yaz(const QString& yol, const QByteArray& veri);
// The contents of the file at `yol`, or "<missing>".
QByteArray oku(const QString& yol);

} // namespace DerinDosya
