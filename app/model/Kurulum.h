#pragma once
// Setting up the encrypted image on a chosen backup volume: storing its password in the user's
// keyring, preparing the volume for native encryption where it has it, and creating the image,
// without erasing or reformatting the volume.
// Namespace Kurulum has three parts: this header (creating the image), app/Birim.h (the volumes
// offered for it) and app/KurulumAjan.h (the background agent).

#include "core/Ayarlar.h"
#include "core/DiskImaj.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace Kurulum {

// The label of the keyring item that holds the image password.
inline constexpr const char* parolaEtiketi = "Dravik Ombrel";

// The fewest characters a new image password has, counted as the user perceives them (extended
// grapheme clusters, not bytes or UTF-16 units).
inline constexpr int parolaEnAz = 8;
int parolaUzunlugu(const QString& parola);

// Stores `parola` as the keyring item of service `ayarlar.anahtar` and the user's account (label
// "Dravik Ombrel"), replacing an item of the same service and account, then reads it back with
// Disk::parola. True only when it was stored and reads back exactly equal. A password holding a line
// break is never stored (it could not be read back whole): false. Blocks while the store runs.
bool parolaKaydet(const QString& parola, const Ayarlar& ayarlar,
                  Disk::ImajOrtami& ortam = Disk::sistemImajOrtami());

// The image name the system gives a new image on the volume at `birimYolu`: "Ombrel" where the file
// system encrypts folders itself (fscrypt, also once prepared or turned on), "Ombrel.gocryptfs"
// elsewhere.
QString varsayilanImajAdi(const QString& birimYolu, Disk::ImajOrtami& ortam = Disk::sistemImajOrtami());

// The administrator commands of `destek` as lines a shell takes, each argument quoted.
QString yoneticiKomutlari(const BirimDestegi& destek);

// Whether an image named `imajAdi` on a volume in the state `hal` waits for an administrator: a
// gocryptfs image needs nothing of the volume; an fscrypt one needs the volume prepared, its feature
// turned on first where it is off, which the creation does itself when this process is root (`root`).
bool yoneticiGerekir(const QString& imajAdi, BirimDestegi::Hal hal, bool root);

// The administrator commands (one line each) the volume at `birimYolu` needs before an image named
// `imajAdi` can be made there; empty when none (yoneticiGerekir false, or the tool names none). A
// gocryptfs name never asks the volume. Blocks while the image tool looks at the volume.
QStringList yoneticiKomutSatirlari(const QString& birimYolu, const QString& imajAdi, bool root,
                                   Disk::ImajOrtami& ortam = Disk::sistemImajOrtami());

// Brings the volume at `birimYolu` to native encryption where it can: when this process is root, a
// volume that needs its fscrypt metadata, or whose `encrypt` feature is off, is prepared in full
// (ImajAraci::hazirla). None when the image can be created now; else the text to show: the step that
// failed, or (not root) what the volume needs with the administrator commands that do it.
[[nodiscard]] std::optional<QString> birimiHazirla(const QString& birimYolu,
                                                   Disk::ImajOrtami& ortam = Disk::sistemImajOrtami());

// Why an administrator's preparation did not make the volume ready.
struct HazirlikHatasi {
    bool calismadi = false; // it never ran: no pkexec or polkit here, or the administrator refused
    QString adim;           // the step that failed (check, unmount, encrypt, mount, setup), when it ran
    QString metin;          // the words of the program that failed (for the log, never a window)
    // Why no administrator was asked, when it never ran: no pkexec installed, or a program that is
    // not root's alone; `sorulmadi::hayir` when pkexec asked and was refused or had no dialog.
    enum class Sorulmadi { hayir, pkexecYok, program };
    Sorulmadi sorulmadi = Sorulmadi::hayir;
    bool bagliDegil = false; // the volume could not be mounted again after the failed step: it stays off
};

// A preparation's failure from the helper's words: its lines "STEP: words", the first step named
// the one that failed; a "mount" line after another step means the volume stayed unmounted.
HazirlikHatasi hazirlikHatasi(const QString& metin);

// True when `program`, and every folder above it up to "/", belongs to root and no one else may
// change it (no write for group or others, no symbolic link): a file an administrator may let run as
// root. A copy in a folder a user owns (a prefix the updater keeps writable) is not one.
bool rootunDegistirilemez(const QString& program);

// True when this machine can ask for an administrator's password to run `program` as root: pkexec is
// installed and the program is root's alone (rootunDegistirilemez).
bool yoneticiSorulabilir(const QString& program);

// Prepares the volume at `birimYolu` as an administrator: the program `program` in its helper mode
// (`--birim-hazirla VOLUME`) runs every step as root through pkexec, which asks for the password
// once, in the desktop's own dialog. Never run where yoneticiSorulabilir(program) is false. None on
// success.
[[nodiscard]] std::optional<HazirlikHatasi>
yoneticiOlarakHazirla(const QString& birimYolu, Calistirici& calistirici, const QString& program);

// The sentence that tells the user what came of a preparation, without any program's raw words.
QString hazirlikMetni(const HazirlikHatasi& hata);

// What a window shows for a text of imajKur on the volume at `birimYolu`: this program's own
// sentences as they are; a program's raw words (the image tool's, a preparation step's) become a
// sentence saying what failed, and the raw words go to the log.
QString penceredeHata(const QString& metin, const QString& birimYolu);

// The one sentence on what choosing a gocryptfs store over the disk's own encryption means.
QString gocryptfsSecimi();

// What a setup says when the preparation `hata` did not run and the store became a gocryptfs folder
// instead: that first, as the setup went on and succeeds, then why and what it means.
QString gocryptfsIleKuruldu(const HazirlikHatasi& hata);

// Creates the image `ayarlar.imajAdi` on the volume mounted at `birimYolu`, protected by `parola`.
// Anything already at that path is kept and counts as success; nothing is created or checked. A
// password with a line break is refused, and so is a volume that cannot hold backups (FAT, exFAT,
// NTFS: Disk::birimSorunu) or that birimiHazirla cannot make ready (its text). The image is an fscrypt
// folder (mode 0700) where the volume encrypts, a gocryptfs folder elsewhere and whenever the name
// ends in ".gocryptfs" (then the volume is not asked). None on success, else the image tool's words,
// trimmed.
[[nodiscard]] std::optional<QString> imajOlustur(const QString& birimYolu, const Ayarlar& ayarlar,
                                                 const QString& parola,
                                                 Disk::ImajOrtami& ortam = Disk::sistemImajOrtami());

// Joins the image already at `imaj` (another computer's, or one whose keyring item was lost): the
// password is tried with a read-only attach at the state folder's mount point, detached at once, and
// only a password that opened it is stored, with the daily key of an fscrypt image. Refused while a
// live attachment is at the mount point. None on success, else the text to show (a wrong password:
// parolaAcmiyor()); a refusal stores nothing. Blocks while the tools run.
[[nodiscard]] std::optional<QString> imajaKatil(const QString& imaj, const Ayarlar& ayarlar,
                                                const QString& parola,
                                                Disk::ImajOrtami& ortam = Disk::sistemImajOrtami());

// The sentence for a password that does not open the image on the disk.
QString parolaAcmiyor();

// The whole setup step in the order that keeps an existing image usable: a password with a line
// break is refused, and so is a volume that cannot hold backups, before anything is stored; an existing image
// is joined (imajaKatil), its password stored only when it opens it; a volume that cannot take the image yet
// is refused (birimiHazirla) before anything is stored; otherwise the password is stored and read back, and
// only then is the image created; when that fails, the password stored before (if any) is put back. None on
// success, else the text to show.
[[nodiscard]] std::optional<QString> imajKur(const QString& birimYolu, const Ayarlar& ayarlar,
                                             const QString& parola,
                                             Disk::ImajOrtami& ortam = Disk::sistemImajOrtami());

} // namespace Kurulum
