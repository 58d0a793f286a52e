#pragma once
// One disk backup run: the entry that consumes the markers and takes the lock, the flow from the
// attach to the user's decision and the copy, and the finishing step that detaches and ejects.

#include "core/Ayarlar.h"
#include "engine/Asama.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <sys/types.h>
#include <utility>

namespace Yedekleme {

// The copy a finished run leaves for the recovery files: its dated name and the image volume's name.
struct KurtulusKopyasi {
    QString kopya;
    std::optional<QString> imajBirimAdi;
};

// The outcome of the current run, "iptal" until the flow decides.
KosuSonucu& sonuc();
// The finished copy of this run, for the recovery files; none until a copy got its dated name.
std::optional<KurtulusKopyasi>& kurtulus();

// The base options of every rsync call, the dry run's and the copy's alike, so that the question
// counts what the copy does: contents, links, modes, times, owners, devices and special files (FIFOs,
// sockets; without them a special file in the last copy would count as deleted), and hard links
// within a source. The first one is the classic "-rlptgo". The copy adds the holes of sparse files and
// the attribute options its source needs (Ozellikler::secenekler); they change no count.
const QStringList& rsyncTemel();
// The run's work folder (Yol::isKlasoru()) and the summary's path in it.
QString isK();
QString ozetYolu();

// rsync arguments that keep the places in `yerler` out of the run of the source folder `kaynak`:
// one "--exclude=/<path below the source>/" for each place strictly inside it, anchored at the
// transfer's root, wildcard characters escaped. rsync crosses mount points, so a source holding the
// image's mount point or the backup disk would otherwise copy the backups into themselves, and one
// holding the state folder its lock, work files and log. Compares canonical paths; a place that does
// not exist, or is not inside the source, gives nothing.
QStringList kaynakIciHaric(const QString& kaynak, const QStringList& yerler);

// The record of a postponed backup, Yol::ertelendi(): the identity of the mounting that was asked
// about (Disk::takilis), a tab, the Unix time of the postponement, a line feed.
struct Erteleme {
    QString takilis;
    qint64 zaman = 0; // whole seconds since 1970

    bool operator==(const Erteleme&) const = default;
};
// Replaces the record atomically; a failed write is ignored.
void ertelemeYaz(const Erteleme& erteleme);
// The record as it stands: pieces split at tabs (empty pieces dropped), the second a whole number
// once trimmed. None when the file is missing or of another shape.
std::optional<Erteleme> ertelemeOku();

// The used bytes of the image's file system when the copy began, "baslangic" in the work folder:
// written atomically as a whole number and a line feed (a failure is ignored), read back trimmed;
// none when missing or not a number.
void baslangicYaz(double bayt);
std::optional<double> baslangicOku();

// Why the state folder cannot hold a run's files (it cannot be created, or a file cannot be made in
// it), naming the folder and the system's reason; none when it can. Creates the folder when missing.
[[nodiscard]] std::optional<QString> durumKlasoruSorunu();

// The process id of a live disk or server run holding the lock, or none.
std::optional<pid_t> calisanPid();

// One disk backup run: automatic (the agent) or manual ("simdi", "--yedekle"). Gives the exit status.
int calistir(bool elleArg);

// The flow, once the lock is held: attach, dry runs, summary, question, copy, finishing step.
int akis(const Ayarlar& ayarlar, const QString& birim, const QString& imaj, bool elle);

// Ends the use of the image and the disk after a decision: detach, compaction when copies were
// deleted, recovery files after a finished copy, eject (unless `ozet` is given and ejecting is off),
// one notification. 0, or 1 when the image could not be detached or the disk not ejected.
int cikar(const Ayarlar& ayarlar, const QString& birim, const QString& imaj, bool budandi,
          const std::optional<QString>& ozet);

// The manual eject: refuses while a backup runs (2), otherwise detaches and ejects. The code and the
// message to show; no notification.
std::pair<int, QString> elleCikar();

} // namespace Yedekleme
