#pragma once
// The backup disk and the encrypted image on it: finding the volume, its description and the
// identity of one mounting, the connection state with the USB serial number and link speed, mounting
// it again, ejecting the disk, and the space on a volume.
// Namespace Disk has two parts: this header (the volume) and core/DiskImaj.h (the image on it).

#include "platform/Birimler.h"

#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <optional>

struct Ayarlar;

namespace Disk {

// How the image is attached at Yol::mnt().
enum class Baglanti { yok, okuma, yazma };

// The attachment at the state folder's mount point, compared as canonical paths, from the kernel's
// mount table, else from the link there that shows an fscrypt folder (never a call that could hang on
// a dead FUSE mount, nor one that follows the link).
Baglanti imajDurumu();

// Space of the file system holding `yol`, in bytes; 0 when it cannot be measured.
double bosYer(const QString& yol);
double toplamYer(const QString& yol);
// True when the file system holding `yol` has (almost) no room left for more files: its inodes are
// used up, whatever its free bytes. False when it cannot be measured or counts no inodes.
bool dosyaYeriKalmadi(const QString& yol);
double doluYer(const QString& yol);

// The description of a volume or disk. Every field is absent when the device is unknown.
struct Tanim {
    std::optional<QString> birimUUID;    // the file system's UUID, as the system reports it
    std::optional<QString> aygitDugumu;  // device node, "/dev/sdb1"
    std::optional<QString> aygitKimligi; // kernel name, "sdb1"
    std::optional<QString> butunDisk;    // the whole disk's kernel name, "sdb" (itself for a whole disk)
    std::optional<QString> birimAdi;     // the file system's label
    std::optional<QString> bagliYol;     // where it is mounted, when it is
    QStringList bolumler;                // a whole disk's partitions
    bool cikarilabilir = false;          // removable medium
    bool sicakTakilir = false;           // can be unplugged (USB, ...) or detached (loop)
    bool dongu = false;                  // a loop device
    bool saltOkunur = false;

    bool bos() const { return !aygitKimligi.has_value(); }
};

// The connection state of the backup disk.
struct DiskBaglantisi {
    enum class Durum {
        bagli,      // mounted; `deger` is the mount path
        cikarilmis, // attached, but its volume is not mounted; `deger` is the device identifier
        kabloVar,   // no volume listed, but the USB device with the recorded serial number is there
        yok,
    };
    Durum durum = Durum::yok;
    QString deger;

    static DiskBaglantisi bagli(const QString& yol) { return {Durum::bagli, yol}; }
    static DiskBaglantisi cikarilmis(const QString& aygit) { return {Durum::cikarilmis, aygit}; }
    static DiskBaglantisi kabloVar() { return {Durum::kabloVar, {}}; }
    static DiskBaglantisi yok() { return {Durum::yok, {}}; }
    bool operator==(const DiskBaglantisi&) const = default;
};

// The state with what is known of the USB device.
struct BaglantiSonucu {
    DiskBaglantisi durum;
    std::optional<double> hiz; // USB link speed, bits per second
    std::optional<QString> seri;
    bool operator==(const BaglantiSonucu&) const = default;
};

// The system's volumes (process-wide, thread-safe), running programs through `komut`.
Birimler& sistemBirimleri();

// Every function below keeps no state, reports no error and logs nothing: a failure shows as none,
// an empty description, false or `yok`. They block while their child programs run and may be called
// from any thread. UUIDs are compared in any letter case.

// The mount path of the mounted volume with this UUID (the first in mount order), or none. An absent
// or empty UUID gives none without looking.
std::optional<QString> birim(const std::optional<QString>& uuid, Birimler& birimler = sistemBirimleri());

// The block device of a mount: by its device numbers, else by its source node; none when unknown.
const BlokAygit* aygitBul(const std::vector<BlokAygit>& aygitlar, const Baglama& b);

// The description of what `yolVeyaAygit` names: a path on a mounted volume, a device node or a
// device identifier ("sdb1"). Empty when nothing is known of it.
Tanim bilgi(const QString& yolVeyaAygit, Birimler& birimler = sistemBirimleri());
std::optional<QString> birimUUID(const QString& yolVeyaAygit, Birimler& birimler = sistemBirimleri());

// The file system of the volume mounted deepest above the path `yol`, as the mount table names it
// ("ext4", "vfat", "exfat"); for a FUSE block file system (ntfs-3g, exfat-fuse) the device probe's
// name ("ntfs") when the probe knows it. None when no mount holds the path.
std::optional<QString> dosyaSistemi(const QString& yol, Birimler& birimler = sistemBirimleri());

// Why the volume holding `yol` cannot hold backups, naming what works: FAT, exFAT and NTFS keep no
// hard links or file owners, so copies could not share unchanged files and would lose owners. None
// for any other file system, and when the file system is unknown.
[[nodiscard]] std::optional<QString> birimSorunu(const QString& yol, Birimler& birimler = sistemBirimleri());

// The identity of this mounting of the volume at `yol`, new with every mount of it (an unmount and
// a mount again from the file manager, a loop device, a card reader that keeps its device node): its
// UUID (the empty text when unknown), one space, then "m" and the kernel's unique mount id where the
// kernel has one, else "i", the mount table's id, "-" and when that mount was first seen (ms since
// 1970, kept in the state folder until the volume is seen away, see takilisUnut). None when there
// is no device node or the volume is not mounted.
std::optional<QString> takilis(const QString& yol, Birimler& birimler = sistemBirimleri());
// The volume of UUID `uuid` was seen away: a mount table id seen for it from now on is a new mount.
void takilisUnut(const std::optional<QString>& uuid);

// Whether a mounting identity is the one recorded in `kayit` (as in "sorulan" or "ertelendi"). An
// unknown or blank identity is never a known mounting, so it never matches, an empty record included.
bool ayniTakilis(const std::optional<QString>& takilis, const QString& kayit);

// The backup disk's state: mounted, attached but unmounted, cable only, or nothing.
BaglantiSonucu baglanti(const Ayarlar& ayarlar, Birimler& birimler = sistemBirimleri());

// The USB device behind a disk (by kernel name), or none when it is not on USB or `ad` is empty.
std::optional<UsbKimligi> usbAygittan(const QString& ad, Birimler& birimler = sistemBirimleri());
// The connected USB device with exactly this serial number: (`seri`, its link speed), or none.
std::optional<UsbKimligi> usbSeriden(const QString& seri, Birimler& birimler = sistemBirimleri());

// Mounts an attached, unmounted volume again (the device identifier of `cikarilmis`). True when it
// is mounted afterwards.
bool yenidenBagla(const QString& aygit, Birimler& birimler = sistemBirimleri());

// Waits between tries; tests pass one that only records.
using Bekleyici = std::function<void(std::chrono::milliseconds)>;
void uyu(std::chrono::milliseconds sure);

// Ejects the whole disk holding the volume at `yol`: flushes the file systems once, then up to 3
// tries, 5 s apart, of unmounting each of its partitions and powering the disk off (or detaching a
// loop device). True when the disk was ejected; false without doing anything when `yol` is not on
// a known disk. On failure `neden`, when given, holds the words of the last unmount that failed.
bool cikar(const QString& yol, Birimler& birimler = sistemBirimleri(), const Bekleyici& bekle = uyu,
           QString* neden = nullptr);

// Why the disk stayed, as a sentence for the user, from the words of the unmount that failed: an app
// holds it, this user may not unmount it, or the tool's own words.
QString cikarmaEngeli(const QString& neden);

} // namespace Disk
