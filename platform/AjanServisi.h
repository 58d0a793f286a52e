#pragma once
// The background agent as the user's service manager runs it: a job named by its label that starts
// the program with "--ajan" when its triggers fire. On Linux a systemd user service "<label>.service"
// with the triggers "<label>.path" and "<label>.timer" beside it; without a systemd user manager,
// a direct mode in which the program starts the agent itself (launchd's jobs on macOS). Only the
// plain operations live here; what to install and when stays with the caller.

#include "platform/Calistirici.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

// The manager's view of one job.
struct AjanIsi {
    QString metin;              // the manager's own description, for the details view and the log
    bool baslatilamaz = false;  // the manager has the job but cannot start its program
    bool baskaYonetici = false; // the job was registered by another facility than our unit files
                                // (ServiceManagement on macOS); never on Linux
};

// The registration state of the agent, numbered as the service manager reports it.
enum class AjanDurumu {
    kayitliDegil = 0, // not registered (also every system without an approval of its own)
    etkin = 1,        // registered and enabled
    onayBekliyor = 2, // waits for the user's approval in the system's settings
    bulunamadi = 3,   // the job's file is not found
};

class AjanServisi {
public:
    virtual ~AjanServisi() = default;

    // True when this user's service manager answers; false means the direct mode, where the window
    // process starts the agent runs itself.
    virtual bool yoneticiVar() = 0;

    // The unit files that make up the job `etiket`, absolute paths, the service first. The caller
    // writes and removes them; the service manager reads them at `yukle`.
    virtual QStringList dosyalar(const QString& etiket) = 0;

    // The manager's view of the job, or none when the manager does not have it.
    virtual std::optional<AjanIsi> goster(const QString& etiket) = 0;

    // Loads the job from its files and arms its triggers now and at every login (systemd:
    // daemon-reload, then enable --now of the triggers). Status 0 on success, otherwise the
    // manager's status and trimmed output.
    virtual Sonuc yukle(const QString& etiket) = 0;

    // Stops the job and disarms its triggers (systemd: disable --now). A job that is not loaded is
    // no failure for the caller, who ignores the outcome.
    virtual Sonuc bosalt(const QString& etiket) = 0;

    // Starts one run of the job now without waiting for it (systemd: start --no-block).
    virtual Sonuc baslat(const QString& etiket) = 0;

    // The registration state of the job; only "onayBekliyor" keeps it from running.
    virtual AjanDurumu durum(const QString& etiket) = 0;

    // Withdraws a registration that another facility made for `etiket` (ServiceManagement's on
    // macOS), after the job was unloaded. The error's text when it refused; Linux has no such
    // registration, so nothing is done there.
    virtual std::optional<QString> kaydiSil(const QString& etiket) = 0;
};

namespace AjanServisleri {

// The system's service manager (systemd's user manager through systemctl on Linux), asked
// through `calistirici`.
std::unique_ptr<AjanServisi> sistem(Calistirici& calistirici);

} // namespace AjanServisleri
