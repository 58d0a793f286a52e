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

constexpr int durdurmaNumaralari[] = {SIGTERM, SIGINT, SIGHUP};

sigset_t durdurmaSinyalleri() {
    sigset_t s;
    sigemptyset(&s);
    for (int no : durdurmaNumaralari)
        sigaddset(&s, no);
    return s;
}

} // namespace

bool durduruldu() {
    if (bayrak.load()) return true;
    // A stop signal sent to the whole group reaches this process and its children at once. The
    // signal thread may not have taken it yet when a child's end (killed by that same signal) is
    // seen here; the signal still waiting in the process is the stop already.
    sigset_t bekleyen;
    if (sigpending(&bekleyen) != 0) return false;
    for (int no : durdurmaNumaralari)
        if (sigismember(&bekleyen, no)) return true;
    return false;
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
