/*
 * Asks the run lock for its holder; keeps no state.
 */
#include "engine/CalisanKosu.h"

#include "core/Kilit.h"

namespace Yedekleme {

std::optional<pid_t> calisanPid() {
    return Kilit::sahibi();
}

} // namespace Yedekleme
