/*
 * Implements the clock on Qt's wall time, its single-shot timer and a thread sleep, behind one
 * shared object.
 */
#include "app/model/Saat.h"

#include <QDateTime>
#include <QTimer>
#include <chrono>
#include <cmath>
#include <thread>

namespace {

class SistemSaati final : public Saat {
public:
    double simdi() override { return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0; }

    void sonra(double saniye, QObject* baglam, std::function<void()> is) override {
        // Negative delays become zero, and fractions round to whole milliseconds: 0.3 s gives 300.
        QTimer::singleShot(std::chrono::milliseconds(std::llround(std::max(0.0, saniye) * 1000)), baglam,
                           std::move(is));
    }

    void bekle(double saniye) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::llround(std::max(0.0, saniye) * 1000)));
    }
};

} // namespace

// Built on the first call, which C++ makes thread-safe.
Saat& sistemSaati() {
    static SistemSaati saat;
    return saat;
}
