/*
 * Turns termination signals and logind's shutdown announcement into plain callbacks. The signal
 * handler only passes the signal's number to a pipe, and a socket notifier reads it back in the
 * event loop, where the callback is free to do work a handler may not. The announcement comes over
 * D-Bus to a receiver object owned by the caller's context object.
 */
#include "platform/KapanisSinyalleri.h"

#include "platform/linux/UyandirmaBorusu.h"

#include <QDBusConnection>
#include <QObject>
#include <QSocketNotifier>
#include <csignal>

namespace KapanisSinyalleri {

namespace {

// The pipe lives as long as the process: a signal handler may write to it at any moment.
UyandirmaBorusu* sinyalBorusu = nullptr;

void sinyalGeldi(int no) {
    sinyalBorusu->uyandir(static_cast<unsigned char>(no));
}

// Receives logind's announcement (a bus signal reaches only a slot) on its parent's thread.
class KapanisAlici : public QObject {
    Q_OBJECT
public:
    KapanisAlici(QObject* ust, std::function<void()> kapanacak)
        : QObject(ust), kapanacak_(std::move(kapanacak)) {}
public slots:
    void kapanacak(bool basliyor) {
        // logind sends true before the shutdown and false after it, so only the first is passed
        // on.
        if (basliyor && kapanacak_) kapanacak_();
    }

private:
    std::function<void()> kapanacak_;
};

} // namespace

void sinyalleriDinle(QObject* baglam, std::function<void(const QString& ad)> geldi) {
    // The first successful call wins: a later one returns here and its callback is dropped.
    if (sinyalBorusu) return;
    auto* boru = new UyandirmaBorusu(true);
    if (!boru->hazir()) {
        delete boru;
        return;
    }
    // Must be set before sigaction below, since the handler uses the pointer without a check and a
    // signal may come at once.
    sinyalBorusu = boru;
    auto* okuyucu = new QSocketNotifier(boru->okumaUcu(), QSocketNotifier::Read, baglam);
    QObject::connect(okuyucu, &QSocketNotifier::activated, baglam, [boru, geldi = std::move(geldi)] {
        const int no = boru->bosalt();
        if (no < 0) return;
        geldi(QLatin1String(no == SIGTERM ? "SIGTERM" : no == SIGINT ? "SIGINT" : "SIGHUP"));
    });
    struct sigaction sa = {};
    sa.sa_handler = sinyalGeldi;
    sigemptyset(&sa.sa_mask);
    // System calls that a signal interrupts are resumed where the kernel allows it, instead of
    // failing with EINTR.
    sa.sa_flags = SA_RESTART;
    for (int no : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(no, &sa, nullptr);
}

void kapanisiDinle(QObject* baglam, std::function<void()> kapanacak) {
    kapanisiDinle(baglam, std::move(kapanacak), QDBusConnection::systemBus());
}

void kapanisiDinle(QObject* baglam, std::function<void()> kapanacak, const QDBusConnection& sistem) {
    auto* alici = new KapanisAlici(baglam, std::move(kapanacak));
    QDBusConnection(sistem).connect(QStringLiteral("org.freedesktop.login1"),
                                    QStringLiteral("/org/freedesktop/login1"),
                                    QStringLiteral("org.freedesktop.login1.Manager"),
                                    QStringLiteral("PrepareForShutdown"), alici, SLOT(kapanacak(bool)));
}

} // namespace KapanisSinyalleri

#include "KapanisSinyalleri.moc"
