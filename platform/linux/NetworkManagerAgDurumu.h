#pragma once
// The metered test through NetworkManager: its `Metered` property read over D-Bus. Without
// NetworkManager (no bus, no service, no answer in time) the connection counts as not metered.

#include "platform/AgDurumu.h"

#include <QDBusConnection>

class NetworkManagerAgDurumu final : public AgDurumu {
public:
    // `baglanti` is the bus that carries NetworkManager (the system bus); `sureMs` bounds the call.
    explicit NetworkManagerAgDurumu(QDBusConnection baglanti = QDBusConnection::systemBus(),
                                    int sureMs = 2000);
    bool olculu() override;

private:
    QDBusConnection baglanti_;
    int sureMs_;
};
