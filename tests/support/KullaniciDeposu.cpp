/*
 * Hands a test's folders and store volume to uid 65534 and runs programs under that id through
 * setpriv. The constructor checks what the machine allows, changes modes and owners, then sees to
 * the UUID link; the first two checks stop it at once, while later failures are noted in `neden_`
 * and the work goes on. The other methods count on `neden()` being empty.
 */
#include "tests/support/KullaniciDeposu.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <sys/stat.h>

KullaniciDeposu::KullaniciDeposu(GeciciOrtam& ortam, TestDepo& depo) : ortam_(ortam) {
    if (::geteuid() != 0) {
        neden_ = QStringLiteral("not root: no other user can be made the store's owner");
        return;
    }
    // A gocryptfs store is mounted through FUSE by the user himself, so /dev/fuse must be both
    // readable and writable for others. Other image kinds skip this check.
    struct stat fuse {};
    if (depo.testImaji().tur() == ImajTuru::gocryptfs &&
        (::stat("/dev/fuse", &fuse) != 0 || (fuse.st_mode & (S_IROTH | S_IWOTH)) != (S_IROTH | S_IWOTH))) {
        neden_ = QStringLiteral("/dev/fuse is closed to ordinary users here, so no user can attach a store");
        return;
    }
    // Mode 0711 lets other users pass through a folder to a path they know, without listing it.
    for (const QString& y : {ortam.kok(), depo.loop().gecici()})
        if (::chmod(QFile::encodeName(y).constData(), 0711) != 0)
            neden_ = QStringLiteral("chmod failed: ") + y;
    for (const QString& y : {ortam.kok(), depo.birim()}) {
        const ProgramSonucu c =
            programCalistir({QStringLiteral("/usr/bin/chown"),
                             {QStringLiteral("-R"), QStringLiteral("65534:65534"), QStringLiteral("--"), y}});
        if (c.kod != 0) neden_ = QStringLiteral("chown failed: ") + QString::fromUtf8(c.hata);
    }
    // What udev gives a desktop: the volume's link by its UUID, by which an ordinary user, who may not
    // probe the device, finds it.
    bag_ = QStringLiteral("/dev/disk/by-uuid/") + depo.loop().uuid().toLower();
    // A link that is already there is used as it is, and `bagYapildi_` stays false so that the
    // destructor leaves it alone.
    if (!QFileInfo(bag_).isSymLink()) {
        QDir().mkpath(QFileInfo(bag_).path());
        // The target is relative to the link's folder: from /dev/disk/by-uuid, "../../loop0" is
        // /dev/loop0.
        bagYapildi_ = QFile::link(QStringLiteral("../../") + depo.loop().ad(), bag_);
        if (!bagYapildi_) neden_ = QStringLiteral("no link by UUID can be made in /dev/disk/by-uuid");
    }
}

KullaniciDeposu::~KullaniciDeposu() {
    // The store is closed while the link still stands, because the user finds the volume by it.
    if (!neden_) ombrel({QStringLiteral("--kapat")});
    if (bagYapildi_) QFile::remove(bag_);
}

ProgramSonucu KullaniciDeposu::calistir(const QString& program, const QStringList& argumanlar) const {
    return programCalistir({QStringLiteral("/usr/bin/setpriv"),
                            QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                        QStringLiteral("--clear-groups"), program} +
                                argumanlar});
}

ProgramSonucu KullaniciDeposu::ombrel(const QStringList& argumanlar,
                                      const QHash<QString, std::optional<QString>>& ortam) const {
    ProgramIstegi istek;
    istek.program = QStringLiteral("/usr/bin/setpriv");
    // setpriv drops root's ids and groups and then becomes the program, so the exit code in the
    // result is the program's own.
    istek.argumanlar = QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                   QStringLiteral("--clear-groups"), ombrelYolu()} +
                       argumanlar;
    istek.ortam = ortam;
    return programCalistir(istek);
}

void KullaniciDeposu::sahiplen(const QString& yol) const {
    programCalistir({QStringLiteral("/usr/bin/chown"),
                     {QStringLiteral("-R"), QStringLiteral("65534:65534"), QStringLiteral("--"), yol}});
}

QStringList KullaniciDeposu::kopyalar() const {
    if (ombrel({QStringLiteral("--ac")}).kod != 0) return {QStringLiteral("--ac failed")};
    const ProgramSonucu liste = ombrel({QStringLiteral("--kopyalar")});
    // Closed before the output is looked at, so a failed listing does not leave the store
    // attached. Output that is not a JSON array gives an empty list.
    ombrel({QStringLiteral("--kapat")});
    QStringList r;
    for (const QJsonValue& v : QJsonDocument::fromJson(liste.cikti).array())
        r << v.toString();
    return r;
}

QByteArray KullaniciDeposu::oku(const QString& yol) const {
    const ProgramSonucu s = calistir(QStringLiteral("/bin/cat"), {QStringLiteral("--"), yol});
    // A file that the user may not read gives "<missing>" too, as cat fails on it just the same.
    return s.kod == 0 ? s.cikti : QByteArray("<missing>");
}
