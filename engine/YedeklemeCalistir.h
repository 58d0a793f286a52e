#pragma once
// One disk backup run: the entry that consumes the markers, takes the lock and runs the flow
// (engine/Akis.h), and the records it keeps between runs.

#include "core/Ayarlar.h"
#include "engine/Asama.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <sys/types.h>

namespace Yedekleme {

// The base options of every rsync call, the dry run's and the copy's alike, so that the question
// counts what the copy does: contents, links, modes, times, owners, devices and special files (FIFOs,
// sockets; without them a special file in the last copy would count as deleted), and hard links
// within a source. The first one is the classic "-rlptgo". The copy adds the holes of sparse files and
// the attribute options its source needs (Ozellikler::secenekler); they change no count. An ordinary
// user's runs add read and search for the owner to every folder of the copy ("--chmod=Du+rx").
const QStringList& rsyncTemel();
// The run's work folder (Yol::isKlasoru()) and the summary's path in it.
QString isK();
QString ozetYolu();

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

} // namespace Yedekleme
