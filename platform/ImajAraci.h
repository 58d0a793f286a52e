#pragma once
// The tool behind the encrypted image: creating it, attaching it at a mount point with the password
// on standard input, detaching it, and the attachments the mount table lists for it. An image is
// either a folder encrypted by the file system itself (fscrypt) or a gocryptfs cipher folder; the
// kind is read from the disk.

#include "platform/Calistirici.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

// One attachment of an image, as the mount table lists it.
struct ImajBaglamasi {
    QString imaj;  // the image the attachment shows (as the mount table names it)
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
        kapali,    // an ext4 volume whose `encrypt` feature is off
        gocryptfs, // no native encryption here
    };
    Hal hal = Hal::gocryptfs;
    // The administrator commands that bring the volume to `fscrypt` (hazirlik: the setup of the
    // machine when missing and of the volume; kapali: the one command that turns the feature on), each
    // as the program's absolute path and its arguments; empty otherwise.
    std::vector<QStringList> yonetici;
};

class ImajAraci {
public:
    virtual ~ImajAraci() = default;

    // Creates a new image at `imaj`, where nothing exists yet, protected by `parola` (given on
    // standard input exactly as it is). Leaves nothing behind when it fails. The system's tool makes a
    // gocryptfs folder for a name ending in ".gocryptfs", else the kind the volume offers.
    virtual Sonuc olustur(const QString& imaj, const QString& parola) = 0;

    // Attaches the image at the folder `hedef`, read-only when `salt`. The password goes on standard
    // input; the tool's daemon runs in a session of its own, outside the caller's process group.
    virtual Sonuc bagla(const QString& imaj, const QString& hedef, const QString& parola, bool salt) = 0;

    // Detaches what is attached at `hedef`. `tembel` detaches lazily; it is meant only for a dead
    // attachment, whose daemon is gone.
    virtual Sonuc ayir(const QString& hedef, bool tembel) = 0;

    // The attachments whose image is `imaj` or whose mount point is `hedef`, both compared as
    // canonical paths, in the mount table's order (the newest last).
    virtual std::vector<ImajBaglamasi> baglamalar(const QString& imaj, const QString& hedef) = 0;

    // False when the attachment at `hedef` is dead (its daemon is gone and every access fails).
    virtual bool canli(const QString& hedef) = 0;

    // Flushes every file system to its disk.
    virtual void esitle() = 0;

    // The kind of the image at `imaj`; yok when nothing there is an image.
    virtual ImajTuru tur(const QString& imaj) = 0;

    // What the volume mounted at `birim` offers a new image made by this process (which kind olustur
    // makes there): fscrypt images need a process that may make bind mounts.
    virtual BirimDestegi destek(const QString& birim) = 0;

    // Runs the administrator command of destek(birim) for the `hazirlik` state (it needs root). The
    // `kapali` state is never changed here: turning a file-system feature on is the user's decision.
    virtual Sonuc hazirla(const QString& birim) = 0;
};

namespace ImajAraclari {

// The system's image tool running its programs through `calistirici`: each call goes to the kind
// the disk shows (for a new image, the kind the volume offers).
std::unique_ptr<ImajAraci> sistem(Calistirici& calistirici);

// The tools of one kind each.
std::unique_ptr<ImajAraci> gocryptfs(Calistirici& calistirici);
std::unique_ptr<ImajAraci> fscrypt(Calistirici& calistirici);

} // namespace ImajAraclari
