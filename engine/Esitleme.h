#pragma once
// The copy stage of a backup run: the unfinished copy ".devam" prepared, the large files copied by
// our own copier, then each source by rsync into it with hard links to the last copy (several rsyncs
// side by side over parts of the source, see Bolme), all ended as soon as the image's attachment goes
// away. Who fills what: the attribute walk started beside the dry runs (Kosu::ozellikler) gives each
// source's attribute options; the split into parts comes from a walk of the source made here, just
// before its copy (Dagilimlar::oku), so that it follows the source as it is then; engine/ParcaliKopya
// builds the runs' arguments and folds their ends into the source's.

#include "engine/BuyukDosyalar.h"
#include "engine/Kosu.h"
#include "engine/Ozellikler.h"
#include "platform/Dagilim.h"

#include <QString>
#include <QStringList>
#include <map>
#include <vector>

namespace Yedekleme {

// The marker in the work folder that is there while the copy's folder pass runs (every folder's
// times and attributes set after its files are in): the bytes are all copied by then, and the window
// says what the run is doing instead of a still bar.
QString klasorGecisiIsareti();

// rsync arguments that keep the places in `yerler` out of the run of the source folder `kaynak`:
// one "--exclude=/<path below the source>/" for each place strictly inside it, anchored at the
// transfer's root, wildcard characters escaped. rsync crosses mount points, so a source holding the
// image's mount point or the backup disk would otherwise copy the backups into themselves, and one
// holding the state folder its lock, work files and log. Compares canonical paths; a place that does
// not exist, or is not inside the source, gives nothing.
QStringList kaynakIciHaric(const QString& kaynak, const QStringList& yerler);

// How source number k falls below its top-level folders as a walk of it finds it now
// (Dagilimlar::oku), our own places inside it left out; empty when the source is not found. A stop
// ends the walk early, its result then only good for a run that stops.
Dagilim kaynakDagilimi(const Kosu& kosu, size_t k);

// The large-file copier's candidates, those below long paths after them.
struct BuyukAdaylar {
    std::vector<BuyukDosyalar::Aday> hepsi;
    size_t derin = 0; // how many of them are there for their long path
};
BuyukAdaylar buyukAdaylar(const Kosu& kosu);

// The stage, the notification, the unfinished copy with only the current sources' folders (an
// interrupted copy of theirs is resumed), the used bytes the progress counts from.
void kopyayaHazirla(const Kosu& kosu);

// What the copy of the sources gives.
struct Kopya {
    int durum = 0;              // 0, the failed rsync's status, 11 (large files), 20 (attachment gone)
    bool koptu = false;         // the attachment went away during the copy
    double sure = 0;            // seconds
    QStringList atlanan;        // files that vanished from the source meanwhile
    QStringList okunamayan;     // source items that could not be read or named, left out of the copy
    BuyukDosyalar::Sonuc buyuk; // the large-file copier's figures
    std::vector<Ozellikler::Eksik> eksikOzellik;
    Ozellikler::KopyaKaydi kayit; // what this copy is made with, source by source
    // The own modes of its folders that the copy opens for their owner (an ordinary user's run only).
    std::map<QString, unsigned> kipler;
};

// The large files, then every source in order while none failed and no stop came, all ended as soon
// as the attachment goes away.
Kopya kopyaCalistir(const Kosu& kosu, const BuyukAdaylar& adaylar);

} // namespace Yedekleme
