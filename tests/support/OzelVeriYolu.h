#pragma once
// A private D-Bus bus of the test (dbus-daemon started and stopped by it) that carries a stand-in
// service, served on a thread of its own: the code under test blocks its caller while it asks.

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QString>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class OzelVeriYolu {
public:
    // Starts the bus with its socket in `klasor`; check hata().
    explicit OzelVeriYolu(const QString& klasor);
    ~OzelVeriYolu();
    OzelVeriYolu(const OzelVeriYolu&) = delete;
    OzelVeriYolu& operator=(const OzelVeriYolu&) = delete;

    // Why the bus is not there, or none.
    const std::optional<QString>& hata() const { return hata_; }
    // The bus address, as DBUS_SYSTEM_BUS_ADDRESS or DBUS_SESSION_BUS_ADDRESS take it.
    QString adres() const { return adres_; }

    // Serves the object that `yap` makes (on the serving thread) at `yol` under the name `servis`,
    // until the bus goes away; what the object refers to must outlive this bus. Once. False when it
    // could not be registered.
    bool sun(const QString& servis, const QString& yol,
             const std::function<std::unique_ptr<QDBusVirtualObject>()>& yap);

    // A connection of the test's own to the bus.
    QDBusConnection istemci() const;

private:
    QString adres_;
    QProcess daemon_;
    std::optional<QString> hata_;
    QThread* is_ = nullptr;
};
