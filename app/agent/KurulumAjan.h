#pragma once
// The background agent: the job of the user's service manager that runs this executable with
// "--ajan" when a volume is mounted and on the server backup's schedule. Building its unit files,
// telling whether it is installed for this copy of the program, installing or repairing it,
// removing it, probing that it starts, and removing the registration of an older label.
//
// Without a service manager (containers, sessions without systemd) the direct mode holds: the agent
// counts as installed when its unit files are current, and a start runs "--ajan" detached in a
// session of its own; the running application then watches for the disk itself.
//
// Every operation that changes a job is guarded by ajanaDokunulur(), so that a test run on a test
// state folder never touches the installed product's agent.

#include "core/Disk.h"
#include "core/Izinler.h"
#include "platform/AjanServisi.h"

#include <QString>
#include <functional>
#include <optional>
#include <sys/types.h>
#include <vector>

namespace Kurulum {

// What the agent operations work with. The system's one uses the user's service manager and the
// running executable; tests hold doubles and waits that do not sleep.
struct AjanOrtami {
    AjanServisi& servis;
    QString calistirilabilir;                         // the running executable, absolute
    QString kaynaklar;                                // the folder of the resources, where the templates lie
    bool paketten = true;                             // the program runs from a complete install prefix
    std::function<std::optional<pid_t>()> calisanPid; // a live backup run, or none
    std::function<void()> dogrudanBaslat;             // the direct mode's start of one agent run
    Disk::Bekleyici bekle;                            // the probe's and the removal's waits
};

// The system's: systemd's user manager (in test mode OMBREL_SYSTEMCTL names the systemctl program),
// Paket's executable and resources, the backup lock, and a direct start through setsid.
AjanOrtami sistemAjanOrtami();

// Whether this process may touch the real jobs: always outside test mode (no OMBREL_DURUM in the
// environment); in test mode only with OMBREL_AJAN_DENE present and an identifier other than the
// product's (a test build, whose labels differ).
bool ajanaDokunulur();

// Set by the window application once it has finished launching; read on the main thread only.
extern bool hazir;

// The agent's unit files for this executable, or none when a template is missing.
std::optional<std::vector<AjanDosyasi>> istenenDosyalar(const AjanOrtami& o = sistemAjanOrtami());

// The installed agent runs this executable and the manager has it armed as our own job (in the
// direct mode: its unit files are current).
bool ajanKurulu(const AjanOrtami& o = sistemAjanOrtami());

// Whether the agent runs only while the window application is open (the direct mode: no service
// manager answers, so nothing else starts it when the disk is mounted).
bool ajanDogrudan(const AjanOrtami& o = sistemAjanOrtami());

// Whether a manager's description shows a job registered through ServiceManagement.
bool smdIsi(const QString& metin);

// The manager's description of the agent, or none when it does not have the job (always none in
// the direct mode).
std::optional<QString> launchdIsi(const AjanOrtami& o = sistemAjanOrtami());

// The approval state of the agent (never awaiting approval on Linux).
AjanDurumu ajanDurumu(const AjanOrtami& o = sistemAjanOrtami());

// The manager does not have the agent or cannot start its program (in the direct mode: it is not
// installed).
bool ajanBaslatilamiyor(const AjanOrtami& o = sistemAjanOrtami());

// Installs or repairs the agent. None on success or when nothing may be touched; else the text to
// show.
[[nodiscard]] std::optional<QString> ajaniKur(const AjanOrtami& o = sistemAjanOrtami());

// Removes the agent: triggers disarmed, unit files to the Trash (deleted when that fails, so that no
// file keeps the agent installed). A run going on is left to finish.
void ajaniKaldir(const AjanOrtami& o = sistemAjanOrtami());

// A job of the older label exists (its files, or the manager has it).
bool eskiKayitVar(const AjanOrtami& o = sistemAjanOrtami());

// Removes the older label's job, when there is one, and waits up to about 5 s for the manager to
// let it go.
void eskiKaydiKaldir(const AjanOrtami& o = sistemAjanOrtami());

// Probes that the agent starts: places the probe marker, starts one run and waits up to about 5 s
// for the run to consume the marker. False, with the marker deleted, when it did not.
bool ajanYokla(const AjanOrtami& o = sistemAjanOrtami());

// The agent's state as the permission check reads it.
class KurulumAjanSorgusu final : public AjanSorgusu {
public:
    explicit KurulumAjanSorgusu(const AjanOrtami& o) : ortam_(o) {}
    bool kurulu() override { return ajanKurulu(ortam_); }
    AjanDurumu durum() override { return ajanDurumu(ortam_); }

private:
    const AjanOrtami& ortam_;
};

} // namespace Kurulum
