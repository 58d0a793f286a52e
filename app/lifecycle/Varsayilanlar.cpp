/*
 * Builds the INI path from the environment at each call, so the file opened follows
 * XDG_CONFIG_HOME as it stands then.
 */
#include "app/lifecycle/Varsayilanlar.h"

#include "core/Yol.h"

#include <QDir>

namespace Varsayilanlar {

QString dosya() {
    QString kok = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (kok.isEmpty()) kok = QDir::homePath() + QStringLiteral("/.config");
    return kok + QStringLiteral("/Dravik Ombrel/") + Yol::kimlik() + QStringLiteral(".conf");
}

std::unique_ptr<QSettings> ac() {
    return std::make_unique<QSettings>(dosya(), QSettings::IniFormat);
}

void yaz(QSettings& varsayilanlar, const QString& anahtar, const QVariant& deger) {
    if (varsayilanlar.contains(anahtar) && varsayilanlar.value(anahtar) == deger) return;
    varsayilanlar.setValue(anahtar, deger);
    // Writes at once instead of waiting for the object to go.
    varsayilanlar.sync();
}

} // namespace Varsayilanlar
