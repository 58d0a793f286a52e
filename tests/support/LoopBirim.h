#pragma once
// A file-backed ext4 volume (with the `encrypt` feature, as fscrypt needs it) on a loop device, mounted in a
// temporary folder, for tests that need a real disk: created with the given UUID (a fresh random one by
// default, so that test runs side by side never see each other's volume) and label, removed by its own device
// when the object ends. Needs root and /dev/loop-control; `neden()` tells why it cannot be made (callers
// GTEST_SKIP). A test killed before its end leaves the volume mounted; the next volume made in the same
// temporary folder removes it.

#include "platform/Baglamalar.h"

#include <QString>
#include <QTemporaryDir>
#include <optional>

class LoopBirim {
public:
    // Creates the volume (`boyutMiB` MiB) with the file system `tur` and mounts it: "ext4"; "vfat",
    // whose UUID is a volume id (the first 8 hex digits of `uuid`, read back as "XXXX-XXXX"), mounted
    // through fusefat when the kernel has no FAT driver; "ntfs" through ntfs-3g, with the serial that
    // mkfs.ntfs picks as its UUID. An ext4 volume has the `encrypt` feature unless `sifreleme` is false.
    // On failure `hazir()` is false.
    explicit LoopBirim(const QString& uuid = rastgeleUuid(),
                       const QString& etiket = QStringLiteral("OMBRELTEST"), int boyutMiB = 32,
                       const QString& tur = QStringLiteral("ext4"), bool sifreleme = true);
    ~LoopBirim();
    LoopBirim(const LoopBirim&) = delete;
    LoopBirim& operator=(const LoopBirim&) = delete;

    // A new random UUID in upper case, as macOS spells volume UUIDs.
    static QString rastgeleUuid();

    // A shell command for the start of a new mount namespace: it lets go of the namespace's copies of
    // loop volumes and FUSE folders (other tests' disks), except the mount at the path held in the
    // shell variable `tut` (none when empty). A copy kept alive would hold such a volume busy after
    // its own test unmounts it, and tune2fs or a detach there would fail.
    static QString kopyalariBirakan(const QString& tut = {});

    // Removes the volumes that test processes since ended (killed at their time limit) left in the
    // temporary folder: their mounts, an image mounted on them included, their loop devices and
    // their folders. Each volume's folder names its owner (pid and start time); a living owner's
    // volume, another test's running beside, is left alone. Every new volume calls this first.
    static void olulerinkiniKaldir();

    // Why a loop volume cannot be made here (not root, no loop devices), or none when it can.
    static std::optional<QString> olmazsa();

    bool hazir() const { return hata_.isEmpty(); }
    QString hata() const { return hata_; }

    QString uuid() const { return uuid_; } // as given to mkfs.ext4 (stored in lower case), or vfat's id
    QString etiket() const { return etiket_; }
    QString aygit() const { return aygit_; } // "/dev/loopN"
    QString ad() const;                      // "loopN"
    QString baglamaNoktasi() const { return nokta_; }
    QString gecici() const { return dizin_.path(); } // the temporary folder (image file, mount point)
    bool bagli() const;

    // Unmounts the volume, leaving the loop device attached. True when it is no longer mounted.
    bool ayir();
    // Mounts it again at its mount point.
    bool bagla();
    // Forgets the device after someone else detached it (so the destructor leaves it alone).
    bool aygitVar() const;

private:
    bool bizim(const Baglama& b) const; // a mount of this volume

    QTemporaryDir dizin_;
    QString uuid_, etiket_, aygit_, nokta_, hata_, tur_;
};
