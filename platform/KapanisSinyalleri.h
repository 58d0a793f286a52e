#pragma once
// The requests to quit that come from outside the application: the termination signals and the
// system's announcement that it is about to power off or restart.

#include <QString>
#include <functional>

class QDBusConnection;
class QObject;

namespace KapanisSinyalleri {

// Routes SIGTERM, SIGINT and SIGHUP, through a self-pipe, to `geldi` on the thread of `baglam`,
// with the signal's name ("SIGTERM"); signals that come together are told once, by the last. For the
// life of the process, once per process (a later call does nothing); when the pipe cannot be made
// the signals keep their default action.
void sinyalleriDinle(QObject* baglam, std::function<void(const QString& ad)> geldi);

// Calls `kapanacak` on the thread of `baglam`, for as long as it lives, each time the system
// announces that it is about to power off or restart (logind's PrepareForShutdown(true) on the
// system bus). Nothing happens where there is no system bus.
void kapanisiDinle(QObject* baglam, std::function<void()> kapanacak);
// The same on the bus `sistem`.
void kapanisiDinle(QObject* baglam, std::function<void()> kapanacak, const QDBusConnection& sistem);

} // namespace KapanisSinyalleri
