#pragma once
// The test harness's stress run of the restore browser: in test mode with OMBREL_STRES (a pause in
// milliseconds) it walks the browser's selection through the first levels of a dated copy and, every
// seventh step, resizes the first visible titled window through a fixed list of widths, each step
// written to the layout log. It also watches the main thread: every step logs the longest gap
// between two ticks of a 5 ms timer since the step before.

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace DenemeStresi {

// Sets the browser's selection (none clears it).
using Secici = std::function<void(const std::optional<QString>&)>;

// Starts the stress run over the copy `kopya`, its runner a child of `sahip`: deleting the runner
// (or `sahip`) cancels it. Returns none, and starts nothing, outside test mode, without a pause in
// OMBREL_STRES or for an empty copy name. The copy's levels are listed on a worker thread; every
// step runs on the main thread.
QObject* stres(const QString& kopya, Secici sec, QObject* sahip);

} // namespace DenemeStresi
