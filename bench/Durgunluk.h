#pragma once
// The longest time the main thread's event loop went without turning, measured by a timer that
// asks to fire every millisecond: any gap between two of its turns is time the window took no
// click, no key and no redraw.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <algorithm>

class Durgunluk {
public:
    // Starts measuring on the calling thread (the main thread), from nothing.
    void baslat() {
        en_ = 0;
        saat_.start();
        son_ = 0;
        zamanlayici_.setTimerType(Qt::PreciseTimer);
        zamanlayici_.setInterval(1);
        QObject::connect(&zamanlayici_, &QTimer::timeout, &zamanlayici_, [this] { tur(); });
        zamanlayici_.start();
    }
    // Stops and gives the longest gap, milliseconds; the time up to this call counts as a gap too.
    double bitir() {
        tur();
        zamanlayici_.stop();
        QObject::disconnect(&zamanlayici_, nullptr, nullptr, nullptr);
        return en_;
    }

private:
    void tur() {
        const qint64 simdi = saat_.nsecsElapsed();
        en_ = std::max(en_, double(simdi - son_) / 1e6);
        son_ = simdi;
    }

    QTimer zamanlayici_;
    QElapsedTimer saat_;
    qint64 son_ = 0;
    double en_ = 0;
};
