#include "platform/Bildirici.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QVariantMap>

namespace {

class DBusBildirici final : public Bildirici {
public:
    bool gonder(const QString& baslik, const QString& govde, int beklemeMs) override {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) return false;
        QDBusInterface servis(QStringLiteral("org.freedesktop.Notifications"),
                              QStringLiteral("/org/freedesktop/Notifications"),
                              QStringLiteral("org.freedesktop.Notifications"), bus);
        if (!servis.isValid()) return false;
        servis.setTimeout(beklemeMs);
        // The body is markup on many servers: escape it so the text shows as it stands.
        QString guvenli = govde.toHtmlEscaped();
        QDBusReply<uint> cevap =
            servis.call(QStringLiteral("Notify"), QStringLiteral("Dravik Ombrel"), uint(0), QString(), baslik,
                        guvenli, QStringList(), QVariantMap(), int(-1));
        return cevap.isValid();
    }
};

} // namespace

std::unique_ptr<Bildirici> sistemBildiricisi() {
    return std::make_unique<DBusBildirici>();
}
