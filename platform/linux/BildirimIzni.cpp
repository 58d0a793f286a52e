#include "platform/BildirimIzni.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QStringList>

namespace {

class DBusBildirimIzni final : public BildirimIzni {
public:
    // No service asks the user anything: a service that is there shows what it is sent.
    bool izinli() override { return servisVar(); }

    bool servisVar() override {
        const QString ad = QStringLiteral("org.freedesktop.Notifications");
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected() || !bus.interface()) return false;
        QDBusReply<bool> sahipli = bus.interface()->isServiceRegistered(ad);
        if (sahipli.isValid() && sahipli.value()) return true;
        // A service the bus starts on the first message shows notifications as well.
        QDBusReply<QStringList> baslatilabilir = bus.interface()->activatableServiceNames();
        return baslatilabilir.isValid() && baslatilabilir.value().contains(ad);
    }
};

} // namespace

BildirimIzni& sistemBildirimIzni() {
    static DBusBildirimIzni izin;
    return izin;
}
