#pragma once
// One server backup run: whether it may start, the lock shared with the disk backup, sleep
// prevention, then the frame `kos` around the restic work (connection and repository tests, the
// backup stages "calisma" and "tam", retention, the weekly prune and check, the fullness query) that
// ends in exactly one result, recorded in the status file, the log, the heartbeat and, for
// problems, a notification.
// Namespace SunucuYedek has two parts: this header (the run) and server/SunucuYedekKosul.h (its
// conditions).

#include "core/Ayarlar.h"
#include "core/SunucuAyari.h"
#include "platform/Calistirici.h"
#include "server/Restic.h"
#include "server/SunucuDurum.h"
#include "server/SunucuIlerleme.h"
#include "server/SunucuYedekKosul.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>

namespace SunucuYedek {

// The run conditions, replaceable by tests. A missing function takes the system's own answer
// (SunucuYedekKosul.h): the schedule, the power supply, NetworkManager, the working set without a
// priority list (no list opener), the upload limit of the hour, the heartbeat, the long-absence
// warning (written to the status file and notified) and the fullness query.
struct Kosullar {
    std::function<bool(const SunucuAyari&, const SunucuDurum&, double simdi)> zamaniGeldi;
    std::function<bool(const SunucuAyari&)> gucUygun;
    std::function<bool()> olculu;
    std::function<void(const SunucuAyari&, SunucuDurum&)> uzunSuredirYok;
    std::function<CalismaSeti(const Ayarlar&)> calismaSeti;
    // The upload limit in KiB/s at a moment (0: none).
    std::function<qint64(const SunucuAyari&, const QDateTime&)> sinir;
    std::function<void(const SunucuAyari&, bool basarili)> heartbeat;
    std::function<void(const SunucuAyari&, SunucuDurum&)> doluluk;
};

using ResticIslemi = std::function<Sonuc(const SunucuAyari&, const QStringList&, const Restic::SatirIslemi&,
                                         const Restic::DurTesti&)>;

// What a run needs from outside the server library. Every missing function has its default.
struct Gerekler {
    Kosullar kosullar;
    // The stop test: true once the user asked the process to stop. Missing: never. The caller
    // installs the signal handling that sets it (one flag for the whole process).
    std::function<bool()> dur;
    // The user's before-backup command with the stop test; gives its warning. Missing: no command.
    std::function<std::optional<QString>(const Ayarlar&, const std::function<bool()>&)> onceKomut;
    // The connection test; missing: Ssh::dene.
    std::function<std::optional<QString>(const SunucuAyari&)> baglantiDene;
    // Runs restic; missing: Restic::calistir.
    ResticIslemi restic;
    // A notification to the user; missing: bildir.
    std::function<void(const QString&)> bildir;
    // The current time; missing: the system clock.
    std::function<QDateTime()> saat;
};

// One server backup run. `elle`: the user asked for it, so the schedule, power and metered-network
// tests are skipped. Loads the settings and the status record itself, and holds off idle sleep
// (UykuEngeli) while kos runs. 0 when the run did not start
// (not set up, switched off, not due, waiting, locked, stopped already), otherwise kos's result.
int calistir(bool elle, const Gerekler& gerekler);

// The frame around the restic work, with the lock held. The status record is updated in place and
// written over the file as it is at the start of kos: only the fields in which the record differs
// from the file then, or that the run sets, replace the file's, so that what another process writes
// meanwhile (connecting to a repository) stays. 1 when the backup was not done (refused settings,
// connection, repository, no source folder, failed stage), 0 for every other result; a retention
// or check that could not run (a repository lock that outlasts the removal of stale locks) makes a
// done result one with remarks.
int kos(const Ayarlar& ayarlar, SunucuDurum& durum, const Gerekler& gerekler);

// Writes the progress file; a failure is ignored.
void ilerleme(const SunucuIlerleme& kayit);

// The exclusion file "is/sunucu-haric.txt" in the state folder.
QString haricDosyasi();
// Its text: each pattern with one trailing "/" dropped, followed by a line feed; "\n" for none.
QString haricMetni(const QStringList& desenler);

// The arguments every backup stage shares, in order: host, the "yazan:ombrel" tag, this computer's
// tag (makineEtiketi), the exclusion file, one file system, JSON; then the upload limit when above
// 0; then "--ignore-inode" and "--ignore-ctime" for the first fast runs of an adopted repository.
QStringList ortakArgumanlar(const SunucuAyari& ayar, qint64 sinir, bool ilkKosuHizli);

// The tag of this computer's own snapshots, "makine:" and this computer's tag (Makine::etiket), so
// that thinning touches only what this computer made even where two computers back up under one
// host name.
QString makineEtiketi();

// "--keep-daily", "--keep-weekly", "--keep-monthly", "--keep-yearly" with their counts, each only
// when above 0; empty when no snapshot is ever to be forgotten.
QStringList tutmaArgumanlari(const SunucuAyari& ayar);

// The quarter of the repository data that the weekly check reads in the week of `gun`: the ISO
// week number modulo 4, plus 1.
int checkAltKumesi(const QDate& gun);

} // namespace SunucuYedek
