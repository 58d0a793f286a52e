#pragma once
// The clock of the window process as a seam: the time now, a call later on an object's thread, and
// a wait of background work. Tests hold it, so no test sleeps and every schedule can be stepped.

#include <QObject>
#include <functional>

class Saat {
public:
    virtual ~Saat() = default;

    // Now, in seconds since 1970 UTC with the fraction. Callable from any thread.
    virtual double simdi() = 0;

    // Runs `is` once on the thread of `baglam` about `saniye` seconds from now; never once `baglam`
    // is gone. Called on that thread.
    virtual void sonra(double saniye, QObject* baglam, std::function<void()> is) = 0;

    // Blocks the calling thread for `saniye` seconds. For background work only, never the main thread.
    virtual void bekle(double saniye) = 0;
};

// The system's clock: the wall clock, single-shot timers and a sleep of the thread.
Saat& sistemSaati();
