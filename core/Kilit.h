#pragma once
// The lock shared by the disk and the server backup runs: the folder "kilit" in the state folder,
// holding the owner's process id in "pid". Only one run at a time holds it.

#include <QString>
#include <optional>
#include <sys/types.h>

namespace Kilit {

// The process id written in "kilit/pid" when that process is alive and is the one that wrote it
// (a process started after the lock was written is a recycled id, not the owner); else none.
std::optional<pid_t> sahibi();

// Takes the lock for this process. The folder is prepared with its "pid" beside it and moved into
// place in one step, so no other run ever sees the lock without its owner. A lock whose owner is
// gone is set aside and taken over once nothing the owner left running (its process group and
// session) runs any more: those processes are ended first, which may take some seconds. False when
// a live run holds it (or won a race for it), or when what its ended owner left would not end.
[[nodiscard]] bool al();

// Releases the lock when this process holds it.
void birak();

} // namespace Kilit
