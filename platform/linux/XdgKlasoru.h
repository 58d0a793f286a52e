#pragma once
// The user's configuration folder as the XDG base-directory rules name it, which holds both the
// systemd user units and the autostart entries.

#include <QDir>
#include <QString>

namespace XdgKlasoru {

// $XDG_CONFIG_HOME when it is an absolute path, else ~/.config; read on every call.
inline QString yapilandirma() {
    const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    return xdg.startsWith(QLatin1Char('/')) ? xdg : QDir::homePath() + QStringLiteral("/.config");
}

} // namespace XdgKlasoru
