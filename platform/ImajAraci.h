#pragma once
// The tool behind the encrypted image: creating it, attaching it at a mount point with the password
// on standard input, detaching it, and the attachments the mount table lists for it.

#include "platform/Calistirici.h"

#include <QString>
#include <memory>
#include <vector>

// One attachment of an image, as the mount table lists it.
struct ImajBaglamasi {
    QString imaj;  // the image the attachment shows (as the mount table names it)
    QString hedef; // the mount point
    bool saltOkunur = false;
};

class ImajAraci {
public:
    virtual ~ImajAraci() = default;

    // Creates a new image at `imaj`, where nothing exists yet, protected by `parola` (given on
    // standard input exactly as it is). Leaves nothing behind when it fails.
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
};

namespace ImajAraclari {

// The system's image tool (gocryptfs on Linux) running its programs through `calistirici`.
std::unique_ptr<ImajAraci> sistem(Calistirici& calistirici);

} // namespace ImajAraclari
