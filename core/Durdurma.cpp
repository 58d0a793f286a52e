#include "core/Durdurma.h"

#include "core/Gunluk.h"

#include <QCoreApplication>
#include <atomic>
#include <csignal>
#include <pthread.h>
#include <thread>

namespace Durdurma {

namespace {

std::atomic<bool> bayrak{false};

sigset_t durdurmaSinyalleri() {
    sigset_t s;
    sigemptyset(&s);
    sigaddset(&s, SIGTERM);
    sigaddset(&s, SIGINT);
    sigaddset(&s, SIGHUP);
    return s;
}

} // namespace

bool durduruldu() {
    return bayrak.load();
}

void durdur() {
    bool beklenen = false;
    if (bayrak.compare_exchange_strong(beklenen, true))
        Gunluk::yaz(QCoreApplication::translate("Yedekleme", "Stopped by user"));
}

void kur() {
    static std::atomic<bool> kuruldu{false};
    if (kuruldu.exchange(true)) return;
    sigset_t s = durdurmaSinyalleri();
    pthread_sigmask(SIG_BLOCK, &s, nullptr);
    std::thread([s] {
        for (;;) {
            int no = 0;
            if (sigwait(&s, &no) == 0) durdur();
        }
    }).detach();
}

} // namespace Durdurma
