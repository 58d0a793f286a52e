#pragma once
// The backup-state snapshot: what the window process knows about the local disk backup at one moment,
// read from the state folder, the lock and the disk. The poller reads one on its queue every tick
// and publishes it as Model::a only when it differs from the one before.

#include "core/Ayarlar.h"
#include "core/Disk.h"
#include "engine/Asama.h"
#include "engine/Ozet.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <sys/types.h>

class Birimler;

struct Anlik {
    bool diskBagli = false;                           // the backup volume (settings' diskUUID) is mounted
    bool imajVar = false;                             // the image (settings' imajAdi) is at its root
    Disk::Baglanti imaj = Disk::Baglanti::yok;        // the attachment at the state folder's "imaj"
    QString diskAdi;                                  // the volume's display name; empty while away
    QString sonYedek;                                 // "son-yedek.txt", trimmed
    Yedekleme::Asama asama = Yedekleme::Asama::bosta; // idle unless a live engine's stage file says
    std::optional<Yedekleme::KosuSonucu> sonuc;       // how the last run ended; only while idle
    double asamaZamani = 0;                           // when the stage began, seconds since 1970
    pid_t pid = 0;                                    // the live engine holding the lock
    bool calisiyor = false;                           // an engine holds the lock and is alive
    bool duraklatildi = false;                        // that engine is stopped (paused)
    double toplamBayt = 0;                            // bytes to copy, only while copying
    double bitenBayt = 0;                             // bytes copied, 0 <= bitenBayt <= toplamBayt
    double hiz = 0;                                   // bytes per second, set by the poller
    bool klasorGecisi = false;                        // the copy's folder pass runs, its bytes all in
    QStringList gunluk;                               // last 500 non-empty lines of the log
    QStringList hatalar;                              // last 500 non-empty lines of "son-hatalar.txt"
    std::optional<double> erteleme;                   // when the waiting postponed backup was postponed

    // A postponed backup is waiting.
    bool bekleyen() const { return erteleme.has_value(); }

    // Every field, in order; the times exactly.
    bool operator==(const Anlik&) const = default;

    // How many lines of the log and of the error output a snapshot keeps.
    static constexpr int satirSiniri = 500;
};

// What reading a snapshot asks of the system, so that tests can hold each answer. Every function is
// called on the reading thread; empty functions take the system's answer.
struct AnlikOrtami {
    Birimler* birimler = nullptr;                     // none: Disk::sistemBirimleri()
    std::function<Disk::Baglanti()> imajDurumu;       // Disk::imajDurumu
    std::function<double(const QString&)> doluYer;    // Disk::doluYer
    std::function<std::optional<pid_t>()> calisanPid; // Yedekleme::calisanPid
    std::function<bool(pid_t)> durdurulmus;           // Surec::durdurulmus
    std::function<double()> simdi;                    // seconds since 1970
};

// One reading: the snapshot, the summary read with it, and the backup volume's mount path.
struct AnlikOkumasi {
    Anlik anlik;
    std::optional<Ozet> ozet;
    std::optional<QString> birimYolu;
};

namespace Anliklar {

// Reads one snapshot with the settings copy `ayarlar` (diskUUID, imajAdi): the volume and its
// display name, the image and its attachment, the last backup's date, the live engine (and whether
// it is stopped), the stage file, the postponement (only while the disk is there and no engine
// runs), the summary, the byte counts (only while copying into a writable image), and the tails of
// the log and the error output. Starts no child program of its own; a missing, unreadable or
// undecodable file counts as missing, and a state folder that vanishes meanwhile gives the idle
// snapshot. Callable from any thread; never on the window's main thread, as it reads the disk.
AnlikOkumasi oku(const Ayarlar& ayarlar, const AnlikOrtami& ortam = {});

// The live engine holding the lock, as `ortam` answers it, or none. Reads the state folder.
std::optional<pid_t> calisan(const AnlikOrtami& ortam = {});

// The volume's name as the file manager shows it: its label, else the last component of the
// mount path.
QString gorunenAd(const QString& birimYolu, Birimler& birimler);

} // namespace Anliklar
