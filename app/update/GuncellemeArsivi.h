#pragma once
// The downloaded update archive: its signature, its contents, its unpacking and its installation.
// An archive is a gzip-compressed tar of an install prefix (bin/dravik-ombrel, lib/dravik-ombrel/,
// share/dravik-ombrel/ with Info.json), signed with the maker's Ed25519 key.

#include "platform/Calistirici.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace GuncellemeArsivi {

// Checks the Ed25519 signature `imza` (base64) of the whole file with the public key `anahtar`
// (base64 of the 32 raw key bytes). Gives the reason when the file is not signed by that key.
[[nodiscard]] std::optional<QString> imzaDogrula(const QString& dosya, const QString& imza,
                                                 const QString& anahtar);

// Checks a plain (uncompressed) tar archive, entry by entry, before anything of it is unpacked. Refused:
// an absolute name or a ".." component; a symbolic link whose target is absolute or holds ".."; an
// entry below a symbolic link of the archive; a hard link to such a name; any type but a file, a
// folder, a symbolic or a hard link; a global or a second extended header before one entry, or a
// second long name or long link target; an extended header field other than the names, the times
// and the owners (a sparse map, a size of its own: what tar would read differently); a size beyond
// the archive's own length; a damaged header. Gives the reason of the first refusal.
[[nodiscard]] std::optional<QString> tarDenetle(const QString& tar);

// Checks the unpacked tree at `kok` as it lies on the disk (lstat, no link followed), so that
// nothing tar made can differ from what tarDenetle read: only regular files, folders and symbolic
// links with a relative target without ".." are allowed, and no file shares its inode with anything
// outside the tree. Then gives folders mode 0755 and files 0755 or 0644 (executable or not):
// never setuid, setgid, sticky or writable by others. Gives the reason of the first refusal.
[[nodiscard]] std::optional<QString> agacDenetle(const QString& kok);

// How much the decompressed archive may occupy: `kat` times the download, and at least `taban`
// bytes (a small archive of many small files pads each to 512 bytes).
inline constexpr qint64 acilmaKati = 20;
inline constexpr qint64 acilmaTabani = 256LL * 1024 * 1024;
qint64 acilmaSiniri(qint64 indirilen);

// Unpacks the signed archive `arsiv` into the empty folder `hedef`: decompressed beside it (stopped
// at `enCok` bytes), checked with tarDenetle, unpacked by tar without taking over owners or modes,
// then checked again on the disk with agacDenetle. Gives the reason on failure.
[[nodiscard]] std::optional<QString> ac(const QString& arsiv, const QString& hedef, Calistirici& calistirici,
                                        qint64 enCok);

// Checks the version of the unpacked prefix `yeni` (the build "CFBundleVersion" of its Info.json):
// it must be the one the feed offered (`beklenen`), and above the running build `calisan`, so that
// an older signed release is never installed under a newer number.
[[nodiscard]] std::optional<QString> surumDenetle(const QString& yeni, const QString& beklenen,
                                                  const QString& calisan);

// The parts of a prefix that belong to the application, relative to it.
const QStringList& parcalar();

// How the exchange moves the parts and how long the new version may take to answer; tests hold
// failing moves.
struct Yerlestirme {
    std::function<std::optional<QString>(const QString&, const QString&)> degistir; // Takas::degistir
    std::function<std::optional<QString>(const QString&, const QString&)> tasi;     // DosyaSistemi::tasi
    int baslamaSuresiSn = 30; // "--surum" of the new version gets this long, then it is taken as failed
};

// The journal of an exchange: "." + the prefix's name + ".guncelleme.json", in the folder that holds
// the prefix (where the preparation folder lies too).
QString gunlukYolu(const QString& onek);

// Puts the unpacked prefix `yeni` in place of the parts of the install prefix `onek`, each with one
// atomic exchange, then checks that the new executable starts ("--surum" ends with 0 within the
// limit). When a step fails or the new version does not start, every part is exchanged back. Each
// step is written to the journal before and after it is made, so that a crash in between can be
// undone at the next start (yarimKalaniTamamla). On success `yeni` holds the old parts, for the
// caller to remove (then kaydiKapat). When the undo itself fails, the journal stays, nothing may be
// deleted (the old parts are in `yeni`) and the text names what lies where. Gives the reason on
// failure.
[[nodiscard]] std::optional<QString> yerlestir(const QString& yeni, const QString& onek,
                                               Calistirici& calistirici, const Yerlestirme& y = {});

// True while the journal of `onek` tells of an exchange that is not done: the preparation folder
// holds parts of the installation and must stay.
bool yarimKaldi(const QString& onek);

// Ends what a finished exchange left: removes the journal (after the caller removed the
// preparation folder).
void kaydiKapat(const QString& onek);

// At a start: an exchange that a crash or a failed undo left half done is reverted by its journal
// (each step checked on the disk by its inodes, so a step made just before a crash counts), the
// preparation folder and the journal are removed; a finished one only loses its preparation folder
// and journal. None when nothing was left or all went well, else the reason (the journal stays for
// the next try). Gives in `yapildi` whether there was anything to do.
[[nodiscard]] std::optional<QString> yarimKalaniTamamla(const QString& onek, bool* yapildi = nullptr,
                                                        const Yerlestirme& y = {});

} // namespace GuncellemeArsivi
