#pragma once
// The three things only the user can grant: full disk access, the approval of the background agent
// and notifications. Measured afresh on every call; nothing is cached or written.

#include "platform/AjanServisi.h"
#include "platform/BildirimIzni.h"
#include "platform/Masaustu.h"

#include <QString>
#include <functional>
#include <optional>

// The answers of one measurement, compared field by field.
struct IzinDurumu {
    bool tamDisk = false;  // full disk access
    bool bildirim = false; // notifications allowed
    bool arkaPlan = false; // background agent installed for this executable and approved
    // A notification service is there to allow; without one the messages show in the window, and
    // notifications are not waited for.
    bool bildirimServisi = true;

    // Everything the application waits for is on.
    bool hepsi() const { return tamDisk && (bildirim || !bildirimServisi) && arkaPlan; }
    bool operator==(const IzinDurumu&) const = default;
};

// What the agent installer knows about the agent.
class AjanSorgusu {
public:
    virtual ~AjanSorgusu() = default;
    // True when the agent is installed for this executable.
    virtual bool kurulu() = 0;
    virtual AjanDurumu durum() = 0;
};

// A full-disk-access probe: a file that the system guards, and a folder to list when the file is
// missing. Linux guards no such file, so the default (none) grants access.
struct TamDiskYoklamasi {
    QString dosya;
    QString klasor;
};

namespace Izinler {

// Test mode for permissions: OMBREL_DURUM present (any value) and OMBREL_IZIN_DENE absent. Every
// check then answers true without looking.
bool denemede();

// Full disk access. With a probe: opening the file read-only grants; EPERM or EACCES denies; any
// other failure asks whether the folder can be listed. Without one (the default, and OMBREL_TCC_YOL
// in test mode names a file), access is granted.
bool tamDiskErisimi(const std::optional<TamDiskYoklamasi>& yoklama = std::nullopt);

// The background agent is installed and not waiting for the user's approval, as the agent's
// installer (Kurulum::KurulumAjanSorgusu) tells.
bool arkaPlan(AjanSorgusu& ajan);

// Calls `sonuc` with whether notifications are allowed, on the calling thread before returning.
void bildirimDurumu(const std::function<void(bool)>& sonuc, BildirimIzni& izin = sistemBildirimIzni());

// Whether a notification service is there to allow notifications at all; test mode answers true.
bool bildirimServisi(BildirimIzni& izin = sistemBildirimIzni());

// Asks for notification permission and calls `sonuc` with the answer, on the calling thread. The
// desktop asks nothing, so the answer is whether notifications are allowed; test mode measures too.
void bildirimIste(const std::function<void(bool)>& sonuc, BildirimIzni& izin = sistemBildirimIzni());

// Opens a settings address (a URL with a scheme, or an absolute path) with the desktop. Anything
// else opens nothing. The open's result is ignored.
using Acici = std::function<void(const QString&)>;
void ayarlariAc(const QString& adres, const Acici& ac = Masaustu::ac);

// The panes. Linux has no full-disk-access list and no common address for one program's
// notification settings: those two open nothing. The background agent's place is the user's
// autostart folder ($XDG_CONFIG_HOME/autostart, or its parent while it does not exist).
void tamDiskAyari(const Acici& ac = Masaustu::ac);
void bildirimAyari(const Acici& ac = Masaustu::ac);
void arkaPlanAyari(const Acici& ac = Masaustu::ac);

} // namespace Izinler
