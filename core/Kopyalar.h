#pragma once
// The dated copies in the image's "yedekler" folder: their names (local time "yyyy-MM-dd_HHmmss"),
// listing, the newest copy, the statistics of each copy and their history in the state folder, and
// the rules that thin them out, delete one and make room on the image.

#include "core/Ayarlar.h"
#include "core/Disk.h"
#include "core/KopyaBilgisi.h"
#include "core/Makine.h"
#include "core/OmbrelHatasi.h"
#include "core/Yol.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace Kopyalar {

// The dated name of a moment, in the system's time zone (POSIX digits, Gregorian calendar).
QString yeniAd(const QDateTime& an = QDateTime::currentDateTime());

// The name for a copy finished at `an` that sorts after every copy in `klasor`: `yeniAd(an)`, or,
// when that is not greater than the newest name there (the clock went back, daylight-saving time
// ended, or a copy was finished within the same second), the newest copy's moment plus one second.
QString siradakiAd(const QDateTime& an = QDateTime::currentDateTime(),
                   const QString& klasor = Yol::yedekler());

// The moment of a dated name: exactly 17 characters that parse as a real local time; else none.
std::optional<QDateTime> tarih(const QString& ad);

// The text shown for a copy name: the date abbreviated and the time shortened in the user's locale;
// any text that is not a dated name unchanged.
QString goster(const QString& ad);

// The dated names in a folder (hidden entries included, anything else left out), oldest first;
// an unreadable folder gives an empty list.
QStringList liste(const QString& klasor = Yol::yedekler());

// The newest dated name in a folder, or none.
std::optional<QString> son(const QString& klasor = Yol::yedekler());

// The dated copies one computer made. Each copy holds the source folders of the computer that made
// it, under the names that computer's settings give them; two computers' folders of the same name are
// two different folders.
struct Yazan {
    // Its tag (Makine::etiket); none for the copies that record no computer and are not this one's.
    std::optional<QString> makine;
    QString ad;           // its name as the newest of its copies that records one gives it; else empty
    bool bu = false;      // this computer
    QStringList kopyalar; // oldest first
};

// The dated copies of `klasor` by the computer that made them, as their records in the "meta" folder
// beside it tell. The first entry is always this computer's (tag `etiket`), with or without copies: the
// copies that record its tag and, older than the first of them, the copies that record no computer
// (made before copies recorded one: a disk that one computer uses holds only its own). Then one entry
// per other tag, the one with the newest copy first, and last, when there are any, the copies that
// record no computer made after this computer's first recorded copy (another computer's, by an older
// version).
std::vector<Yazan> yazanlar(const QString& klasor = Yol::yedekler(),
                            const QString& etiket = Makine::etiket());

// This computer's dated copies in `klasor` (the first entry of yazanlar), oldest first.
QStringList kendiListesi(const QString& klasor = Yol::yedekler());

// Records this computer (its tag and name) in the statistics of the dated copy `ad` of the attached
// image when they record no computer, keeping every figure they hold: the state folder's record of
// the last copy this computer finished names it, so that the copies after it that record no computer
// are known to be another computer's. Nothing happens for a name that is no copy there.
void kendineYaz(const QString& ad);

// This computer's tag and name, as a copy it makes records them.
void yazaniKoy(KopyaBilgisi& bilgi);

// Source folder name in a copy -> the dated copy that source's next copy is compared with and linked
// to.
using Tabanlar = std::map<QString, QString>;

// For each source of `kaynaklar` (by its name in a copy), the newest of this computer's dated copies
// in `klasor` (kendiListesi) that holds an item of that name (a link counts, whatever it points to); a
// name that none of them holds is left out. Two computers backing up onto one disk leave copies of
// their own sources in turn: the newest copy of all may hold none of this computer's sources, or the
// other computer's folder of the same name.
Tabanlar tabanlar(const std::vector<KaynakAdi>& kaynaklar, const QString& klasor = Yol::yedekler());

// The image's "meta" folder: Yol::mnt() + "/meta".
QString metaKlasoru();

// Writes "meta/<ad>.json" in the image (creating the folder); a write error is dropped.
void bilgiYaz(const KopyaBilgisi& bilgi);

// One record per dated copy of Yol::yedekler(), oldest first: its statistics file when readable,
// else the name alone. The record's `ad` is always the listed name, whatever the file holds.
std::vector<KopyaBilgisi> bilgiler();

// "gecmis.json" in the state folder.
QString gecmisYolu();

// With the image attached (read-only or writable), replaces the history file by bilgiler(); with
// the image not attached, does nothing. A write error is dropped.
void gecmisEsitle();

// The history file's records, oldest first; empty when the file is missing or unreadable.
std::vector<KopyaBilgisi> gecmis();

// The names to keep under the retention counts: per hour, day, ISO week, month and year, the newest
// copy of each of the most recent periods that hold a copy, as many periods as the count (0 or less:
// all). The newest copy is always kept; names that are not dated names never are. Pure.
QSet<QString> tutulacaklar(const QStringList& adlar, const Saklama& saklama);

// The copies made less than this many seconds before the newest copy are never thinned away: the
// backup question promises that files deleted since then stay in the older copies.
inline constexpr qint64 tazeSure = 24 * 3600;

// Deletes every copy of this computer in Yol::yedekler() (kendiListesi) that the retention rule does
// not keep among them, oldest first, and gives the deleted names; another computer's copies are its own
// to thin. `yeniKopya`, the copy just made, is kept whatever its name sorts as, and so is every copy made
// less than `tazeSure` before this computer's newest one.
// A copy that cannot be deleted is logged ("HATA: kopya silinemedi <name>: <error>") and skipped.
QStringList buda(const Saklama& saklama, const std::optional<QString>& yeniKopya = std::nullopt);

// Deletes one copy (or ".devam") in `kok` with everything in it, read-only folders included, never
// following a symbolic link, then its "meta/<ad>.json" in the image. Any other name, or one that
// would leave `kok`, is refused with code OmbrelHatasi::silmeReddi ("refused to delete <ad>") and
// nothing is touched. A file-system failure gives its POSIX error; what could be removed is gone,
// the statistics file then stays.
[[nodiscard]] std::optional<OmbrelHatasi> sil(const QString& ad, const QString& kok = Yol::yedekler());

struct YerAcSonucu {
    QStringList silinen;  // deleted copies, oldest first
    bool yeterli = false; // at least the requested bytes are free at the end
};

// Bytes free on the file system that holds a path (Disk::bosYer), replaceable for tests.
using BosYerOlcer = std::function<double(const QString&)>;

// Deletes the oldest copies until `gereken` bytes are free on Yol::mnt(), never the newest copy of a
// computer (yazanlar: each computer that backs up into the image keeps its last copy). When even
// deleting every other copy could not free enough, nothing is deleted. On the first failed deletion
// it logs "HATA: kopya silinemedi <name>" and stops. Never fails.
YerAcSonucu yerAc(double gereken, const BosYerOlcer& bosYer = &Disk::bosYer);

} // namespace Kopyalar
