#pragma once
// The background agent as the user's service manager runs it: a job named by its label that starts
// the program with "--ajan" when its triggers fire. On Linux a systemd user service "<label>.service"
// with the triggers "<label>.path" and "<label>.timer" beside it; without a systemd user manager,
// a direct mode in which the program starts the agent itself (launchd's jobs on macOS). Only the
// plain operations live here; what to install and when stays with the caller.

#include "platform/Calistirici.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

// The manager's view of one job.
struct AjanIsi {
    QString metin;              // the manager's own description, for the details view and the log
    bool baslatilamaz = false;  // the manager has the job but cannot start its program
    bool baskaYonetici = false; // the job was registered by another facility than our unit files
                                // (ServiceManagement on macOS); never on Linux
};

// One file of a job as it should stand: absolute path and whole content.
struct AjanDosyasi {
    QString yol;
    QByteArray icerik;
    bool operator==(const AjanDosyasi&) const = default;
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

    // The files of the job `etiket` that runs `calistirilabilir` with "--ajan", built from the
    // templates "ajan-sablonu.<kind>" (one per file of `dosyalar`) in `sablonKlasoru`, in the order of
    // `dosyalar`. None when a template is missing or unreadable.
    virtual std::optional<std::vector<AjanDosyasi>>
    istenen(const QString& etiket, const QString& calistirilabilir, const QString& sablonKlasoru) = 0;

    // Why the manager could not start a program at `calistirilabilir`, or none when it can (systemd
    // refuses quotes, backslashes and control characters in a program's path).
    [[nodiscard]] virtual std::optional<QString> yolHatasi(const QString& calistirilabilir) = 0;

    // True when every file exists and holds the same settings as the wanted one (compared setting by
    // setting, so that comments, blank lines and the order do not count; an edited value does).
    virtual bool guncel(const std::vector<AjanDosyasi>& istenen) = 0;

    // The program that the job's installed service file starts, or none when the file is missing,
    // unreadable or names none.
    virtual std::optional<QString> program(const QString& etiket) = 0;

    // The manager's view of the job, or none when the manager does not have it loaded with its
    // triggers armed.
    virtual std::optional<AjanIsi> goster(const QString& etiket) = 0;

    // Loads the job from its files and arms its triggers now and at every login (systemd:
    // daemon-reload, then enable --now of the triggers). Status 0 on success, otherwise the
    // manager's status and trimmed output.
    virtual Sonuc yukle(const QString& etiket) = 0;

    // Disarms the job's triggers now and for later logins (systemd: disable --now of the triggers).
    // A run already going on is left to finish: it may be a backup. A job that is not loaded is no
    // failure for the caller, who ignores the outcome.
    virtual Sonuc bosalt(const QString& etiket) = 0;

    // Has the manager read the unit files again, after some were removed (systemd: daemon-reload).
    virtual Sonuc yenidenOku() = 0;

    // Starts one run of the job now without waiting for it (systemd: start --no-block).
    virtual Sonuc baslat(const QString& etiket) = 0;

    // The registration state of the job; only "onayBekliyor" keeps it from running.
    virtual AjanDurumu durum(const QString& etiket) = 0;

    // Withdraws a registration that another facility made for `etiket` (ServiceManagement's on
    // macOS), after the job was unloaded. The error's text when it refused; Linux has no such
    // registration, so nothing is done there.
    [[nodiscard]] virtual std::optional<QString> kaydiSil(const QString& etiket) = 0;
};

namespace AjanServisleri {

// The system's service manager (systemd's user manager through the program `systemctl`, an absolute
// path, on Linux), asked through `calistirici`.
std::unique_ptr<AjanServisi> sistem(Calistirici& calistirici,
                                    const QString& systemctl = QStringLiteral("/usr/bin/systemctl"));

} // namespace AjanServisleri
