/*
 * Keeps a list of timed calls and runs them on the thread that calls `ilerle`. The mutex guards
 * the time and the list, while the calls themselves run without it.
 */
#include "tests/support/ElleSaat.h"

#include <algorithm>

double ElleSaat::simdi() {
    std::lock_guard<std::mutex> k(kilit_);
    return simdi_;
}

void ElleSaat::ayarla(double simdi) {
    std::lock_guard<std::mutex> k(kilit_);
    simdi_ = simdi;
}

void ElleSaat::sonra(double saniye, QObject* baglam, std::function<void()> is) {
    std::lock_guard<std::mutex> k(kilit_);
    // A negative delay means now; `sira_` keeps calls with equal times in the order they were
    // asked for.
    cagrilar_.push_back({simdi_ + std::max(0.0, saniye), baglam, std::move(is), sira_++});
}

void ElleSaat::bekle(double) {
    ++beklemeler;
    if (beklerken) beklerken();
}

void ElleSaat::ilerle(double saniye) {
    const double hedef = simdi() + saniye;
    // The earliest call is looked up afresh each round: from 100, `ilerle(10)` runs a call due at
    // 103, and if that one asks for another 5 later, it runs too, at 108.
    for (;;) {
        Cagri c;
        {
            std::lock_guard<std::mutex> k(kilit_);
            auto ilk =
                std::min_element(cagrilar_.begin(), cagrilar_.end(), [](const Cagri& x, const Cagri& y) {
                    return x.zaman != y.zaman ? x.zaman < y.zaman : x.sira < y.sira;
                });
            if (ilk == cagrilar_.end() || ilk->zaman > hedef) break;
            c = std::move(*ilk);
            cagrilar_.erase(ilk);
            simdi_ = std::max(simdi_, c.zaman);
        }
        // Run after the lock is released, since the call may use `simdi` or `sonra`, which take it
        // again. A call whose object is gone is dropped.
        if (c.baglam) c.is();
    }
    ayarla(std::max(simdi(), hedef));
}
