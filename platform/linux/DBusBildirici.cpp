#include "platform/Bildirici.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QVariantMap>

namespace {

class DBusBildirici final : public Bildirici {
public:
    explicit DBusBildirici(const QDBusConnection& bus) : bus_(bus) {}
    bool gonder(const QString& baslik, const QString& govde, int beklemeMs) override {
        if (!bus_.isConnected()) return false;
        // A plain method call: a QDBusInterface would first introspect the service (one more round
        // trip) and keep the interface's description for the life of the process.
        QDBusMessage istek = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
            QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
        // The body is markup on many servers: escape it so the text shows as it stands.
        istek << QStringLiteral("Dravik Ombrel") << uint(0) << QString() << baslik << govde.toHtmlEscaped()
              << QStringList() << QVariantMap() << int(-1);
        // No service on the bus answers with an error at once; a hung one is waited for `beklemeMs`.
        const QDBusReply<uint> cevap = bus_.call(istek, QDBus::Block, beklemeMs);
        return cevap.isValid();
    }

private:
    QDBusConnection bus_;
};

} // namespace

std::unique_ptr<Bildirici> sistemBildiricisi() {
    return veriYoluBildiricisi(QDBusConnection::sessionBus());
}

std::unique_ptr<Bildirici> veriYoluBildiricisi(const QDBusConnection& bus) {
    return std::make_unique<DBusBildirici>(bus);
}
