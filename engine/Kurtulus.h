#pragma once
// The recovery files of a disk backup. Inside the attached image's "meta" folder: the recipe, the
// restore-first list and the program lists. On the backup disk's root, outside the image: a README
// that explains how to restore with and without the application, the application's own archive and
// its checksum file, so that any Linux computer can start over from the disk.
// Namespace Kurtulus has three parts: this header (the recovery files; the README's text is built in
// engine/KurtulusMetni.cpp), engine/Tarif.h (the recipe) and engine/ArsivHazirligi.h (the archive a
// run builds ahead).

#include "core/Ayarlar.h"
#include "core/Yol.h"
#include "engine/ArsivHazirligi.h"
#include "engine/Tarif.h"
#include "platform/ImajAraci.h"

#include <QJsonArray>
#include <QSet>
#include <QString>
#include <future>
#include <map>
#include <optional>
#include <vector>

namespace Kurtulus {

// ---- Inside the image ----------------------------------------------------------------------------

// The installed-program list in its three stored forms, as the program inventory renders it:
// the records, the plain text and the Homebrew bundle text (empty when there is no brew entry).
struct ProgramListesi {
    QJsonArray kayitlar;
    QString metin;
    QString brewfile;
};

// True when the user's first preferred language is Turkish (LANGUAGE's first entry, else the first
// set of LC_ALL, LC_MESSAGES and LANG, begins with "tr"). Computed on every use.
bool turkce();

// Writes "tarif.json", "oncelik.txt", "programlar.json", "programlar.txt" and "Brewfile" into the
// meta folder of the image attached read-write at Yol::mnt(); "oncelik.txt" and "Brewfile" are
// deleted when their text is empty. Never fails: the recipe and the JSON program list log a warning,
// every other failure is silent. `imajBirimAdi` is the image's volume name when it has one. True when
// the meta folder now holds this run's Brewfile: the caller hands it to kokuYaz for the README.
bool tarifYaz(const Ayarlar& ayarlar, const QString& sonKopya, const ProgramListesi& programlar,
              const std::optional<QString>& imajBirimAdi = std::nullopt);
// The same with the program list as the inventory finds it now, with the user's edits applied.
bool tarifYaz(const Ayarlar& ayarlar, const QString& sonKopya,
              const std::optional<QString>& imajBirimAdi = std::nullopt);
// The inventory's program list in the three forms the recipe stores.
ProgramListesi programListesi(const Ayarlar& ayarlar);

// The priority list file at `yol` with its "@" include lines expanded (paths relative to the
// including file's folder); an include that cannot be read or closes a cycle becomes the comment
// line "# <line>: okunamadı". None when the file itself cannot be read or is in `acilan`.
std::optional<QString> oncelikAc(const QString& yol, const QSet<QString>& acilan = {});

// ---- On the disk's root --------------------------------------------------------------------------

// The folders at the top of one computer's dated copies.
struct KlasorKopyalari {
    bool bu = false;                      // this computer
    QString bilgisayar;                   // its name as its copies record it; empty when they record none
    std::map<QString, QString> klasorler; // folder name -> the newest of its copies that holds it
    bool operator==(const KlasorKopyalari&) const = default;
};

// The application's archive on the disk ("Dravik-Ombrel-linux-<arch>.tar.gz").
QString dmgAdi();
// The archive's one top folder, which it unpacks into the home folder ("Dravik-Ombrel").
QString arsivKlasoru();
// "KURTULUS-OKU.txt" in Turkish, else "RESTORE-README.txt".
QString okuAdi();
// Version and build, "1.2(57)".
QString surumYapi();
// The record of the last archive this computer wrote ("1.2(57) <sha256>"): the state folder +
// "/kurtulus-dmg.txt". A disk's archive is current only when it hashes to the one recorded here.
QString dmgKaydi();
// The README's first line, which marks it as the system's own.
QString isaret();
// True when `ilkSatir` (a README's first non-empty line) is a signature of this system, in either
// language and of any version.
bool bizimMi(const QString& ilkSatir);

// A text as one POSIX shell word in single quotes, safe to paste whatever it holds.
QString tirnak(const QString& metin);

// Writes the README and, unless the disk's archive and checksum file are this user's own files, the
// archive hashes to the one dmgKaydi() records for the running build and the checksum file says so,
// the archive and its checksum on the disk mounted at `birim`. Each goes through
// a hidden temporary name, made new (a link there is removed, never followed) in the top folder held
// open by descriptor, and a rename into place; the archive is the one built ahead in `hazirlik`, when
// given, as dmgYaz takes it. A README on the disk that this system did not write is first moved
// aside, never overwritten. `brewfile` is tarifYaz's answer for `sonKopya`: the Turkish README then
// names the image's Brewfile; `kopyalar` is klasorKopyalari of the image, for the README's folders.
// Gives none on success, otherwise an error text. Never throws.
[[nodiscard]] std::optional<QString> kokuYaz(const Ayarlar& ayarlar, const QString& birim,
                                             const std::optional<QString>& sonKopya,
                                             const std::optional<QString>& imajBirimAdi, bool brewfile,
                                             ArsivHazirligi* hazirlik = nullptr,
                                             const std::vector<KlasorKopyalari>& kopyalar = {});

// Starts building the archive of the running build into the state folder's cache, beside the caller,
// when the disk's archive is not current, the cache holds none of this installation and the
// application runs from an install prefix, so that the finishing step only copies it; the next
// dmgYaz of this build given the same `hazirlik` takes it (waiting for it if need be); a build
// already held there is not started again. Gives the build's outcome (none or an error text), or an
// empty future when nothing was started. A build that is never taken is ended when `hazirlik` goes.
[[nodiscard]] std::shared_future<std::optional<QString>> dmgHazirla(const QString& birim,
                                                                    ArsivHazirligi& hazirlik);

// Builds the archive of the install prefix (its executables and libraries without their debug
// information) with /usr/bin/tar and pigz, else gzip, in the state folder's cache, once for each
// installation (or takes the one dmgHazirla built into `hazirlik`, when given), copies it to the
// disk under a hidden temporary name, renames it into place, then writes the checksum file (in the
// form `sha256sum -c` checks in the disk's root, headed by a comment line with the build and the
// archive's length) and the record. Refuses when the application does
// not run from an install prefix. Gives none or an error text.
[[nodiscard]] std::optional<QString> dmgYaz(const QString& birim, ArsivHazirligi* hazirlik = nullptr);

// The sentence that names the disk's top folder at `birim` when users other than this one can write
// it (its group or everyone may, or another user owns it); none otherwise. kokuYaz logs it.
std::optional<QString> kokPaylasimi(const QString& birim);

// The README's text for the same inputs as kokuYaz. Its commands open an image of kind `tur`; without
// it the kind is read from the disk (gocryptfs when the disk shows none).
// `kopyalar` (klasorKopyalari of the image) names the folders of every computer that backs up into it.
QString okuMetni(const Ayarlar& ayarlar, const QString& birim, const std::optional<QString>& sonKopya,
                 const std::optional<QString>& imajBirimAdi, bool brewfile,
                 std::optional<ImajTuru> tur = std::nullopt,
                 const std::vector<KlasorKopyalari>& kopyalar = {});

// The folders of every computer that backs up into the image in `yedekler`, by computer
// (Kopyalar::yazanlar), this one's first: two computers' folders of the same name are two folders,
// each with that computer's own newest copy. Read while the image is attached, for the README written
// after it is detached.
std::vector<KlasorKopyalari> klasorKopyalari(const QString& yedekler = Yol::yedekler());

// The user's own steps for the README: the typed note (trimmed), else the note file's content; none
// when empty, unreadable, or when it holds a private key (logged as a warning).
std::optional<QString> notIcerik(const Ayarlar& ayarlar);

} // namespace Kurtulus
