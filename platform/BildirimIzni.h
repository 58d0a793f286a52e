#pragma once
// Whether the desktop will show this program's notifications, as a seam. On Linux there is no
// per-program permission: notifications can be shown when a notification service is on the bus.

#include <memory>

class BildirimIzni {
public:
    virtual ~BildirimIzni() = default;
    // True when notifications can be shown now. Blocks at most a short bus round trip.
    virtual bool izinli() = 0;
};

// org.freedesktop.Notifications on the session bus: allowed when the name has an owner or the bus
// can start one. Thread-safe.
BildirimIzni& sistemBildirimIzni();
