#pragma once
// The encrypted image on the backup disk: its password in the user's keyring, attaching it at the
// state folder's mount point (read-only for browsing, writable for a backup), detaching it, clearing
// dead attachments of it, and compaction.

#include "core/Ayarlar.h"
#include "core/Disk.h"
#include "platform/ImajAraci.h"
#include "platform/ParolaDeposu.h"

#include <QString>
#include <atomic>
#include <functional>
#include <optional>

namespace Disk {

// What the image operations work with. The system's one uses the real tools; tests hold doubles,
// another state measure and waits that do not sleep.
struct ImajOrtami {
    ImajAraci& arac;
    ParolaDeposu& depo;
    Calistirici& calistirici; // for the programs of the image operations
    std::function<Baglanti()> durum = imajDurumu;
    int ayirmaDenemesi = 5;                                      // tries of a detach
    std::function<void()> ayirmaBeklemesi;                       // between two tries; empty: 5 seconds
    std::function<double(const QString&)> bosYer = Disk::bosYer; // free bytes of the volume of a path
};

// The real tools, running their programs through sistemCalistiricisi().
ImajOrtami& sistemImajOrtami();

// True after this process attached the image read-only (until saltKapat closes it, or a writable
// attach by this process). The window's quit logic reads it.
extern std::atomic<bool> saltAcildi;

// The image password: in test mode OMBREL_TEST_PAROLA when not empty; otherwise the keyring item of
// service `ayarlar.anahtar` and the user's account, with leading and trailing line breaks removed
// (spaces kept). None when it is missing or the keyring refuses.
std::optional<QString> parola(const Ayarlar& ayarlar, ParolaDeposu& depo);
std::optional<QString> parola(const Ayarlar& ayarlar);

// The sentence for an image password the keyring did not give, saying why and what to do: the
// keyring is locked, no keyring service answers, or the item is missing. Blocks while `depo` answers.
QString parolaYokMetni(ParolaDeposu& depo);
// The same for a keyring in the state `durum` (acik: it answers, the item is missing).
QString parolaYokMetni(ParolaDepoDurumu durum);
// The sentence for a password from the keyring that the image's tool refused.
QString parolaYanlisMetni();
// True for a text of parolaYokMetni or parolaYanlisMetni: the keyring, not the disk, stands in the way.
bool anahtarlikSorunu(const QString& metin);

// Gives the fscrypt image `imaj` (opened by `parola`) a new random daily key, kept in the keyring
// beside the password (service `ayarlar.anahtar` + ".imaj-anahtari"), so that attaching it needs no
// password hashing. The password keeps opening it; the daily keys given before are taken off it. The
// store's identity is recorded as proved. None when the key was given, else why not (the image takes
// no key, the keyring refused, the tool's words).
[[nodiscard]] std::optional<QString> anahtarVer(const QString& imaj, const Ayarlar& ayarlar,
                                                const QString& parola,
                                                ImajOrtami& ortam = sistemImajOrtami());

// Attaches the image `imaj` at Yol::mnt(), read-only when `salt`. Already writable, or read-only
// when read-only is asked: nothing to do. A read-only attachment is detached before a writable one.
// The daily key from the keyring opens it when it can, the password otherwise; an fscrypt image that
// the key did not open gets a new one (anahtarVer) after the password opened it. The identity of the
// store (ImajAraci::kimlik) proved by the key or the password is recorded in the state folder for the
// disk; a store whose identity differs from the recorded one is opened by the password only, and
// recorded anew when it opens it. The store just opened is taken through the tool (ImajAraci::tut)
// and refused, detached again, when it is not this user's by then; a writable one stays held until
// the detach, and Yol::imajKoku names it. Only that store's identity is ever recorded.
// None on success, else the error text (parolaYokMetni, parolaYanlisMetni, the tool's words, "attach
// failed (N)").
[[nodiscard]] std::optional<QString> imajiBagla(const QString& imaj, const Ayarlar& ayarlar, bool salt,
                                                ImajOrtami& ortam = sistemImajOrtami());

// Why the store folder at `imaj` is not this user's own, as a sentence for the user: a symbolic link
// stands at its name, or the folder belongs to another user (one who can write the disk's top folder
// may have put it there). None when it is the user's own folder or when nothing is there. Reads the
// name without following it.
std::optional<QString> yabanciImaj(const QString& imaj);

// The sentence of an attach refused because what stood at the store's name `imaj` (another user's
// folder, a link, a folder swapped in while it was opened) was not the user's store. imajiBagla's
// error then starts with it, the tool's words following in parentheses.
QString yerindeDegilMetni(const QString& imaj);

// True while the image is attached writable at Yol::mnt() and can be written: the attachment
// answers (its daemon lives, an fscrypt folder's key is in the kernel) and the store is writable to
// this process. Reads the mount table, and looks at the mount point only when something is there.
// While this process holds the store it attached writable, the mount point's state does not count:
// the held store must still be the one proved, with its key in the kernel, and writable.
bool yazilabilirBagli(ImajOrtami& ortam = sistemImajOrtami());

// Why the store this process holds (Yol::imajKoku) can no longer be taken for the one proved at the
// attach: another store's identity, its key gone, or not writable. None when it can, or when nothing
// is held. Checked before a copy is named and before a backup is called done.
[[nodiscard]] std::optional<QString> tutulanSorunu(ImajOrtami& ortam = sistemImajOrtami());

// Finishes what an earlier process left open of `imaj` with nothing attached at Yol::mnt() any more
// (an fscrypt folder whose key stayed in the kernel after its attachment went away). None when
// nothing is left open, else why it stays.
[[nodiscard]] std::optional<QString> kilidiBitir(const QString& imaj, ImajOrtami& ortam = sistemImajOrtami());

// Flushes to its disk what was written into the image attached at Yol::mnt() (ImajAraci::esitle);
// nothing when none is attached.
void imajiEsitle(ImajOrtami& ortam = sistemImajOrtami());

// Detaches the image at Yol::mnt() after a sync, in up to `ayirmaDenemesi` tries; never lazily. A
// store held by this process is let go and locked by the name it has now.
// None on success or when nothing is attached; else the tool's last output, or "meşgul".
[[nodiscard]] std::optional<QString> imajiAyir(ImajOrtami& ortam = sistemImajOrtami());

// Detaches the dead attachments of `imaj`, and a dead one at Yol::mnt(): a plain detach, then a lazy
// one when that fails. Live attachments are left alone. Each one is logged.
void artiklariAyir(const QString& imaj, ImajOrtami& ortam = sistemImajOrtami());

// Closes this process's read-only attachment. None on success or when there is nothing to close.
[[nodiscard]] std::optional<QString> saltKapat(ImajOrtami& ortam = sistemImajOrtami());

struct SikistirmaSonucu {
    bool tamam = false;
    double kazanc = 0; // bytes freed on the disk, never negative
};

// Compaction. The Linux image (a folder of encrypted files) has nothing to compact: the password is
// checked and the free space of the image's volume measured before and after (one statvfs each, never
// a walk of the image), so the gain is what was freed meanwhile (usually 0).
SikistirmaSonucu sikistirOlc(const QString& imaj, const Ayarlar& ayarlar,
                             ImajOrtami& ortam = sistemImajOrtami());
bool sikistir(const QString& imaj, const Ayarlar& ayarlar, ImajOrtami& ortam = sistemImajOrtami());

} // namespace Disk
