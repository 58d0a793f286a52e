/*
 * Ends the process in stages, from an orderly quit to a forced one. Dialogs are ended first on the
 * main thread, then a detached worker stops the children and closes the image while the event loop
 * keeps turning. The worker's queued answer or a timer lets the quit go on, whichever is first.
 * `calisanTemizlik` tells bitir() whether a worker is still busy once the loop has ended, and
 * zorla() is the last resort that bypasses the loop.
 */
#include "shell/Kapanis.h"

#include "core/Deneme.h"
#include "core/DiskImaj.h"
#include "core/Gunluk.h"
#include "platform/KapanisSinyalleri.h"
#include "platform/Karsiliklar.h"
#include "core/Komut.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QPointer>
#include <QSessionManager>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace Kapanis {

namespace {

std::atomic<int> calisanTemizlik{0}; // cleanup workers that have not finished
// Never reset: once a quit has begun, later calls to sonlandir() return at once.
bool sonlaniyor = false;

bool imajKapanmali() {
    // The flag is read first, so the image's state is queried only when it is set.
    return Disk::saltAcildi.load() && Disk::imajDurumu() == Disk::Baglanti::okuma;
}

// Stops the children and closes the read-only attachment; on any thread.
void temizle(bool imaj, int cocukMs) {
    // Listed before the stop, so the wait below covers the children that were running at that
    // moment.
    const auto cocuklar = Cocuklar::calisanlar();
    // The limit is in milliseconds and durdur() takes seconds: 3000 becomes 3.0.
    Cocuklar::durdur(cocukMs / 1000.0);
    // A killed child is gone a moment after its SIGKILL: waited for, so none outlives the quit.
    for (const auto& c : cocuklar)
        c->bekle(1000);
    // A failure here is only logged; the quit goes on.
    if (imaj) {
        if (auto hata = Disk::saltKapat())
            Gunluk::yaz(QStringLiteral("WARNING: quitting: the backup image could not be closed: ") + *hata);
    }
}

QList<QDialog*> acikDiyaloglar() {
    QList<QDialog*> l;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) l << d;
    return l;
}

} // namespace

Sureler& sureler() {
    static Sureler s;
    return s;
}

int sayfalar() {
    int n = 0;
    for (QDialog* d : acikDiyaloglar())
        if (d->parentWidget() && d->windowModality() != Qt::ApplicationModal) ++n;
    return n;
}

bool modalVar() {
    // A dialog over one window (a sheet) is counted by sayfalar(), not here.
    const QWidget* w = QApplication::activeModalWidget();
    return w && w->windowModality() == Qt::ApplicationModal;
}

void pencereleriBirak() {
    // Ending a dialog can open another (a question after an alert): a bounded number of passes.
    for (int tur = 0; tur < 16; ++tur) {
        // Collected anew on each pass, as rejecting one dialog may have opened another.
        const QList<QDialog*> acik = acikDiyaloglar();
        QWidget* modal = QApplication::activeModalWidget();
        if (acik.isEmpty() && !modal) return;
        // A modal widget that is no QDialog has no reject(), so it is closed instead.
        if (modal && !qobject_cast<QDialog*>(modal)) modal->close();
        for (QDialog* d : acik)
            d->reject();
    }
}

void hazirla(std::function<void()> bitti) {
    Deneme::yaz(QStringLiteral("hazirla: modal=") + Deneme::dogru(modalVar()) + QStringLiteral(" sayfa=") +
                QString::number(sayfalar()));
    pencereleriBirak();
    const bool imaj = imajKapanmali();
    // With nothing to clean up the answer comes synchronously, before hazirla() returns.
    if (!imaj && Cocuklar::calisanlar().empty()) {
        bitti();
        return;
    }
    // The answer is given once, by whichever comes first: the cleanup's end or the time limit.
    auto verildi = std::make_shared<bool>(false);
    // Both callers run `son` on the main thread and share `verildi` through the pointer, so a
    // plain bool is enough.
    auto son = [verildi, bitti = std::move(bitti)] {
        if (*verildi) return;
        *verildi = true;
        bitti();
    };
    // Counted before the thread starts, so bitir() cannot read zero while the worker is still
    // about to run.
    ++calisanTemizlik;
    QPointer<QCoreApplication> uygulama = QCoreApplication::instance();
    const int cocukMs = sureler().cocuk;
    std::thread([imaj, cocukMs, son, uygulama] {
        temizle(imaj, cocukMs);
        // Lowered before the answer is posted: when that answer ends the event loop, bitir() finds
        // this worker already finished.
        --calisanTemizlik;
        if (uygulama) QMetaObject::invokeMethod(uygulama, son, Qt::QueuedConnection);
    }).detach();
    QTimer::singleShot(sureler().bekleme, QCoreApplication::instance(), [verildi, son] {
        // Tested here as well as in `son`, or the warning would be logged after every timely
        // cleanup.
        if (*verildi) return;
        Gunluk::yaz(QStringLiteral("WARNING: quitting without waiting any longer"));
        son();
    });
}

void sonlandir() {
    if (sonlaniyor) return;
    sonlaniyor = true;
    hazirla([] { QCoreApplication::exit(0); });
}

void cik() {
    Deneme::yaz(QStringLiteral("cikis istegi: modal=") + Deneme::dogru(modalVar()) +
                QStringLiteral(" sayfa=") + QString::number(sayfalar()));
    pencereleriBirak();
    // On the event loop's next turn: outside the modal loops just ended.
    QTimer::singleShot(0, QCoreApplication::instance(), [] { sonlandir(); });
    // With the default limits this fires at 10 s, after the 8 s at which hazirla() stops waiting,
    // so the ordinary quit gets its chance first.
    QTimer::singleShot(sureler().istek, QCoreApplication::instance(), [] {
        zorla(QStringLiteral("the app did not quit within %1 s").arg(sureler().istek / 1000));
    });
}

void zorla(const QString& neden) {
    Gunluk::yaz(QStringLiteral("WARNING: quitting: ") + neden +
                QStringLiteral("; closing its work and exiting"));
    Deneme::yaz(QStringLiteral("zorla: ") + neden);
    // Shared ownership, because the detached worker may still use these after the wait below has
    // timed out.
    auto kilit = std::make_shared<std::mutex>();
    auto kosul = std::make_shared<std::condition_variable>();
    auto bitti = std::make_shared<bool>(false);
    const int cocukMs = sureler().cocuk;
    std::thread([kilit, kosul, bitti, cocukMs] {
        temizle(true, cocukMs);
        std::lock_guard l(*kilit);
        *bitti = true;
        kosul->notify_all();
    }).detach();
    {
        std::unique_lock l(*kilit);
        // The predicate covers a worker that finished before the wait began, and spurious wakeups.
        kosul->wait_for(l, std::chrono::milliseconds(sureler().zorlama), [&] { return *bitti; });
    }
    // _exit() runs no destructors and flushes no stdio buffers, so they are flushed by hand.
    std::fflush(nullptr);
    ::_exit(0);
}

void kapanisaHazirlan() {
    Gunluk::yaz(Karsiliklar::metin(QStringLiteral("NOTE: Mac is restarting or shutting down")));
    pencereleriBirak();
}

void dinle() {
    static QObject* dinleyici = nullptr;
    // A second call must not connect the handlers twice.
    if (dinleyici) return;
    dinleyici = new QObject(QCoreApplication::instance());
    KapanisSinyalleri::sinyalleriDinle(dinleyici, [](const QString& ad) {
        Gunluk::yaz(QStringLiteral("NOTE: quit request (%1)").arg(ad));
        cik();
    });
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QObject::connect(gui, &QGuiApplication::commitDataRequest, dinleyici, [](QSessionManager& oturum) {
            // Asks the session manager not to start the application again with the next session.
            oturum.setRestartHint(QSessionManager::RestartNever);
            Gunluk::yaz(QStringLiteral("NOTE: quit request (session end)"));
            cik();
        });
    }
    KapanisSinyalleri::kapanisiDinle(dinleyici, [] { kapanisaHazirlan(); });
}

void bitir(int kod) {
    // No worker left: the caller carries on with its ordinary teardown.
    if (calisanTemizlik.load() == 0) return;
    std::fflush(nullptr);
    ::_exit(kod);
}

} // namespace Kapanis
