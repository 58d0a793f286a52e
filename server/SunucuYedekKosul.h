#pragma once
// The conditions around one server backup run: whether the schedule makes it due, whether power and
// network allow it, the upload limit of the hour, the priority working set, the long-absence
// warning, the heartbeat after the run and how full the server is. No state of their own: the
// server status values they need come in as parameters and the caller stores what comes back.

#include "core/Ayarlar.h"
#include "core/SunucuAyari.h"
#include "platform/AgDurumu.h"
#include "platform/Calistirici.h"
#include "platform/GucDurumu.h"

#include <QDateTime>
#include <QJsonValue>
#include <QStringList>
#include <QTimeZone>
#include <QUrl>
#include <chrono>
#include <functional>
#include <optional>

namespace SunucuYedek {

// The back-up-now marker of the server: the state folder + "/sunucu-simdi".
QString simdiIsareti();

// True when `adres` holds "@" and `depoYolu` is not empty.
bool tanimli(const SunucuAyari& ayar);

// True when a scheduled run is due at `simdi`. `sonDeneme` and `sonBasari` are the last attempt and
// the last success of the status record; a time after `simdi` (the clock was set back) counts as
// absent, so it can neither block runs nor keep them from falling due. Never within 900 s of the
// last attempt; hourly from 3480 s after the last success; daily once the last success lies before
// the latest plan time (`saat`:`dakika` in `bolge`: a wall time that the clock skips moves to the
// next existing minute, one that occurs twice counts at its first occurrence); `elle` never.
bool zamaniGeldi(const SunucuAyari& ayar, const std::optional<QDateTime>& sonDeneme,
                 const std::optional<QDateTime>& sonBasari, const QDateTime& simdi,
                 const QTimeZone& bolge = QTimeZone::systemTimeZone());

// Whether a run may start now, tested in this order: the schedule, the power, the metered network
// (only with `olculuBekle`). A run that the user asked for (`elle`) skips all three and asks neither
// the power nor the network.
enum class BaslamaKarari { basla, zamaniDegil, pilde, olculuAg };
BaslamaKarari baslamaKarari(const SunucuAyari& ayar, bool elle, const std::optional<QDateTime>& sonDeneme,
                            const std::optional<QDateTime>& sonBasari, const QDateTime& simdi, AgDurumu& ag,
                            const QString& gucKoku = GucDurumu::varsayilanKok(),
                            const QTimeZone& bolge = QTimeZone::systemTimeZone());
// The log line of a waiting decision ("Server backup waits: on battery", "... metered connection");
// none for the others, which log nothing.
std::optional<QString> bekleSatiri(BaslamaKarari karar);

// The daily plan time that applies at `simdi`: today's `saat`:`dakika`:00 in `bolge`, or the day
// before's when today's lies after `simdi`.
QDateTime planZamani(const SunucuAyari& ayar, const QDateTime& simdi, const QTimeZone& bolge);

// True when the power state allows a run: on external power always; on battery only with `pildeDe`
// and a charge above 50 % (a battery whose charge is unknown does not stop it).
bool gucUygun(const SunucuAyari& ayar, const GucBilgisi& guc);
// The same for the computer's power now. In test mode OMBREL_GUC="fis" stands for external power.
bool gucUygun(const SunucuAyari& ayar, const QString& gucKoku = GucDurumu::varsayilanKok());

// True when the connection is metered; bounded by the platform's own limit (about 2 s).
bool olculu(AgDurumu& ag);

// The upload limit in KiB/s for the hour of `zaman` in `bolge`: `gunduzSiniri` from 08:00 to 21:59,
// `geceSiniri` otherwise; 0 means no limit.
qint64 sinir(const SunucuAyari& ayar, const QDateTime& zaman,
             const QTimeZone& bolge = QTimeZone::systemTimeZone());

// The folders a server run backs up first and the paths it leaves out of them.
struct CalismaSeti {
    QStringList yollar;
    QStringList haric;
    bool operator==(const CalismaSeti&) const = default;
    // {"haric":[...],"yollar":[...]}
    QJsonValue toJson() const;
};

// Opens a priority list with its includes expanded (the disk engine's list reader); none when the
// list cannot be read.
using ListeAcici = std::function<std::optional<QString>(const QString& yol)>;

// The working set of the settings: the priority folders when there are any (those that exist), else
// the folders of the priority list read through `listeAc`, else nothing.
CalismaSeti calismaSeti(const Ayarlar& ayarlar, const ListeAcici& listeAc);
// The working set written in an expanded priority list: "/" and "~/" lines are folders (kept when
// they exist), "!" lines paths to leave out, the text after a second "==" line is not read.
CalismaSeti calismaSetiMetni(const QString& metin);

// The long-absence warning. When the warning is due at `simdi` (switched on, configured, the last
// success more than `uyariSaat` hours ago and no warning within the last 24 hours), sets
// `sonBildirim` to `simdi` and gives the text to notify with; the caller then writes the status
// record and notifies, in that order. Otherwise none and `sonBildirim` unchanged. Times after
// `simdi` count as absent.
std::optional<QString> uzunSuredirYok(const SunucuAyari& ayar, const std::optional<QDateTime>& sonBasari,
                                      std::optional<QDateTime>& sonBildirim, const QDateTime& simdi);

// The address the heartbeat asks: the trimmed `heartbeat`, with "/fail" added to its path (before any
// query) after a run that did not succeed. None when there is no heartbeat or the text is not an
// http or https address with a host.
std::optional<QUrl> heartbeatAdresi(const SunucuAyari& ayar, bool basarili);

// Sends one GET to heartbeatAdresi and waits for it at most `bekleme` (the request itself is given up
// after `istekSuresi`). A transport failure or an answer outside 2xx is logged as "WARNING:
// heartbeat: ..."; nothing else happens. Blocks the calling thread; needs a QCoreApplication.
void heartbeat(const SunucuAyari& ayar, bool basarili,
               std::chrono::milliseconds istekSuresi = std::chrono::seconds(15),
               std::chrono::milliseconds bekleme = std::chrono::seconds(20));

// Free and total bytes of the server.
struct Doluluk {
    double bos = 0;
    double toplam = 0;
    bool operator==(const Doluluk&) const = default;
};

// True when the server has too little room for restic's uploads in flight (up to four connections
// with packs of up to 16 MiB each, with margin): below 256 MiB free. restic removes a pack that it
// could not finish, so a disk that refused a write often shows some room again afterwards.
bool dolu(const Doluluk& d);

// The sizes that `df -Pk` printed for the file system of one path (the last line of its output),
// the total being what a user may fill (used plus available: reserved blocks are neither); none when
// the output does not hold them.
std::optional<Doluluk> dfCoz(const QString& cikti);
// The same from the last line of sftp's `df` ("Size Used Avail (root) %Capacity", KiB).
std::optional<Doluluk> sftpDfCoz(const QString& cikti);

// How full the server is: asked from the server (`df -Pk` of the repository folder over ssh through
// `calistirici`, else sftp's own `df` of it for an account that runs no command; skipped with the test
// transport Restic::sftpKomutu), else computed from `kotaGB` and the
// repository size `depoBoyutu` (free space never below 0). None when neither works: the caller keeps
// its earlier values.
std::optional<Doluluk> doluluk(const SunucuAyari& ayar, const std::optional<double>& depoBoyutu,
                               Calistirici& calistirici);

} // namespace SunucuYedek
