#pragma once
// A clock that moves only when the test says: the calls it was asked to make later run when the
// test steps past their time, in time order, and background waits return at once (counted).

#include "app/model/Saat.h"

#include <QPointer>
#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

class ElleSaat final : public Saat {
public:
    explicit ElleSaat(double simdi = 1.8e9) : simdi_(simdi) {}

    double simdi() override;
    void sonra(double saniye, QObject* baglam, std::function<void()> is) override;
    void bekle(double saniye) override;

    // Moves the time on by `saniye`, running every call that falls due on the way (calls those
    // calls schedule included), each at its own time. Main thread.
    void ilerle(double saniye);
    // Sets the time without running anything.
    void ayarla(double simdi);
    // The calls waiting to run.
    int bekleyenCagri() const { return int(cagrilar_.size()); }

    std::atomic<int> beklemeler{0};  // waits of background work
    std::function<void()> beklerken; // called by every wait, on the waiting thread

private:
    struct Cagri {
        double zaman;
        QPointer<QObject> baglam;
        std::function<void()> is;
        quint64 sira;
    };
    mutable std::mutex kilit_;
    double simdi_;
    std::vector<Cagri> cagrilar_;
    quint64 sira_ = 0;
};
