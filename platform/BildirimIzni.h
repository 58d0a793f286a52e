#pragma once
// Whether the desktop will show this program's notifications, as a seam. On Linux there is no
// per-program permission: notifications can be shown when a notification service is on the bus, and
// without one there is nothing the user could allow.

#include <memory>

class QDBusConnection;

class BildirimIzni {
public:
    virtual ~BildirimIzni() = default;
    // True when notifications can be shown now. Blocks at most a short bus round trip.
    virtual bool izinli() = 0;
    // True when a notification service is there to ask (running, or started by the bus on demand).
    // Without one nothing can be allowed and the messages stay in the program's own window. Blocks at
    // most a short bus round trip.
    virtual bool servisVar() { return true; }
};

// org.freedesktop.Notifications on the session bus: there, and allowed, when the name has an owner, or
// when the bus can start a service for it and the start succeeds (asked at most once, for 5 s).
// Thread-safe.
BildirimIzni& sistemBildirimIzni();
// The same on the bus `bus`.
std::unique_ptr<BildirimIzni> veriYoluBildirimIzni(const QDBusConnection& bus);
