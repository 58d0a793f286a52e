#include "platform/BildirimIzni.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QStringList>
#include <atomic>
#include <optional>

namespace {

class DBusBildirimIzni final : public BildirimIzni {
public:
    explicit DBusBildirimIzni(std::optional<QDBusConnection> bus = std::nullopt) : bus_(std::move(bus)) {}

    // No service asks the user anything: a service that is there shows what it is sent.
    bool izinli() override { return servisVar(); }

    bool servisVar() override {
        const QString ad = QStringLiteral("org.freedesktop.Notifications");
        QDBusConnection bus = bus_ ? *bus_ : QDBusConnection::sessionBus();
        if (!bus.isConnected() || !bus.interface()) return false;
        QDBusReply<bool> sahipli = bus.interface()->isServiceRegistered(ad);
        if (sahipli.isValid() && sahipli.value()) return true;
        // A service the bus starts on demand counts once it did start: a daemon that cannot run
        // here (one that needs a display the bus does not have) shows nothing. A failed start is
        // not tried again; a service started later owns the name and is found above.
        if (baslamadi_) return false;
        QDBusReply<QStringList> baslatilabilir = bus.interface()->activatableServiceNames();
        if (!baslatilabilir.isValid() || !baslatilabilir.value().contains(ad)) return false;
        QDBusMessage baslat = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("StartServiceByName"));
        baslat << ad << uint(0);
        const QDBusMessage cevap = bus.call(baslat, QDBus::Block, 5000);
        if (cevap.type() == QDBusMessage::ReplyMessage) return true;
        baslamadi_ = true;
        return false;
    }

private:
    std::optional<QDBusConnection> bus_;
    std::atomic<bool> baslamadi_{false};
};

} // namespace

std::unique_ptr<BildirimIzni> veriYoluBildirimIzni(const QDBusConnection& bus) {
    return std::make_unique<DBusBildirimIzni>(bus);
}

BildirimIzni& sistemBildirimIzni() {
    static DBusBildirimIzni izin;
    return izin;
}
