/*
 * Makes an encrypted folder for a test with fscrypt or gocryptfs, detaches everything that shows
 * its contents, and searches its stored form for plain names and data. With fscrypt the folder is
 * encrypted in place and opened by a key in the kernel; with gocryptfs it holds cipher files that
 * a daemon serves elsewhere, so most methods branch on the kind. The constructor leaves its first
 * failure in the error member, and `yol_`, once set, is what the other methods compare with mounts
 * and command lines. The destructor detaches whenever that path was set, even if a later step of
 * the creation failed.
 */
#include "tests/support/TestImaji.h"
#include "tests/support/TestGrubu.h"

#include "core/Komut.h"
#include "platform/Baglamalar.h"
#include "platform/Surec.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <cerrno>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

const QString gocryptfs = QStringLiteral("/usr/bin/gocryptfs");
const QString fusermount = QStringLiteral("/usr/bin/fusermount3");
const QString fscrypt = QStringLiteral("/usr/bin/fscrypt");

// The machine's fscrypt configuration with the cheapest passphrase hashing, in a file of this
// process's temporary folder that any user may read (an ordinary user's tool reads it too).
QString ucuzAyar() {
    // Static, so one folder serves the whole process and is removed when it exits. QTemporaryDir
    // makes it with mode 0700, and without the chmod other users could not reach the file inside.
    static QTemporaryDir dizin(QDir::tempPath() + QStringLiteral("/ombrel-fscrypt-XXXXXX"));
    ::chmod(QFile::encodeName(dizin.path()).constData(), 0755);
    const QString yol = dizin.filePath(QStringLiteral("fscrypt.conf"));
    if (QFileInfo::exists(yol)) return yol;
    QFile kaynak(QStringLiteral("/etc/fscrypt.conf"));
    // Starts from the machine's settings and replaces the hashing costs alone. If those settings
    // cannot be read, the new file holds nothing but the costs.
    QJsonObject ayar;
    if (kaynak.open(QIODevice::ReadOnly)) ayar = QJsonDocument::fromJson(kaynak.readAll()).object();
    // The numbers are strings because fscrypt's own configuration file writes them so.
    ayar.insert(QStringLiteral("hash_costs"),
                QJsonObject{{QStringLiteral("time"), QStringLiteral("1")},
                            {QStringLiteral("memory"), QStringLiteral("8192")},
                            {QStringLiteral("parallelism"), QStringLiteral("1")}});
    QFile f(yol);
    if (f.open(QIODevice::WriteOnly)) f.write(QJsonDocument(ayar).toJson());
    return yol;
}

} // namespace

QString TestImaji::ucuzAyarDosyasi() {
    return ucuzAyar();
}

QString TestImaji::varsayilanAd(ImajTuru tur) {
    return tur == ImajTuru::fscrypt ? QStringLiteral("Ombrel") : QStringLiteral("Ombrel.gocryptfs");
}

// The first requirement that is not met becomes the reason. Root is asked for with fscrypt only;
// for gocryptfs the two programs and access to /dev/fuse are enough.
std::optional<QString> TestImaji::kullanilamaz(ImajTuru tur) {
    if (tur == ImajTuru::fscrypt) {
        if (!QFileInfo(fscrypt).isExecutable()) return fscrypt + QStringLiteral(" is not installed");
        if (!QFileInfo::exists(QStringLiteral("/etc/fscrypt.conf")))
            return QStringLiteral("/etc/fscrypt.conf is missing (scripts/setup makes it)");
        if (!QFileInfo::exists(QStringLiteral("/sys/fs/ext4/features/encryption")))
            return QStringLiteral("this kernel's ext4 does not encrypt");
        if (::geteuid() != 0) return QStringLiteral("bind mounts need root");
        return std::nullopt;
    }
    for (const QString& p : {gocryptfs, fusermount})
        if (!QFileInfo(p).isExecutable()) return p + QStringLiteral(" is not installed");
    // Asks for reading and writing, since the device can exist and still be closed to this user.
    if (::access("/dev/fuse", R_OK | W_OK) != 0) return QStringLiteral("/dev/fuse cannot be opened");
    return std::nullopt;
}

TestImaji::TestImaji(const QString& klasor, const QString& parola, const QString& ad, ImajTuru tur)
    : tur_(tur) {
    hata_ = kullanilamaz(tur);
    if (hata_) return;
    gercekIsDenetimi("an encrypted image");
    QDir().mkpath(klasor);
    // The canonical path has its symbolic links resolved, as mount lists name places; a path
    // through a link would never equal an entry there. It is empty when the folder does not exist,
    // and then the path is used as given.
    const QString k = QFileInfo(klasor).canonicalFilePath();
    yol_ = (k.isEmpty() ? klasor : k) + QLatin1Char('/') + ad;
    if (tur == ImajTuru::fscrypt) {
        std::optional<Baglama> b = Baglamalar::birimi(klasor);
        if (!b) {
            hata_ = QStringLiteral("no volume holds ") + klasor;
            return;
        }
        // A volume is set up for fscrypt once: a second image on the same volume finds this folder
        // and skips the step.
        if (!QFileInfo::exists(b->hedef + QStringLiteral("/.fscrypt"))) {
            Sonuc s = komut(fscrypt, {QStringLiteral("setup"), b->hedef, QStringLiteral("--all-users"),
                                      QStringLiteral("--quiet")});
            if (s.kod != 0) {
                hata_ = QStringLiteral("fscrypt setup failed: ") + s.cikti.trimmed();
                return;
            }
        }
        // Unlike mkpath, mkdir fails on a name already taken. fscrypt encrypts only an empty
        // folder, so the image has to start from a new one.
        if (::mkdir(QFile::encodeName(yol_).constData(), 0700) != 0) {
            hata_ = QStringLiteral("could not create ") + yol_;
            return;
        }
        // The protector takes the passphrase hashing costs of the configuration it is made with, and
        // the machine's costs a second or more of every unlock: the tests' images take the cheapest.
        Sonuc s = komut(QStringLiteral("/usr/bin/env"),
                        {QStringLiteral("FSCRYPT_CONF=") + ucuzAyar(), fscrypt, QStringLiteral("encrypt"),
                         yol_, QStringLiteral("--source=custom_passphrase"), QStringLiteral("--name=test"),
                         QStringLiteral("--skip-unlock"), QStringLiteral("--quiet")},
                        parola);
        if (s.kod != 0) {
            hata_ = QStringLiteral("fscrypt encrypt failed (%1): %2").arg(s.kod).arg(s.cikti.trimmed());
            return;
        }
        // The folder was encrypted with --skip-unlock and has to start locked; otherwise a test
        // would find its contents readable before it attached anything.
        if (anahtarVar()) hata_ = QStringLiteral("the new folder's key is in the kernel");
        return;
    }
    // A folder that exists is accepted here, but gocryptfs -init refuses one that is not empty,
    // and that shows up as its error below.
    if (!QDir().mkpath(yol_)) {
        hata_ = QStringLiteral("could not create ") + yol_;
        return;
    }
    Sonuc s = komut(gocryptfs,
                    {QStringLiteral("-init"), QStringLiteral("-q"), QStringLiteral("-nosyslog"),
                     QStringLiteral("--"), yol_},
                    parola);
    if (s.kod != 0)
        hata_ = QStringLiteral("gocryptfs -init failed (%1): %2").arg(s.kod).arg(s.cikti.trimmed());
}

TestImaji::~TestImaji() {
    // An empty path means the constructor stopped before it chose a place, so there is nothing to
    // detach.
    if (!yol_.isEmpty()) hepsiniAyir();
}

pid_t TestImaji::daemonPid() const {
    if (yol_.isEmpty()) return -1;
    const QByteArray hedef = QFile::encodeName(yol_);
    // The path must be a whole argument, so a daemon serving "Ombrel2" is not taken for that of
    // "Ombrel". A process with -init is creating the image, not serving it.
    const std::vector<pid_t> daemonlar = Surec::komutSatiriyla([&hedef](const QList<QByteArray>& argv) {
        return !argv.isEmpty() && argv.first().endsWith("gocryptfs") && argv.contains(hedef) &&
               !argv.contains("-init");
    });
    return daemonlar.empty() ? -1 : daemonlar.front();
}

bool TestImaji::anahtarVar() const {
    if (tur_ != ImajTuru::fscrypt || yol_.isEmpty()) return false;
    Sonuc s = komut(fscrypt, {QStringLiteral("status"), yol_});
    // Only a clear "Unlocked: No" counts as locked. A failed status call or a partly locked folder
    // counts as having the key, so `hepsiniAyir` tries to lock it rather than pass it over.
    return !(s.kod == 0 && s.cikti.contains(QStringLiteral("\nUnlocked: No")));
}

// May be called when nothing is attached. For gocryptfs it returns once the daemon is gone, or
// after 50 waits of 100 ms, about 5 s, even if the daemon is still there.
void TestImaji::hepsiniAyir() const {
    if (tur_ == ImajTuru::fscrypt) {
        // Every bind mount of the folder, newest first, then every user's claim on its key.
        std::optional<Baglama> b = Baglamalar::birimi(yol_);
        if (b) {
            // A bind mount is listed with its root inside the volume. For a volume at "/mnt/v" and
            // the image "/mnt/v/Ombrel" that is "/Ombrel". On the root volume the path already has
            // this form, and cutting one character would lose its slash.
            const QString kok = b->hedef == QLatin1String("/") ? yol_ : yol_.mid(b->hedef.size());
            const std::vector<Baglama> liste = Baglamalar::liste();
            // Going backwards takes a mount stacked on another before the one beneath it. The
            // device numbers are compared too, since another volume can hold the same path. A
            // mount that is busy is detached lazily with -l.
            for (auto it = liste.rbegin(); it != liste.rend(); ++it)
                if (it->major == b->major && it->minor == b->minor && it->kok == kok)
                    if (komut(QStringLiteral("/usr/bin/umount"), {QStringLiteral("--"), it->hedef}).kod != 0)
                        komut(QStringLiteral("/usr/bin/umount"),
                              {QStringLiteral("-l"), QStringLiteral("--"), it->hedef});
        }
        if (anahtarVar())
            komut(fscrypt,
                  {QStringLiteral("lock"), yol_, QStringLiteral("--all-users"), QStringLiteral("--quiet")});
        return;
    }
    for (const Baglama& b : Baglamalar::liste()) {
        if (b.tur != QLatin1String("fuse.gocryptfs") || b.kaynak != yol_) continue;
        struct stat st {};
        // A FUSE mount whose daemon has died answers with ENOTCONN. It gets the lazy unmount as
        // well, even when the plain one reported success.
        const bool olu = ::stat(QFile::encodeName(b.hedef).constData(), &st) != 0 && errno == ENOTCONN;
        if (komut(fusermount, {QStringLiteral("-u"), QStringLiteral("--"), b.hedef}).kod != 0 || olu)
            komut(fusermount, {QStringLiteral("-u"), QStringLiteral("-z"), QStringLiteral("--"), b.hedef});
    }
    // The daemon leaves a moment after the detach and holds the cipher files until then, which keeps
    // the volume under it busy: wait for it.
    for (int i = 0; i < 50 && daemonPid() > 0; ++i)
        ::usleep(100000);
}

TestImaji::Gorunen TestImaji::gorunen(const QStringList& adlar, const QByteArray& icerik,
                                      const QString& birimDosyasi) const {
    // Names and contents are looked for as plain text, and empty text is found in everything, so
    // neither a name nor `icerik` may be empty.
    Gorunen g;
    QDirIterator it(yol_, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString yol = it.next();
        ++g.ogeler;
        // Names are sought only in the part of the path below the image, so a match in the test's
        // own folder does not count. With the name "gizli", both "/gizli" and "/gizli/x" are
        // listed. Contents are read only when the name gave nothing away.
        bool sizdi = false;
        for (const QString& ad : adlar)
            sizdi = sizdi || yol.mid(yol_.size()).contains(ad);
        QFile f(yol);
        if (!sizdi && QFileInfo(yol).isFile() && f.open(QIODevice::ReadOnly))
            sizdi = f.readAll().contains(icerik);
        if (sizdi) g.sizan << yol;
    }
    // Without a volume file the search ends with the folder tree. With one, the raw bytes are read
    // too, and sync comes first because recent writes may still be in the kernel's cache.
    if (birimDosyasi.isEmpty()) return g;
    ::sync();
    QFile disk(birimDosyasi);
    if (!disk.open(QIODevice::ReadOnly)) {
        g.sizan << QStringLiteral("<volume unreadable>");
        return g;
    }
    QList<QByteArray> aranan{icerik};
    for (const QString& ad : adlar)
        aranan << ad.toUtf8();
    qsizetype enUzun = 0;
    for (const QByteArray& a : aranan)
        enUzun = std::max(enUzun, a.size());
    // Pieces that overlap by the longest pattern, so that nothing across a boundary is missed.
    QByteArray onceki;
    // Reads 8 MiB at a time. With a longest pattern of 20 bytes, the last 20 bytes of one piece
    // are put before the next, so a pattern split 5 and 15 across the boundary is still found. The
    // first hit ends the search.
    for (QByteArray parca; !(parca = disk.read(8 << 20)).isEmpty();) {
        const QByteArray bak = onceki + parca;
        for (const QByteArray& a : aranan)
            if (bak.contains(a)) {
                g.sizan << QStringLiteral("<volume>");
                return g;
            }
        // Taken from the joined bytes, not from the new piece alone: after a read shorter than the
        // pattern, the earlier bytes are still kept.
        onceki = bak.right(enUzun);
    }
    return g;
}
