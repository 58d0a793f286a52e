#pragma once
// The launch sequence of the window application, in its fixed order: the test harness, the window
// observers, the hidden start, the background agent, the updater, the quit paths.

#include <QString>
#include <functional>
#include <optional>

namespace Temsilci {

// What the sequence calls beyond this library: the agent installer, the model's readiness and the
// updater. Empty functions are left out.
struct Adimlar {
    std::function<bool()> ajanaDokunulur;             // the agent may be installed by this copy
    std::function<std::optional<QString>()> ajaniKur; // installs or repairs it; its error is dropped
    std::function<void()> hazir;                      // the model may now ask about a waiting backup
    std::function<void()> guncelleyiciyiBaslat;       // the updater's start
    std::function<void()> hakkindaGoster;             // the About window (test hook OMBREL_GOSTER)
    std::function<void()> kapat;                      // the ordinary quit, for the harness
};

// Runs the sequence once, after the windows were built.
void acilis(const Adimlar& adimlar);

} // namespace Temsilci
