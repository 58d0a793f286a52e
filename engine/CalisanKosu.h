#pragma once
// Which process runs a backup now: the one that holds the run's lock (core/Kilit.h), which disk and
// server runs share.

#include <optional>
#include <sys/types.h>

namespace Yedekleme {

// The process id of a live disk or server run holding the lock, or none.
std::optional<pid_t> calisanPid();

} // namespace Yedekleme
