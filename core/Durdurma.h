#pragma once
// The stop flag of a run of this process: set once by the first SIGTERM, SIGINT or SIGHUP, never
// cleared. The disk and server runs poll it between their steps and hand it as the stop test to the
// long steps; a request of the window process may set it the same way.

namespace Durdurma {

// True once a stop signal arrived (or durdur() was called), including a stop signal that reached
// the process and waits for the signal thread to take it.
bool durduruldu();

// Arms the stop signals for this process: they are blocked in the calling thread (and so in every
// thread it starts later) and a thread of its own waits for them; the first one sets the flag and
// logs "Stopped by user", later ones change nothing. Call once, before other threads start. Child
// programs start with the signals unblocked and at their default action, so they still stop.
void kur();

// Sets the flag as a stop signal would (logs "Stopped by user" the first time).
void durdur();

} // namespace Durdurma
