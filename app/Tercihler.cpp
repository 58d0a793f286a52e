/*
 * Opens a fresh QSettings on the path from dosya() for each read or write, so no state is shared
 * between calls.
 */
#include "app/Tercihler.h"

#include "core/Yol.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace Tercihler {

QString dosya() {
    const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    const QString kok =
        xdg.startsWith(QLatin1Char('/')) ? xdg : QDir::homePath() + QStringLiteral("/.config");
    return kok + QStringLiteral("/Dravik Ombrel/") + Yol::kimlik() + QStringLiteral(".conf");
}

QVariant oku(const QString& anahtar) {
    QSettings s(dosya(), QSettings::IniFormat);
    return s.value(anahtar);
}

bool yaz(const QString& anahtar, const QVariant& deger) {
    QSettings s(dosya(), QSettings::IniFormat);
    s.setValue(anahtar, deger);
    // setValue changes only memory; status() can report a failed write only after this.
    s.sync();
    return s.status() == QSettings::NoError;
}

bool kaldir() {
    const QString yol = dosya();
    // A file that never existed counts as removed.
    return !QFileInfo::exists(yol) || QFile::remove(yol);
}

} // namespace Tercihler
