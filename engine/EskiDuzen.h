#pragma once
// Moving the backup of an image of the old layout ("DRIVE" and "_son-yedek.txt" at the image's root,
// perhaps "_eski") into the dated-copy layout under "yedekler".

#include "core/Ayarlar.h"

#include <QDateTime>

namespace Yedekleme {

// For "DRIVE", then "_eski", at the root of the mounted image (Yol::mnt()): a folder holding nothing
// but ".DS_Store" is removed silently; a non-empty "DRIVE" becomes "DRIVE" inside a new dated copy
// when Yol::yedekler() holds no dated copy yet, named after the modification time of
// "_son-yedek.txt" at the root (`simdi` when that cannot be read); any other non-empty folder, or an
// item of that name that is no readable folder, stays untouched with a note in the log. The move
// never replaces anything; when it fails, "DRIVE" stays, a warning is logged and the dated folder
// made for it is removed again, so the next run tries once more. The settings are not used. Never
// fails; call with the image attached for writing.
void eskiDuzeniTasi(const Ayarlar& ayarlar, const QDateTime& simdi = QDateTime::currentDateTime());

} // namespace Yedekleme
