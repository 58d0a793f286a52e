#pragma once
// The operations on the server repository that the user starts: check, create, list snapshots,
// connect to an existing repository, list a folder of a snapshot, and bring one item back, in place
// of the item on this computer or as a copy into a chosen folder. Synchronous; each blocks its caller
// until restic has ended, so windows call them off their main thread.

#include "core/Ayarlar.h"
#include "core/GeriYukle.h"
#include "core/GeriYukleme.h"
#include "core/SunucuAyari.h"
#include "platform/SahipKilidi.h"
#include "server/Restic.h"
#include "server/Snapshot.h"
#include "server/SunucuOge.h"
#include "server/SunucuYedekKosul.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <variant>

namespace Sunucu {

// Why no operation can run with these settings, or none: not set up (no address or folder), or
// refused by Ssh::ayarHatasi, the one check that every server command and run makes first.
[[nodiscard]] std::optional<QString> ayarSorunu(const SunucuAyari& ayar);

// How full the server is, asked only when a message depends on it; none when it cannot be told.
using DolulukSorusu = std::function<std::optional<SunucuYedek::Doluluk>()>;

// The user's sentence for a failed restic run with these settings: Restic::anlam, except where
// restic's words do not tell the cause. OpenSSH's SFTP server answers a full disk with its generic
// failure, which reads as a folder it cannot write to; then the server's fullness is asked
// (`doluluk`; missing: SunucuYedek::doluluk over SSH) and a full server reads "The server is full.".
// restic 0.14 may end before ssh's reason of a failed connection reached it; then a direct SFTP
// connection test names it.
QString anlam(const SunucuAyari& ayar, const Sonuc& s, const DolulukSorusu& doluluk = {});

struct Denetim {
    int kod = 0;                  // restic's exit status
    std::optional<QString> ileti; // the user's message when kod is not 0
};

// Asks restic for the repository's config without locking it. Settings without an address or folder
// (SunucuAyari::tanimli) give status 1 and a message of their own, and no operation runs restic then.
Denetim denetle(const SunucuAyari& ayar);

// Creates a repository (format version 2) at the settings' address and logs the outcome. None when
// it was created, else the user's message; an existing repository gets its own message.
[[nodiscard]] std::optional<QString> olustur(const SunucuAyari& ayar);

// The repository's snapshots, optionally only those with a tag, oldest first: by instant (restic
// writes each machine's own offset, so texts do not compare), equal instants in restic's order.
// An empty repository gives an empty list; any failure gives none, and `neden`, when given, gets
// the user's sentence for it (anlam: a wrong password, a changed server identity, no server).
std::optional<QList<Snapshot>> snapshotlar(const SunucuAyari& ayar,
                                           const std::optional<QString>& etiket = std::nullopt,
                                           QString* neden = nullptr);

// Sorts snapshots oldest first, stably: by the instant of `time` (texts with different offsets or
// fraction lengths do not compare as texts); times that do not read come first, by text.
void sirala(QList<Snapshot>& liste);

// What connecting to an existing repository did.
struct Sahiplenme {
    QString host;                     // the host name this computer's backups will carry
    std::optional<QString> baskaHost; // the newest snapshot's host when it is another computer's
                                      // and no snapshot of this computer's is in the repository
    // The user's sentence about baskaHost, or none.
    std::optional<QString> uyari() const;
};

// Connects this computer to an existing repository whose snapshots (oldest first, as snapshotlar
// gives them) the caller has listed. The host setting is never changed to another computer's name:
// retention groups snapshots by host, so taking it over would thin that computer's snapshots. When
// only other computers' snapshots are there, the result names the newest one's host, and the caller
// shows it. Marks the next server run as a fast first run in the status file (re-read just before
// writing) and logs the connection. The caller saves the settings.
Sahiplenme sahiplen(const Ayarlar& ayarlar, const QList<Snapshot>& liste);

// The direct entries of `klasor` (a path inside the snapshot; a trailing "/" is ignored) in the
// snapshot `snapshot`: folders first, then by name in the locale's order (case ignored, numbers by
// value). None on failure, with the user's sentence for it in `neden` when given; may be empty.
// Names that are not UTF-8 come as restic lists them, each such byte as U+FFFD; indir finds their
// real bytes.
std::optional<QList<SunucuOge>> icerik(const SunucuAyari& ayar, const QString& snapshot,
                                       const QString& klasor, QString* neden = nullptr);

// `yol` as restic's include pattern that matches exactly that path: "*", "?", "[", "]" and "\"
// escaped with a backslash. A U+FFFD, which stands for a byte that is not UTF-8 in restic's listing,
// becomes "?", which matches that one byte.
QString desenKacisi(const QString& yol);

// Restores exactly the item `yol` of the snapshot below `hedef`, which must be missing or an empty
// folder (a leftover would pass for the restored item, so it is refused). Gives the restored item's
// path (hedef + yol; for a name listed with U+FFFD, its real name, bytes that are not UTF-8 as
// YolKodu writes them), or `kopyalama` with restic's meaning when restic failed or restored nothing,
// `sistem` when the folder cannot be made. Of several items whose names read alike once their
// bytes that are not UTF-8 are replaced, none is chosen: that is a `kopyalama` too.
std::variant<QString, GeriYukle::Sorun> indir(const SunucuAyari& ayar, const QString& snapshot,
                                              const QString& yol, const QString& hedef,
                                              const Restic::DurTesti& dur = {});

// A staging folder of this process: its path and the lock that tells other processes it is in use.
struct CalismaKlasoru {
    QString yol;
    SahipKilidi kilit;
};

// A new, empty, uniquely named staging folder below the state folder's "is/sunucu-geri", so that no
// two restores and no leftover of a cut-off one share it, held by this process while the result
// lives. None when it cannot be made.
std::optional<CalismaKlasoru> yeniCalismaKlasoru();
// Deletes the staging folders that no live process holds: what a restore cut off by a kill or a
// crash left there. Called at the program's start; with nothing there it costs one status read.
void artikCalismaKlasorleriniSil();
// Deletes a staging folder that yeniCalismaKlasoru made, and "is/sunucu-geri" too when that is left
// empty (another restore's folder keeps it). True when the staging folder is gone.
bool calismaKlasorunuSil(const QString& yol);
// Deletes a staging folder whole, read-only folders restic restored included. True when it is gone.
bool klasoruSil(const QString& yol);

// Puts the item `rel` ("<source name>/<path>") of the snapshot in place on this computer; the item
// that stood there is kept beside it and recorded with the restore records (copy name
// "sunucu <short id>"). `yol` when the item has no place here; restore errors pass through. `dur`
// (asked while restic runs and before the item is put in place) stops it with "The restore was
// stopped." and nothing on this computer changed; the staging folder is deleted in every case.
std::variant<GeriYukleme, GeriYukle::Sorun> yerineKoy(const Ayarlar& ayarlar, const Snapshot& snapshot,
                                                      const QString& rel, const Restic::DurTesti& dur = {});

// Copies the item `rel` of the snapshot into `klasor` under its own name, or when that is taken
// under "<name> (yyyy-MM-dd HH.mm)<.ext>" with the snapshot's local time, then "... 2)", "... 3)":
// it never writes over an item. Gives the path written.
std::variant<QString, GeriYukle::Sorun> farkliKaydet(const Ayarlar& ayarlar, const Snapshot& snapshot,
                                                     const QString& rel, const QString& klasor);

} // namespace Sunucu
