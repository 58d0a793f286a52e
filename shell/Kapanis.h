#pragma once
// Quitting the window application: it never hangs and leaves nothing behind that this process
// started. The programs it runs as children (Cocuklar) are stopped, and the encrypted image, when
// this process attached it read-only for browsing, is detached. A backup that the background agent
// runs is no child of this process and is never touched. Open dialogs and modal loops, which would
// block the quit, are ended first.
//
// Every quit goes through here: the Quit commands and the test harness's quit timer call sonlandir();
// SIGTERM, SIGINT and SIGHUP (read from a self-pipe on the main thread) and the end of the session
// call cik(); logind's PrepareForShutdown runs the power-off step. Main thread only, except where
// said.

#include <QString>
#include <functional>

namespace Kapanis {

// The time limits, in milliseconds.
struct Sureler {
    int cocuk = 3000;   // children get this long after SIGTERM, then SIGKILL
    int bekleme = 8000; // the deferred quit waits at most this long for its cleanup
    int istek = 10000;  // a quit request ends the process within this long
    int zorlama = 5000; // a forced exit waits at most this long for its cleanup
};
Sureler& sureler();

// The number of dialogs open over a window (the sheets).
int sayfalar();
// True while a dialog modal for the whole application runs.
bool modalVar();
// Ends the running modal dialog and every open dialog over a window.
void pencereleriBirak();

// The quit question: logs "hazirla: modal=<b> sayfa=<n>", ends the dialogs, and calls `bitti` once
// on the main thread: at once when no child runs and no read-only attachment of this process is
// open; otherwise after the children were stopped and the image detached on a worker, or after
// the deferred quit's limit ("WARNING: quitting without waiting any longer"), whichever comes first.
void hazirla(std::function<void()> bitti);

// The application's terminate: hazirla() and then the end of the event loop with status 0. A second
// call while one is under way does nothing.
void sonlandir();
// A quit request from outside (a signal, the session's end): logs "cikis istegi: ...", ends the
// dialogs, then sonlandir() on the event loop's next turn; forces the exit when the process still
// runs after Sureler::istek.
void cik();
// The forced exit: logs the reason, stops the children and closes the read-only attachment for at
// most Sureler::zorlama, then ends the process with status 0.
[[noreturn]] void zorla(const QString& neden);
// The system is about to power off: logs it and ends the dialogs, so none stands in the way of the
// quit that follows. It does not quit by itself.
void kapanisaHazirlan();

// Routes SIGTERM, SIGINT and SIGHUP through a self-pipe to cik() on the main thread, the session
// manager's end of session to cik(), and logind's PrepareForShutdown to kapanisaHazirlan().
void dinle();

// After the event loop has ended: when a cleanup worker still runs (the limit passed), the process
// ends here with `kod` so that nothing is torn down under the worker.
void bitir(int kod);

} // namespace Kapanis
