#pragma once
// One disk backup run's own record, carried from stage to stage (attach and dry runs, room, copy,
// finish), and the small tools the stages share: the work folder's files, the places no source may
// carry into a copy, and the result written and notified.

#include "core/Ayarlar.h"
#include "core/Kopyalar.h"
#include "engine/ArsivHazirligi.h"
#include "engine/Asama.h"
#include "engine/Kurtulus.h"
#include "engine/Ozellikler.h"
#include "engine/YedekSonucu.h"

#include <QString>
#include <QStringList>
#include <future>
#include <map>
#include <optional>
#include <vector>

namespace Yedekleme {

// The copy a finished run leaves for the recovery files: its dated name, the image volume's name and
// whether its recipe wrote a Brewfile.
struct KurtulusKopyasi {
    QString kopya;
    std::optional<QString> imajBirimAdi;
    bool brewfile = false;
    std::vector<::Kurtulus::KlasorKopyalari> kopyalar; // klasorKopyalari, read while the image was attached
};

// What a run carries from step to step, and what it came to.
struct Kosu {
    const Ayarlar& ayarlar;
    QString birim; // the backup disk's mount point
    QString imaj;  // the image's path on it
    bool elle = false;
    // Per source name, the copy that source's dry run compares with and its copy links to: the
    // newest copy that holds it (Kopyalar::tabanlar), which need not be the newest copy of all when
    // another computer backs up onto the same disk. Empty before the first backup; read once the
    // image is attached and the sources are known.
    Kopyalar::Tabanlar tabanlar;
    std::vector<KaynakAdi> kaynaklar; // Ayarlar::kaynakAdlari(), in order
    QStringList yollar;               // their paths, in the same order
    // The image's "yedekler" folder as rsync is given it: below the store this run holds open
    // (Yol::imajKoku), so that no name on the disk is looked up again, or else resolved once, so that
    // no path of an item passes through the link at the mount point (an fscrypt store's attachment).
    // rsync resolves the paths below --link-dest and the comparison folder item by item, and a link
    // on the way costs about a third of a copy linked to the last one.
    QString yedekler;
    // The same folder as the copy's --link-dest names it, whose path rsync walks again for every item:
    // by its name on the disk where no other user can make that name lead elsewhere
    // (DosyaSistemi::degismezAd), which spares each item the walk through /proc; `yedekler` otherwise.
    QString tabanYedekler;
    // The attribute walk of every source (Ozellikler::durum), in the order of `kaynaklar`. It reads the
    // sources only, so it runs beside the dry runs, which take longer, and the copy takes its result;
    // not valid when it was not started.
    std::shared_future<std::vector<Ozellikler::KaynakDurumu>> ozellikler;
    // The old copies this run deleted to make room for its copy, oldest first.
    QStringList yerIcinSilinen;
    // The finished copy, for the recovery files; none until a copy got its dated name.
    std::optional<KurtulusKopyasi> kurtulus;
    // The recovery archive built beside the copy for the finishing step; one the run never took is
    // ended with the run.
    ::Kurtulus::ArsivHazirligi arsiv;
};

// Starts the attribute walk of every source of `kosu` on a thread of its own (see Kosu::ozellikler).
void ozellikleriOku(Kosu& kosu);

// The absolute path of the rsync every stage runs.
const QString& rsyncYolu();

// Whether something is at `yol`: an item, or a symbolic link whatever it points to.
bool varVeyaBag(const QString& yol);
// A file's text; the empty text when it is missing or unreadable.
QString metinVeyaBos(const QString& yol);
// What was appended to a file after its first `bas` bytes; the empty text when nothing or unreadable.
QString eklenen(const QString& yol, qint64 bas);
// The last `n` characters of a text, never cutting a surrogate pair.
QString sonKarakterler(const QString& metin, qsizetype n);

// Detaches the image when it is attached; a failure is in the log already.
void ayirBagliysa();

YedekSonucu sonucYap(SonucTuru tur, const QString& baslik, const QString& aciklama,
                     const std::optional<QString>& oneri, const QString& teknik);
// Writes the result and notifies its title and advice.
void yazVeBildir(const YedekSonucu& r);

// The canonical form of a path, or the cleaned text when it does not exist.
QString kanonik(const QString& yol);
// Whether `yol` is `taban` or lies below it (both canonical).
bool icinde(const QString& yol, const QString& taban);

// The work folder's file of source number k, `bicim` holding "%1" for the number.
QString isDosyasi(const QString& bicim, size_t k);
// rsync's option reading the user's exclusion patterns from the work folder.
QString haricSecenegi();
// The copy's error file: every rsync run's standard error, or the large-file copier's error line.
QString esitleHatalari();
// The folder of the source named `ad` in the copy it links to (Kosu::tabanlar), with a trailing
// slash; none when no copy holds that name, or it is gone since.
std::optional<QString> oncekiKlasor(const Kosu& kosu, const QString& ad);

// The places no source may carry into a copy: the state folder (a home folder holds it; its lock,
// work files and log would land in every copy and read as deleted in the next run), the image's
// mount point and the backup disk.
QStringList kendiYerlerimiz(const QString& birim);

} // namespace Yedekleme
