#pragma once
// The tool behind the encrypted image: creating it, attaching it at a mount point with the password
// on standard input, detaching it, and the attachments the mount table lists for it. An image is
// either a folder encrypted by the file system itself (fscrypt) or a gocryptfs cipher folder; the
// kind is read from the disk.

#include "platform/Calistirici.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

// One attachment of an image, as the mount table (or the link at a mount point) shows it.
struct ImajBaglamasi {
    QString imaj;  // the image the attachment shows (as the mount table or the link names it)
    QString hedef; // the mount point
    bool saltOkunur = false;
};

// The kind of an image, as the disk shows it.
enum class ImajTuru { yok, gocryptfs, fscrypt };

// What a volume offers a new image.
struct BirimDestegi {
    enum class Hal {
        fscrypt,   // the file system encrypts folders and is prepared for it
        hazirlik,  // it can, once its fscrypt metadata (and the machine's fscrypt.conf) are made
        kapali,    // an ext4 volume whose `encrypt` feature is off (it is turned on unmounted)
        gocryptfs, // no native encryption here
    };
    Hal hal = Hal::gocryptfs;
    // The administrator commands that bring the volume to `fscrypt`, in order, each as the program's
    // absolute path and its arguments (kapali: unmount, turn the feature on, mount again; then for
    // both: the setup of the machine when missing and of the volume); empty otherwise.
    std::vector<QStringList> yonetici;
};

// Who an image is, as the disk shows it: an fscrypt folder's policy key identifier and its owner's
// user id. Two images with the same identity are the same store.
struct ImajKimligi {
    QString politika;
    qint64 sahip = -1;
    // Where a held store lies for as long as it is attached ("device:inode" of the folder that a
    // gocryptfs daemon reaches its cipher files through); empty for fscrypt. Never recorded: it tells
    // the store written into from any other during one attachment only.
    QString yer;
    bool operator==(const ImajKimligi&) const = default;
};

// The exit status of an attach (bagla, anahtarlaBagla) refused because what stands at the image's
// name is not this user's store: a symbolic link, another user's folder, or a folder other than the
// one checked a moment before. Its output says what stands there.
inline constexpr int imajYerindeDegil = 200;

// The length of the random key of an image's daily unlock, in bytes.
inline constexpr int imajAnahtarUzunlugu = 32;

// The status of ImajAraci::bagla for a password that does not open the image (gocryptfs's own).
inline constexpr int parolaYanlisKodu = 12;

class ImajAraci {
public:
    virtual ~ImajAraci() = default;

    // Creates a new image at `imaj`, where nothing exists yet, protected by `parola` (given on
    // standard input exactly as it is). Leaves nothing behind when it fails. The system's tool makes a
    // gocryptfs folder for a name ending in ".gocryptfs", else the kind the volume offers.
    virtual Sonuc olustur(const QString& imaj, const QString& parola) = 0;

    // Attaches the image at the folder `hedef`, read-only when `salt`. The password goes on standard
    // input; the tool's daemon runs in a session of its own, outside the caller's process group. The
    // image's own name is never followed; what stands there must be this user's folder (else
    // `imajYerindeDegil`). A gocryptfs daemon gets the folder found there as a descriptor of its own
    // and never looks the name up again.
    // Status parolaYanlisKodu when the password does not open the image, with the tool's words.
    virtual Sonuc bagla(const QString& imaj, const QString& hedef, const QString& parola, bool salt) = 0;

    // The same with the image's random key (anahtarEkle) in place of the password: no password
    // hashing. Fails (and changes nothing) for an image that takes no such key.
    virtual Sonuc anahtarlaBagla(const QString& imaj, const QString& hedef, const QByteArray& anahtar,
                                 bool salt) {
        (void)hedef, (void)anahtar, (void)salt;
        return {1, QStringLiteral("%1 takes no key").arg(imaj)};
    }

    // Gives the image `imaj`, opened by `parola`, a second way in: the `imajAnahtarUzunlugu` random
    // bytes `anahtar`, this computer's key, named by its tag `makine`. The password keeps opening it,
    // and so do the keys of other computers that back up into the same image; this computer's earlier
    // key is taken away. The key reaches the tool through a descriptor of this process only, never a
    // file. Fails for an image that takes no such key.
    virtual Sonuc anahtarEkle(const QString& imaj, const QString& parola, const QByteArray& anahtar,
                              const QString& makine) {
        (void)parola, (void)anahtar, (void)makine;
        return {1, QStringLiteral("%1 takes no key").arg(imaj)};
    }

    // Detaches what is attached at `hedef`. `tembel` detaches lazily; it is meant only for a dead
    // attachment, whose daemon is gone.
    virtual Sonuc ayir(const QString& hedef, bool tembel) = 0;

    // Closes what the image `imaj` still holds open with no attachment left to detach (an fscrypt
    // folder's key after its attachment went away). 0 when nothing is left open.
    virtual Sonuc kilitle(const QString& imaj) {
        (void)imaj;
        return {};
    }

    // The attachments whose image is `imaj` or whose mount point is `hedef`, both compared as
    // canonical paths, in the mount table's order (the newest last).
    virtual std::vector<ImajBaglamasi> baglamalar(const QString& imaj, const QString& hedef) = 0;

    // False when the attachment at `hedef` is dead (its daemon is gone and every access fails).
    virtual bool canli(const QString& hedef) = 0;

    // True while a write at `hedef` can succeed: the attachment lives, an fscrypt folder's key is in
    // the kernel, and the store's top folder is writable to this process. Never writes.
    virtual bool yazilabilir(const QString& hedef) { return canli(hedef); }

    // Flushes to its disk the file system beneath the attachment at `hedef` (the volume that holds
    // the fscrypt folder or the gocryptfs cipher folder), and no other: a detach waits for what was
    // written into the store, not for every disk of the computer.
    virtual void esitle(const QString& hedef) = 0;

    // The identity of the image at `imaj`, read without following a link; none for a kind that has
    // none (gocryptfs) or when nothing there is an image.
    virtual std::optional<ImajKimligi> kimlik(const QString& imaj) {
        (void)imaj;
        return std::nullopt;
    }

    // Opens the store attached writable at `hedef` for writing through it, so that no name on the disk
    // is looked up again while a run writes: fscrypt the folder the link at `hedef` names, opened
    // without following a link and taken only when it is this user's own (mode 0700), encrypted and
    // with the key this user added in the kernel; gocryptfs the mount point itself, taken only while
    // every daemon serving it holds its cipher folder as a descriptor (never by name) and that folder
    // is this user's. The descriptor
    // (close-on-exec, the caller closes it), -1 for a tool with nothing to hold (every writer then
    // goes by the mount point's name), or why the store there is refused.
    virtual std::variant<int, QString> tut(const QString& hedef) {
        (void)hedef;
        return -1;
    }

    // The identity of the store held open as `fd` (by tut at `hedef`) while it can still be written
    // (fscrypt: its key in the kernel; gocryptfs: its mount answers, and `yer` names the cipher folder
    // its daemon holds), or why it cannot.
    virtual std::variant<ImajKimligi, QString> tutulanKimlik(const QString& hedef, int fd) {
        (void)hedef, (void)fd;
        return ImajKimligi{};
    }

    // How the image's own tool names the way in that the password opens, for a person's commands
    // (fscrypt: "MOUNTPOINT:PROTECTOR" for --unlock-with); none where the tool needs no such name.
    virtual std::optional<QString> parolaKoruyucusu(const QString& imaj) {
        (void)imaj;
        return std::nullopt;
    }

    // The kind of the image at `imaj`; yok when nothing there is an image.
    virtual ImajTuru tur(const QString& imaj) = 0;

    // What the volume mounted at `birim` offers a new image (which kind olustur makes there).
    virtual BirimDestegi destek(const QString& birim) = 0;

    // Does what the administrator commands of destek(birim) do (it needs root), for the user who asked
    // and only at the mount point of a volume that user may unmount and mount: for `kapali` the
    // volume is unmounted, its feature turned on and mounted again on the same folder with the options
    // it had, then it is set up like a `hazirlik` one. No link is followed at any step. Stops at the
    // first step that fails; its output then starts with "STEP: " naming it (check: refused before
    // anything changed; unmount, encrypt, mount, setup). A volume ready already passes the same
    // checks (its mount point, who it was mounted for) and is then left as it is; 0 with nothing done
    // for a volume that cannot encrypt.
    virtual Sonuc hazirla(const QString& birim) = 0;
};

namespace ImajAraclari {

// The system's image tool running its programs through `calistirici`: each call goes to the kind
// the disk shows (for a new image, the kind the volume offers).
std::unique_ptr<ImajAraci> sistem(Calistirici& calistirici);

// The attachment that a symbolic link at the mount point `hedef` makes (an fscrypt folder shown
// there), or none when `hedef` is no such link. Reads the link only, never what it points to.
std::optional<ImajBaglamasi> klasorBagi(const QString& hedef);

// False when the kernel holds nothing of the key of the encrypted folder `klasor` (locked by someone,
// the machine restarted) or the folder cannot be reached (its disk gone): a link to it shows nothing.
bool klasorAcik(const QString& klasor);

// The tools of one kind each.
std::unique_ptr<ImajAraci> gocryptfs(Calistirici& calistirici);
std::unique_ptr<ImajAraci> fscrypt(Calistirici& calistirici);

} // namespace ImajAraclari
