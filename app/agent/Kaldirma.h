#pragma once
// Uninstalling: the background agent, opening at login, the state folder and the user defaults go
// (and, from the window application, the program itself); the backups on the disk, the encrypted
// image, the keyring items, the SSH files and the server repository stay.

#include "app/agent/Acilis.h"
#include "app/agent/KurulumAjan.h"
#include "core/Disk.h"

#include <QString>
#include <functional>
#include <optional>

namespace Kaldirma {

// What the uninstall works with; tests hold doubles.
struct KaldirmaOrtami {
    Kurulum::AjanOrtami ajan;
    Acilis::AcilisOrtami acilis;
    std::function<std::optional<QString>()> imajiAyir;            // detach the image
    std::function<Disk::Baglanti()> imajDurumu;                   // the image's attachment now
    std::function<std::optional<QString>(const QString&)> copeAt; // move an item to the Trash
};

KaldirmaOrtami sistemKaldirmaOrtami();

// Uninstalls, in this order: refused while a backup runs; the image detached, and refused while it
// is still attached (the state folder holds its mount point); the agent; opening at login; the
// state folder to the Trash; the user defaults; with `uygulamayiCopeAt`, the program's own parts
// of the install prefix to the Trash. None on success, else the text to show; what was done before
// a failure stays done.
[[nodiscard]] std::optional<QString> kaldir(bool uygulamayiCopeAt,
                                            const KaldirmaOrtami& o = sistemKaldirmaOrtami());

} // namespace Kaldirma
