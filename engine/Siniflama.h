#pragma once
// Sorting rsync's error output into failure groups, and the result of a copy step built from them.

#include "engine/Ozellikler.h"
#include "engine/YedekSonucu.h"

#include <QString>
#include <QStringList>
#include <map>
#include <optional>

// Failure groups, in the order in which the skipped list shows them.
enum class HataTuru {
    kaybolan,  // the file vanished while rsync ran
    izin,      // reading a source item was refused
    uzun,      // a source item's path is longer than rsync can name (4096 bytes)
    disk,      // the backup disk (or its encrypted mount) stopped responding
    yer,       // no space left
    bilinmeyen // anything else
};

namespace Siniflama {

// One classified error line: its group and its item (the path it names, else its message).
struct HataSatiri {
    HataTuru tur = HataTuru::bilinmeyen;
    QString oge;
    bool operator==(const HataSatiri&) const = default;
};

// Classifies one line of rsync's error output. None when the line is no error line (rsync's closing
// summary for statuses 23 and 24, or text that is neither an rsync message nor holds "error:" or
// "vanished"). The keywords are tested on the message without the quoted path, so a name never
// changes the group. Only the sending side's "file has vanished" (and, with `kaynaklar`, its "No such
// file or directory") for a path strictly below one of the source folders `kaynaklar` is `kaybolan`;
// a missing source folder or a file missing on the receiving side is `bilinmeyen`. A refused
// permission counts as `izin` only on the sending side (reading a source). rsync's "filename
// overflows max-path len by <n>: <path>" is `uzun` with the path (relative to its source folder).
std::optional<HataSatiri> satir(const QString& satir, const QStringList& kaynaklar = {});

// Every error line of `hata` by group, in the order of the lines; a group is present only with at
// least one item.
std::map<HataTuru, QStringList> sinifla(const QString& hata, const QStringList& kaynaklar = {});

// The result of a copy step: `kod` is rsync's final status, `hata` its collected error output, `sure`
// the run's duration as display text, `aktarilan` the bytes transferred, `dosya` the files copied
// (not shown). The copy succeeded when `kod` is 0, or 23/24 when every error names a file that
// vanished or a source item that could not be read (`izin`, `uzun`): the dated copy then holds every
// file that was read, and a result with unreadable items stays "Backup incomplete" with their
// number, the first few and the file Yol::okunamayanlar() that lists them all. `eksik` names
// the items the copy holds without some of their attributes: a copy that succeeded then says so, as
// "dikkat", instead of saying that everything is in the backup, and every other row adds the count.
// At most 200 skipped items (the attribute items last, "<path> (<names>)"); `zaman` is now. Not written.
YedekSonucu esitlemeSonucu(int kod, const QString& hata, const QString& sure, double aktarilan, qint64 dosya,
                           const QStringList& kaynaklar = {},
                           const std::vector<Ozellikler::Eksik>& eksik = {});

// The items of `hata` that a finished copy passes over: every vanished file, then every source item
// that could not be read, when each error line is one of those and there is at least one; none
// otherwise (a disk that failed, or any other error, keeps the copy from finishing).
struct Atlananlar {
    QStringList kaybolan, okunamayan;
};
std::optional<Atlananlar> atlananlar(const QString& hata, const QStringList& kaynaklar = {});

// `hata` (rsync's error output of one run from the source folder `kaynak` into the folder `hedef`)
// without the receiving side's refusals to open a folder of `hedef` whose source folder the sending
// side could not open either. A copy of a folder its user cannot read has that folder's mode; rsync,
// told to delete despite read errors, then tries to list it for deletions, and what it cannot list
// it does not delete.
QString okunamayanKopyalariCikar(const QString& hata, const QString& kaynak, const QString& hedef);

// Writes the unreadable items of the last copy to Yol::okunamayanlar(), one a line, or removes that
// file when there are none. Failures are ignored: the result names the first items itself.
void okunamayanlariYaz(const QStringList& okunamayan);

// The not-enough-room result with the given technical text; `silinen` names the old copies deleted
// to make room (none: the text says that none was). Not written.
YedekSonucu yerYok(const QString& teknik, const QStringList& silinen = {});

// The result of a copy cut off because the image's attachment went away while it ran: no dated copy
// was made. `teknik` is the technical text. Not written.
YedekSonucu imajKoptu(const QString& teknik);
// The result of a copy that stopped because the disk can hold no more files (no inodes left), with
// `bos` bytes still free on it; `teknik` is the technical text; `silinen` names the old copies this
// run deleted to make room for it. Not written.
YedekSonucu dosyaYeriYok(const QString& teknik, double bos, const QStringList& silinen = {});

} // namespace Siniflama
