#pragma once
// The desktop's notification service, as a seam: the real one speaks org.freedesktop.Notifications
// on the session bus; tests hold a recording double.

#include <QString>
#include <memory>

class QDBusConnection;

class Bildirici {
public:
    virtual ~Bildirici() = default;
    // Posts one notification and waits at most `beklemeMs` for the service's answer. True only when
    // the service accepted it in time.
    virtual bool gonder(const QString& baslik, const QString& govde, int beklemeMs) = 0;
};

// The session bus's notification service.
std::unique_ptr<Bildirici> sistemBildiricisi();
// The notification service of `bus`.
std::unique_ptr<Bildirici> veriYoluBildiricisi(const QDBusConnection& bus);
