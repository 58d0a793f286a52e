/*
 * Runs a dbus-daemon on a socket in the given folder and serves one object on it from a separate
 * thread. The constructor starts the daemon, sun() starts the thread and waits until registration
 * has succeeded or failed, and istemci() connects the test's side. The destructor goes backwards:
 * the serving thread first, while the bus still answers it, then the client connection, then the
 * daemon.
 */
#include "tests/support/OzelVeriYolu.h"

#include <QEventLoop>
#include <QFileInfo>

namespace {

// Qt keeps connections by name for the whole process: two names keep client and server apart, and
// both are dropped at the end so that a later bus does not get a connection to this one.
const QString istemciAdi = QStringLiteral("ombrel-ozel-istemci");
const QString sunucuAdi = QStringLiteral("ombrel-ozel-sunucu");

} // namespace

OzelVeriYolu::OzelVeriYolu(const QString& klasor) {
    adres_ = QStringLiteral("unix:path=") + klasor + QStringLiteral("/bus");
    if (!QFileInfo::exists(QStringLiteral("/usr/bin/dbus-daemon"))) {
        hata_ = QStringLiteral("dbus-daemon is not installed");
        return;
    }
    daemon_.start(QStringLiteral("/usr/bin/dbus-daemon"),
                  {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                   QStringLiteral("--address=") + adres_});
    if (!daemon_.waitForStarted(5000)) {
        hata_ = QStringLiteral("dbus-daemon did not start");
        return;
    }
    // A started process may not be listening yet, so the socket file is awaited, for 200 × 10 ms =
    // 2 s at most.
    for (int i = 0; i < 200 && !QFileInfo::exists(klasor + QStringLiteral("/bus")); ++i)
        QThread::msleep(10);
}

OzelVeriYolu::~OzelVeriYolu() {
    if (is_) {
        // Ends the serving loop, or keeps it from starting when it has not yet: a quit of the thread
        // reaches every event loop running on it.
        is_->quit();
        is_->wait();
        delete is_;
    }
    QDBusConnection::disconnectFromBus(istemciAdi);
    if (daemon_.state() != QProcess::NotRunning) {
        daemon_.terminate();
        daemon_.waitForFinished(5000);
    }
}

bool OzelVeriYolu::sun(const QString& servis, const QString& yol,
                       const std::function<std::unique_ptr<QDBusVirtualObject>()>& yap) {
    // 0 while registering, 1 when serving, 2 on failure. The thread refers to this local, so sun()
    // may not return before it is set, and the thread does not touch it afterwards.
    std::atomic<int> durum{0};
    is_ = QThread::create([this, servis, yol, yap, &durum] {
        {
            QDBusConnection b = QDBusConnection::connectToBus(adres_, sunucuAdi);
            const std::unique_ptr<QDBusVirtualObject> nesne = yap();
            const bool tamam =
                b.isConnected() && b.registerService(servis) && b.registerVirtualObject(yol, nesne.get());
            durum = tamam ? 1 : 2;
            if (tamam) QEventLoop().exec();
            // No call reaches the object once it is gone: it leaves the bus first.
            b.unregisterObject(yol);
            b.unregisterService(servis);
        }
        // Outside the block, since the connection closes only once `b`, which also refers to it,
        // is gone.
        QDBusConnection::disconnectFromBus(sunucuAdi);
    });
    is_->start();
    while (durum == 0)
        QThread::msleep(5);
    return durum == 1;
}

QDBusConnection OzelVeriYolu::istemci() const {
    // Later calls return the same connection, found by its name.
    return QDBusConnection::connectToBus(adres_, istemciAdi);
}
