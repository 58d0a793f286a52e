#pragma once
// The system's volumes and block devices, as a seam: what is mounted, the block devices with their
// whole disks and partitions, file-system UUIDs and labels, the USB device behind a disk, and the
// operations that mount, unmount and power off. The algorithms over these facts live in Disk.

#include "platform/Baglamalar.h"
#include "platform/Calistirici.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// One block device: a whole disk or a partition of one.
struct BlokAygit {
    QString ad;           // kernel name, the device identifier ("sdb1", "loop3")
    QString dugum;        // device node ("/dev/sdb1")
    QString butunDisk;    // the whole disk's name ("sdb"); its own name for a whole disk
    bool bolum = false;   // a partition of `butunDisk`
    QStringList bolumler; // for a whole disk: its partitions' names, in the kernel's order
    unsigned major = 0, minor = 0;
    bool cikarilabilir = false; // removable medium
    bool sicakTakilir = false;  // on a bus that can be unplugged (USB, ...), or a loop device
    bool dongu = false;         // a loop device (a file-backed disk)
    bool saltOkunur = false;
};

// The file-system identity read from a device.
struct BirimKimligi {
    std::optional<QString> uuid;
    std::optional<QString> etiket;
    std::optional<QString> tur; // file-system type as udev or the probe names it ("ext4", "ntfs")
};

// The USB device a disk hangs on.
struct UsbKimligi {
    std::optional<QString> seri;
    std::optional<double> hiz; // link speed in bits per second
};

class Birimler {
public:
    virtual ~Birimler() = default;

    // The mounted file systems, in the kernel's order (the newest last).
    virtual std::vector<Baglama> baglamalar() = 0;
    // Every block device, whole disks each followed by their partitions.
    virtual std::vector<BlokAygit> aygitlar() = 0;
    // UUID and label of the file system on a device node; empty fields when unknown.
    virtual BirimKimligi kimlik(const QString& dugum) = 0;
    // The USB device above a block device (by kernel name), or none when it is not on USB.
    virtual std::optional<UsbKimligi> usbAygittan(const QString& ad) = 0;
    // Every connected USB device that reports a serial number.
    virtual std::vector<UsbKimligi> usbAygitlari() = 0;

    // Mounts a device (by kernel name) at a place of the system's choosing. True on success.
    virtual bool bagla(const QString& ad) = 0;
    // Unmounts every mount of a device (by kernel name). True when none is left.
    virtual bool ayir(const QString& ad) = 0;
    // The same, with the words of the last unmount that failed in `neden` (empty when none said why).
    virtual bool ayir(const QString& ad, QString& neden) {
        neden.clear();
        return ayir(ad);
    }
    // Takes a whole disk away: powers it off, or detaches a loop device. True on success.
    virtual bool kapat(const QString& butunDisk) = 0;
    // Flushes every file system to its disk.
    virtual void esitle() = 0;
};

// Where the Linux implementation looks and what it may run.
struct BirimlerAyari {
    QString sys = QStringLiteral("/sys");       // sysfs root
    QString dev = QStringLiteral("/dev");       // device nodes (and disk/by-uuid, disk/by-label)
    QString udev = QStringLiteral("/run/udev"); // udev's database (data/b<major>:<minor>)
    // Where a volume is mounted again without udisks (root only); empty: /media/<user>.
    QString baglamaKoku;
    // The mount table; none reads /proc/self/mountinfo.
    std::function<std::vector<Baglama>()> baglamaListesi;
    // udisksctl when present; empty path: never used.
    QString udisksctl = QStringLiteral("/usr/bin/udisksctl");
    // Whether the program may mount and unmount anything (root); none: asked of the kernel.
    std::optional<bool> yonetici;
};

// The system's volumes, running programs through `calistirici` (which must outlive the result).
// Every call reads the system afresh, except the probe of a device without udev's links, which runs
// again only when the device's state changed (its node, medium, image file, udev event or mounts).
// May be used from any thread.
std::unique_ptr<Birimler> linuxBirimleri(Calistirici& calistirici, BirimlerAyari ayar = {});
