#include "platform/Bilgisayar.h"

#include <QFile>
#include <QStringList>
#include <climits>
#include <unistd.h>

namespace Bilgisayar {

namespace {

// PRETTY_HOSTNAME of a machine-info file (shell-style assignments, the value optionally quoted).
std::optional<QString> guzelAd() {
    QFile f(QStringLiteral("/etc/machine-info"));
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    const QStringList satirlar = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    for (const QString& s : satirlar) {
        const QString t = s.trimmed();
        if (!t.startsWith(QLatin1String("PRETTY_HOSTNAME="))) continue;
        QString deger = t.mid(16);
        if (deger.size() >= 2 && (deger.front() == QLatin1Char('"') || deger.front() == QLatin1Char('\'')) &&
            deger.back() == deger.front())
            deger = deger.mid(1, deger.size() - 2);
        deger.replace(QLatin1String("\\\""), QLatin1String("\""));
        if (!deger.isEmpty()) return deger;
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> ad() {
    if (auto g = guzelAd()) return g;
    char tampon[HOST_NAME_MAX + 1] = {};
    if (::gethostname(tampon, sizeof tampon - 1) == 0 && tampon[0] != '\0') return QString::fromUtf8(tampon);
    return std::nullopt;
}

std::optional<QByteArray> kimlik() {
    for (const char* yol : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        QFile f(QString::fromLatin1(yol));
        if (!f.open(QIODevice::ReadOnly)) continue;
        const QByteArray id = f.read(64).trimmed();
        bool onaltilik = id.size() == 32;
        for (char c : id)
            onaltilik = onaltilik && ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'));
        if (onaltilik) return id;
    }
    return std::nullopt;
}

} // namespace Bilgisayar
