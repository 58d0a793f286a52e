#pragma once
// The backup disk and the encrypted image on it: finding the volume, attaching, detaching and
// compacting the image, ejecting the disk, and the space on a volume.

#include <QString>

namespace Disk {

// How the image is attached at Yol::mnt().
enum class Baglanti { yok, okuma, yazma };

// The attachment at the state folder's mount point, compared as canonical paths, from the kernel's
// mount table (never a call that could hang on a dead FUSE mount).
Baglanti imajDurumu();

// Space of the file system holding `yol`, in bytes; 0 when it cannot be measured.
double bosYer(const QString& yol);
double toplamYer(const QString& yol);
double doluYer(const QString& yol);

} // namespace Disk
