#pragma once
// The user's before-backup command: run once per backup run in a process group of its own, under a
// time limit, with its output kept in the work folder and a warning text handed back when it went
// wrong. Nothing it does ever stops the backup.

#include "core/Ayarlar.h"

#include <QString>
#include <functional>
#include <optional>

namespace OnceKomut {

// The time limit in seconds: 600; in test mode OMBREL_ONCE_SN when it parses as a number.
double zamanAsimi();

// The command's combined output: "is/once-komut.log" in the state folder.
QString cikti();

// The clock and the waits of one call, replaceable by tests. All in seconds.
struct Zamanlama {
    std::function<double()> saat; // monotonic seconds; empty: the steady clock
    double yoklama = 0.2;         // between two looks at the running command
    double bekleme = 0.1;         // one step of the grace time after SIGTERM
    int beklemeSayisi = 50;       // steps of the grace time before SIGKILL
};

// Runs `ayarlar.onceKomut` (absent or empty: nothing) with OMBREL_YEDEK = `yedek`. Blocks until the
// command's whole process group has ended or was ended; an overrun or a true `dur` (empty: never)
// ends the group with SIGTERM, then SIGKILL after the grace time, and so does a command that exits
// while members of its group still run. Gives the user's warning, or none for no command, success
// or a stop. Never throws.
[[nodiscard]] std::optional<QString> calistir(const Ayarlar& ayarlar, const QString& yedek,
                                              const std::function<bool()>& dur = {},
                                              const Zamanlama& zaman = {});

// The environment the command gets: ours without passwords, askpass helpers and restic's variables,
// plus OMBREL_YEDEK and OMBREL_SURUM. "NAME=value" entries.
QStringList ortam(const QString& yedek);

} // namespace OnceKomut
