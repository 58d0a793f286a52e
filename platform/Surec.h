#pragma once
// Starting, signalling and reaping child processes with a clean inheritance: every signal at its
// default disposition, an empty signal mask, and no descriptor but the three standard ones.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <sys/types.h>
#include <variant>
#include <vector>

struct SurecIstegi {
    QString program;         // absolute path; no search in PATH
    QStringList argumanlar;  // passed one by one, never through a shell, as YolKodu::bayt gives them
    int girdi = -1;          // descriptor that becomes the child's standard input; -1 inherits ours
    int cikti = -1;          // ... standard output
    int hata = -1;           // ... error output
    bool yeniOturum = false; // setsid(): leaves our session and process group (daemons such as gocryptfs)
    bool yeniGrup = false;   // a process group of its own, so that the whole group can be signalled
    // The signal the child gets when the thread that started it ends, this process's death (even
    // SIGKILL) included, so that it never runs on without us; 0 lets it outlive us (a window, a
    // daemon). A child whose starter is already gone when it would begin ends before it runs.
    int olumSinyali = 0;
    // "NAME=value" entries; none inherits our environment. OMBREL_TEST_PAROLA (the image password of
    // the test harness) is dropped from either, so no child ever sees it.
    std::optional<QStringList> ortam;
    QString klasor; // working folder; empty inherits ours
    // Further descriptors the child gets as 3, 4, ... in this order (all others are closed).
    QList<int> ekler;
};

namespace Surec {

// A pipe for a child's input or output: `uclar` gets its read end, then its write end, both
// close-on-exec (a child gets an end only through SurecIstegi) and, with `blokesiz`, both
// non-blocking. False, with errno telling why, when it cannot be made.
bool boru(int uclar[2], bool blokesiz = false);

// Launches the child. Gives its process id, or the description of the launch error.
std::variant<pid_t, QString> baslat(const SurecIstegi& istek);

// Blocks until the child has ended without reaping it, so that its id cannot be recycled meanwhile.
void bitisiBekle(pid_t pid);

// Reaps an ended child. Gives its exit status, or 128 + the signal number when a signal ended it.
int topla(pid_t pid);

// Sends a signal to one process, or to a process group when `grup` is true. False when it failed.
bool sinyal(pid_t pid, int sinyalNo, bool grup = false);

// Sends a signal to the process `pid` (or, with `grup`, to the process group it leads) only when
// `dogrula` confirms that it is the process meant. The process is pinned before `dogrula` runs, so
// an id that is recycled meanwhile is never signalled: a replacement fails the check, and a process
// that ends after the check makes the send fail. False when the check or the sending failed.
bool dogrulayipSinyal(pid_t pid, int sinyalNo, bool grup, const std::function<bool()>& dogrula);

// True when a process with this id exists (also a process of another user).
bool var(pid_t pid);

// The process id of this process.
pid_t kendi();

// When the process started, in milliseconds since 1970 (to within the kernel's clock tick), or
// none when it does not exist. Tells a recycled process id from the process that wrote it.
std::optional<qint64> baslamaZamani(pid_t pid);

// Makes this process the reaper of its orphaned descendants (true), or gives that role back (false),
// so that members of a child's process group whose parent ended become our children and can be
// reaped by grubuTopla. Gives the setting it had before; false when the system cannot do it.
bool yetimSahibi(bool acik);

// Reaps, without blocking, every ended child of ours in the process group `grup`. Call it only after
// the group's leader was reaped by its own waiter, which it would otherwise take away.
void grubuTopla(pid_t grup);

// True while the process group `grup` has a member (a member not yet reaped counts).
bool grupVar(pid_t grup);

// What is left of the process `sahip` after it ended: the live members (zombies left out) of the
// process group and of the session that it led, this process never among them. Empty while a
// process `sahip` exists, whose group and session are then its own.
std::vector<pid_t> kalanlar(pid_t sahip);

// The processes whose command line `uyar` accepts: its arguments, the program first, without the
// empty piece after the last NUL (a kernel thread's is empty). A process whose line cannot be read
// (gone meanwhile) is passed over.
std::vector<pid_t> komutSatiriyla(const std::function<bool(const QList<QByteArray>& argv)>& uyar);

// The live processes (zombies left out) whose parent is one of `ebeveynler`.
std::vector<pid_t> cocuklari(const std::vector<pid_t>& ebeveynler);

// True when the process is stopped (paused by SIGSTOP or a terminal stop: state "T" or "t"); false
// while it runs or sleeps, and when it does not exist. Reads one small kernel file; starts nothing.
bool durdurulmus(pid_t pid);

// The process group of a process, or none when it does not exist.
std::optional<pid_t> grubu(pid_t pid);

// The process group of this process.
pid_t kendiGrubu();

} // namespace Surec
