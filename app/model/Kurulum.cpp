/*
 * Carries a backup volume from "chosen" to "holds an image whose password is in the keyring".
 * imajKur is the whole path: it either joins an existing image through imajaKatil, or has the
 * volume checked, stores the password and calls imajOlustur. The preparation functions beside it
 * ask for an administrator through pkexec and turn the helper's output into a HazirlikHatasi and
 * then a sentence. Failures travel as optional texts, where none means success, and penceredeHata
 * decides which of them a window may show. The keyring, the image tool and the attachment state
 * are all reached through the ImajOrtami passed along.
 */
#include "app/model/Kurulum.h"

#include "app/Iz.h"
#include "core/Disk.h"
#include "core/Gunluk.h"
#include "core/Yol.h"
#include "engine/Kurtulus.h"
#include "platform/Karsiliklar.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextBoundaryFinder>
#include <sys/stat.h>
#include <unistd.h>

namespace Kurulum {

namespace {

// Each function that takes a password to store, try or create with asks this before it does
// anything else, so each of them can also be called alone.
bool satirSonuVar(const QString& parola) {
    return parola.contains(QLatin1Char('\n')) || parola.contains(QLatin1Char('\r'));
}

// The administrator's steps, as a preparation's failure names them.
const QStringList adimlar{QStringLiteral("check"), QStringLiteral("unmount"), QStringLiteral("encrypt"),
                          QStringLiteral("mount"), QStringLiteral("setup")};

// This sentence, kaydedilemedi, parolaAcmiyor and yedekAcik are functions because penceredeHata
// recognizes them by comparing whole texts. Returning a differently worded copy elsewhere would
// make it treat the sentence as a tool's raw output.
QString satirSonuHatasi() {
    return QCoreApplication::translate("Kurulum", "The password must not contain a line break.");
}

QString kaydedilemedi() {
    return Karsiliklar::metin(
        QCoreApplication::translate("Kurulum", "The password could not be saved in the Keychain."));
}

// The existence test, the join and the creation all build the path here, so they agree on one
// place.
QString imajYolu(const QString& birimYolu, const Ayarlar& ayarlar) {
    return birimYolu + QLatin1Char('/') + ayarlar.imajAdi;
}

// lstat-like: a dangling symbolic link at the path counts as something there.
bool birSeyVar(const QString& yol) {
    // exists() follows a link and is false when its target is gone, so the link itself is asked
    // for too.
    QFileInfo bilgi(yol);
    return bilgi.exists() || bilgi.isSymLink();
}

// gocryptfs ends with 12 for a wrong password; fscrypt says so in words.
bool parolaAcmadi(const Sonuc& s) {
    return s.kod == 12 || s.cikti.contains(QLatin1String("incorrect key provided"));
}

// A text as one POSIX shell word, in single quotes only when it needs them.
QString kabukKelimesi(const QString& metin) {
    // Letters and digits count as plain only in ASCII, since isLetterOrNumber also accepts letters
    // such as "ş". Characters a shell may act on, such as a space, "$" or "~", are not in the
    // list: "/mnt/disk-1" stays bare, while "/mnt/My Disk" is quoted. An empty text starts as not
    // plain, because without quotes it would vanish from the command line.
    static const QString duz = QStringLiteral("/-_.:=+,@%");
    bool temiz = !metin.isEmpty();
    for (QChar c : metin)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && !duz.contains(c)) temiz = false;
    return temiz ? metin : Kurtulus::tirnak(metin);
}

} // namespace

// toNextBoundary returns the position after each cluster and -1 at the end, so the loop counts
// clusters. An "e" followed by a combining accent is two UTF-16 units but moves the position from
// 0 to 2 in one step and counts as 1. An empty password gives 0.
int parolaUzunlugu(const QString& parola) {
    QTextBoundaryFinder sinir(QTextBoundaryFinder::Grapheme, parola);
    int n = 0;
    while (sinir.toNextBoundary() > 0)
        ++n;
    return n;
}

// Only the gocryptfs state gets the suffix; a volume that still has to be prepared gets the plain
// name. The suffix is more than a label: yoneticiGerekir and hazirlikGerekirse read it to decide
// whether the volume matters at all.
QString varsayilanImajAdi(const QString& birimYolu, Disk::ImajOrtami& ortam) {
    return ortam.arac.destek(birimYolu).hal == BirimDestegi::Hal::gocryptfs
               ? QStringLiteral("Ombrel.gocryptfs")
               : QStringLiteral("Ombrel");
}

QString yoneticiKomutlari(const BirimDestegi& destek) {
    QStringList satirlar;
    for (const QStringList& komut : destek.yonetici) {
        QStringList kelimeler;
        for (const QString& k : komut)
            kelimeler << kabukKelimesi(k);
        satirlar << kelimeler.join(QLatin1Char(' '));
    }
    return satirlar.join(QLatin1Char('\n'));
}

// Of the volume's states, only "feature off" and "not prepared" wait for someone. The name and
// root are tested first because either one settles the answer whatever the state is.
bool yoneticiGerekir(const QString& imajAdi, BirimDestegi::Hal hal, bool root) {
    if (imajAdi.endsWith(QLatin1String(".gocryptfs")) || root) return false;
    return hal == BirimDestegi::Hal::kapali || hal == BirimDestegi::Hal::hazirlik;
}

QStringList yoneticiKomutSatirlari(const QString& birimYolu, const QString& imajAdi, bool root,
                                   Disk::ImajOrtami& ortam) {
    // The same test as in yoneticiGerekir, made here first so that the image tool is not run when
    // the answer is already known.
    if (imajAdi.endsWith(QLatin1String(".gocryptfs")) || root) return {};
    const BirimDestegi d = ortam.arac.destek(birimYolu);
    // The check for an empty command list is needed: splitting an empty text at line breaks gives
    // one empty line, not an empty list.
    if (!yoneticiGerekir(imajAdi, d.hal, root) || d.yonetici.empty()) return {};
    return yoneticiKomutlari(d).split(QLatin1Char('\n'));
}

// A volume in any state other than "feature off" or "not prepared" passes at once. Root prepares
// it here; anyone else gets a sentence followed by the administrator commands, one per line. The
// openings of the two sentences are matched again in penceredeHata, so they have to change
// together.
std::optional<QString> birimiHazirla(const QString& birimYolu, Disk::ImajOrtami& ortam) {
    BirimDestegi d = ortam.arac.destek(birimYolu);
    if (d.hal != BirimDestegi::Hal::kapali && d.hal != BirimDestegi::Hal::hazirlik) return std::nullopt;
    if (::geteuid() == 0) {
        Sonuc s = ortam.arac.hazirla(birimYolu);
        // The tool's own words are preferred; with blank output the exit code is all there is to
        // report, as in "fscrypt setup failed (3)".
        if (s.kod != 0)
            return s.cikti.trimmed().isEmpty() ? QStringLiteral("fscrypt setup failed (%1)").arg(s.kod)
                                               : s.cikti.trimmed();
        // The earlier answer describes the volume before the preparation. Exit code 0 alone is not
        // taken as success: the volume must now report fscrypt, or the text below is returned with
        // its current commands.
        d = ortam.arac.destek(birimYolu);
        if (d.hal == BirimDestegi::Hal::fscrypt) return std::nullopt;
    }
    if (d.hal == BirimDestegi::Hal::kapali)
        return QCoreApplication::translate(
                   "Kurulum",
                   "This ext4 volume has its encryption feature turned off, so its backups would run "
                   "through gocryptfs at a fraction of the disk's speed. An administrator turns it on "
                   "and prepares the volume, once, with the commands below (the volume is unmounted "
                   "meanwhile and its files stay as they are):") +
               QLatin1Char('\n') + yoneticiKomutlari(d);
    return QCoreApplication::translate(
               "Kurulum", "This volume can encrypt its folders itself but is not prepared for it "
                          "yet. Prepare it as an administrator with:") +
           QLatin1Char('\n') + yoneticiKomutlari(d);
}

// Walks from the program up to "/". For "/usr/bin/x" it tests the file, then "/usr/bin", "/usr"
// and "/", because whoever can write to a folder on the way could replace what lies below it. A
// relative path is refused, and so is a path that cannot be examined.
bool rootunDegistirilemez(const QString& program) {
    if (!program.startsWith(QLatin1Char('/'))) return false;
    QString yol = QDir::cleanPath(program);
    for (bool dosya = true;; dosya = false) {
        struct stat st {};
        // lstat does not follow links, so a symbolic link is neither a regular file nor a folder
        // and fails at any level. Only the first round, with dosya true, expects a file; all later
        // ones expect a folder.
        if (::lstat(QFile::encodeName(yol).constData(), &st) != 0 || st.st_uid != 0 ||
            (st.st_mode & (S_IWGRP | S_IWOTH)) != 0 || (dosya ? !S_ISREG(st.st_mode) : !S_ISDIR(st.st_mode)))
            return false;
        if (yol == QLatin1String("/")) return true;
        yol = QFileInfo(yol).absolutePath();
    }
}

bool yoneticiSorulabilir(const QString& program) {
    return QFileInfo(QStringLiteral("/usr/bin/pkexec")).isExecutable() && rootunDegistirilemez(program);
}

// Makes the two tests of yoneticiSorulabilir separately, because each has its own reason in
// `sorulmadi` and its own sentence in hazirlikMetni. Nothing is run when either fails.
std::optional<HazirlikHatasi> yoneticiOlarakHazirla(const QString& birimYolu, Calistirici& calistirici,
                                                    const QString& program) {
    if (!QFileInfo(QStringLiteral("/usr/bin/pkexec")).isExecutable())
        return HazirlikHatasi{
            true, {}, QStringLiteral("no /usr/bin/pkexec"), HazirlikHatasi::Sorulmadi::pkexecYok};
    if (!rootunDegistirilemez(program))
        return HazirlikHatasi{true,
                              {},
                              QStringLiteral("%1 is not root's alone").arg(program),
                              HazirlikHatasi::Sorulmadi::program};
    // pkexec wants the program's absolute path. Its own failures (no polkit agent, the password
    // dialog dismissed, not authorized) are 126 and 127; the helper's are 1 with "STEP: words".
    Sonuc s = calistirici.calistir(QStringLiteral("/usr/bin/pkexec"),
                                   {program, QStringLiteral("--birim-hazirla"), birimYolu}, QString());
    if (s.kod == 0) return std::nullopt;
    const QString metin = s.cikti.trimmed();
    // pkexec's own codes are sorted out before the output is parsed, since no step ran and there
    // is no "STEP: words" line to find. `sorulmadi` keeps its default here, which leads to the
    // sentence about a refused or missing dialog.
    if (s.kod == 126 || s.kod == 127) return HazirlikHatasi{.calismadi = true, .metin = metin};
    return hazirlikHatasi(metin);
}

// For "encrypt: failed" followed by "mount: busy", the first line sets the step to "encrypt" and
// the text to "failed"; the second sets bagliDegil and is appended whole. Lines before the first
// step, and later ones other than "mount", are dropped. A "mount" line that comes first is itself
// the failed step and leaves bagliDegil false.
HazirlikHatasi hazirlikHatasi(const QString& metin) {
    std::optional<HazirlikHatasi> h;
    for (const QString& satir : metin.split(QLatin1Char('\n')))
        for (const QString& a : adimlar) {
            if (!satir.startsWith(a + QStringLiteral(": "))) continue;
            if (!h) {
                // Skips the step's name and the two characters ": "; for "encrypt" the words begin
                // at index 9.
                h = HazirlikHatasi{.adim = a, .metin = satir.mid(a.size() + 2)};
            } else if (a == QLatin1String("mount")) {
                h->bagliDegil = true;
                h->metin += QLatin1Char('\n') + satir;
            }
        }
    // Output that names no step is kept whole and filed under "setup".
    return h.value_or(HazirlikHatasi{.adim = QStringLiteral("setup"), .metin = metin});
}

// The order of the tests matters. A preparation that never ran has no step, so those cases come
// first, with the two specific reasons before the general one. "encrypt" with the disk left
// unmounted comes before plain "encrypt", which would claim that the disk was mounted again. The
// last sentence serves "setup" and any step not named above.
QString hazirlikMetni(const HazirlikHatasi& h) {
    if (h.calismadi && h.sorulmadi == HazirlikHatasi::Sorulmadi::pkexecYok)
        return QCoreApplication::translate("Kurulum",
                                           "The disk could not be prepared: pkexec, which asks for an "
                                           "administrator's password, is not installed here (Debian package "
                                           "pkexec).");
    if (h.calismadi && h.sorulmadi == HazirlikHatasi::Sorulmadi::program)
        return QCoreApplication::translate("Kurulum",
                                           "The disk could not be prepared: an administrator is asked only "
                                           "to run a program that no one but root can change, and this copy "
                                           "of Dravik Ombrel is not one. Use the installed one.");
    if (h.calismadi)
        return QCoreApplication::translate("Kurulum",
                                           "The disk could not be prepared: the administrator's password was "
                                           "not given, the request was refused, or no password dialog could "
                                           "be shown here.");
    if (h.adim == QLatin1String("check"))
        return QCoreApplication::translate("Kurulum",
                                           "The disk was not prepared: it is not a disk mounted for you, or "
                                           "something on it is not as the preparation needs it. Nothing on "
                                           "the disk was changed.");
    if (h.adim == QLatin1String("unmount"))
        return QCoreApplication::translate("Kurulum",
                                           "Preparing stopped at its first step: the disk could not be "
                                           "unmounted, because a file or window on it is open. Close it and "
                                           "try again. Nothing on the disk was changed.");
    if (h.adim == QLatin1String("encrypt") && h.bagliDegil)
        return QCoreApplication::translate(
            "Kurulum", "Preparing stopped while turning the disk's encryption feature on, and the disk "
                       "could not be mounted again: it stays unmounted. Its files are unchanged. Unplug it "
                       "and plug it in again.");
    if (h.adim == QLatin1String("encrypt"))
        return QCoreApplication::translate(
            "Kurulum", "Preparing stopped while turning the disk's encryption feature on; "
                       "the disk was mounted again as it was. Its files are unchanged.");
    if (h.adim == QLatin1String("mount"))
        return QCoreApplication::translate("Kurulum",
                                           "The disk's encryption feature is on, but the disk could not be "
                                           "mounted again. Unplug it and plug it in again, then try again.");
    return QCoreApplication::translate("Kurulum",
                                       "The disk is ready for encryption, but setting up its fscrypt "
                                       "metadata failed. Try again; the files on the disk are unchanged.");
}

QString parolaAcmiyor() {
    return QCoreApplication::translate("Kurulum", "The password does not open the backup on this disk.");
}

QString yedekAcik() {
    return QCoreApplication::translate("Kurulum",
                                       "A backup is open right now (a backup running, or copies being "
                                       "shown). Try again once it is closed.");
}

// Sorts a text by where it came from. This program's own sentences are returned first and are not
// logged; whatever is left counts as raw output, which is logged before it is replaced.
QString penceredeHata(const QString& metin, const QString& birimYolu) {
    const QStringList kendi{satirSonuHatasi(), kaydedilemedi(), parolaAcmiyor(), yedekAcik()};
    // The preparation texts end in commands that differ per volume, so only their openings are
    // compared. Each opening is translated as an entry of its own, so its translation must be
    // exactly how the translated full sentence begins, or the text is taken for raw output.
    if (kendi.contains(metin) || metin == Disk::birimSorunu(birimYolu).value_or(QString()) ||
        metin.startsWith(QCoreApplication::translate("Kurulum", "This ext4 volume")) ||
        metin.startsWith(QCoreApplication::translate("Kurulum", "This volume can encrypt")))
        return metin;
    Gunluk::yaz(QStringLiteral("ERROR: creating the encrypted backup failed: ") + metin);
    // As root, birimiHazirla can return the preparation's output as it is. A text that begins with
    // a step's name gets that step's sentence; "fscrypt setup failed (3)" does not, and gets the
    // general one.
    for (const QString& a : adimlar)
        if (metin.startsWith(a + QStringLiteral(": "))) return hazirlikMetni(hazirlikHatasi(metin));
    return QCoreApplication::translate("Kurulum",
                                       "The encrypted folder could not be made on the disk. The log says "
                                       "what the encryption tool answered.");
}

QString gocryptfsIleKuruldu(const HazirlikHatasi& hata) {
    return QCoreApplication::translate("Kurulum",
                                       "The backup is a gocryptfs folder, as the disk's own encryption "
                                       "could not be turned on.") +
           QLatin1Char(' ') + hazirlikMetni(hata) + QLatin1Char(' ') + gocryptfsSecimi();
}

QString gocryptfsSecimi() {
    return QCoreApplication::translate(
        "Kurulum", "A gocryptfs folder needs no preparation and detects tampering with the disk, but "
                   "backs up 10 to 20 times slower than the disk's own encryption.");
}

namespace {

// A name that asks for gocryptfs needs nothing of the volume.
std::optional<QString> hazirlikGerekirse(const QString& birimYolu, const Ayarlar& ayarlar,
                                         Disk::ImajOrtami& ortam) {
    // Returning before the volume is asked lets a gocryptfs image be made even on a volume whose
    // own encryption is off or not prepared.
    if (ayarlar.imajAdi.endsWith(QLatin1String(".gocryptfs"))) return std::nullopt;
    return birimiHazirla(birimYolu, ortam);
}

} // namespace

// A zero exit code is not enough. The password is read back the way later attaches will look for
// it and compared exactly, so one that is missing or altered in the keyring counts as not stored.
bool parolaKaydet(const QString& parola, const Ayarlar& ayarlar, Disk::ImajOrtami& ortam) {
    if (satirSonuVar(parola)) return false;
    Sonuc s = ortam.depo.kaydet(ayarlar.anahtar, ParolaDepolari::hesapAdi(), QString::fromUtf8(parolaEtiketi),
                                parola);
    if (s.kod != 0) return false;
    std::optional<QString> okunan = Disk::parola(ayarlar, ortam.depo);
    return okunan && *okunan == parola;
}

// Does not touch the keyring's password; imajKur stores it beforehand. The existing path is tested
// before the preparation, so an image already there succeeds even on a volume that would now need
// an administrator.
std::optional<QString> imajOlustur(const QString& birimYolu, const Ayarlar& ayarlar, const QString& parola,
                                   Disk::ImajOrtami& ortam) {
    if (satirSonuVar(parola)) return satirSonuHatasi();
    if (auto sorun = Disk::birimSorunu(birimYolu)) return sorun;
    const QString yol = imajYolu(birimYolu, ayarlar);
    if (birSeyVar(yol)) return std::nullopt;
    if (auto hata = hazirlikGerekirse(birimYolu, ayarlar, ortam)) return hata;
    Sonuc s = ortam.arac.olustur(yol, parola);
    if (s.kod == 0) {
        // The daily key, while the password is at hand: every later attach skips the password's
        // hashing. Without it the password still opens the image (and the first attach adds it).
        if (ortam.arac.tur(yol) == ImajTuru::fscrypt)
            if (auto hata = Disk::anahtarVer(yol, ayarlar, parola, ortam))
                qCDebug(izApp) << "no daily key:" << *hata;
        return std::nullopt;
    }
    QString metin = s.cikti.trimmed();
    // The caller needs something to show, so blank output becomes a text with the exit code, such
    // as "create failed (5)".
    if (metin.isEmpty()) metin = QStringLiteral("create failed (%1)").arg(s.kod);
    return metin;
}

// The order is refuse, try, detach, store. The keyring is written only after the attach has
// succeeded, so a wrong password leaves the stored one as it was.
std::optional<QString> imajaKatil(const QString& imaj, const Ayarlar& ayarlar, const QString& parola,
                                  Disk::ImajOrtami& ortam) {
    if (satirSonuVar(parola)) return satirSonuHatasi();
    // The try attaches at the state folder's mount point and detaches again: whatever lives there
    // now (a backup, the window's browsing) would lose its attachment.
    if (ortam.durum() != Disk::Baglanti::yok && ortam.arac.canli(Yol::mnt())) return yedekAcik();
    Disk::artiklariAyir(imaj, ortam);
    QDir().mkpath(Yol::mnt());
    const Sonuc s = ortam.arac.bagla(imaj, Yol::mnt(), parola, true);
    if (s.kod == 0) {
        const Sonuc a = ortam.arac.ayir(Yol::mnt(), false);
        // A failed detach does not fail the join: the attach has already shown that the password
        // is right, so it is still stored.
        if (a.kod != 0)
            Gunluk::yaz(QStringLiteral("WARNING: the password's try stays attached: ") + a.cikti.trimmed());
    } else {
        Gunluk::yaz(QStringLiteral("ERROR: the password was not taken for the backup on the disk: ") +
                    s.cikti.trimmed());
        // Only a wrong password gets the plain sentence. Other attach failures return the tool's
        // words, which penceredeHata turns into a sentence for a window.
        if (parolaAcmadi(s)) return parolaAcmiyor();
        const QString metin = s.cikti.trimmed();
        return metin.isEmpty() ? QStringLiteral("attach failed (%1)").arg(s.kod) : metin;
    }
    if (!parolaKaydet(parola, ayarlar, ortam)) return kaydedilemedi();
    // The daily key, as the first attach on this computer would have made it.
    if (ortam.arac.tur(imaj) == ImajTuru::fscrypt)
        if (auto hata = Disk::anahtarVer(imaj, ayarlar, parola, ortam))
            qCDebug(izApp) << "no daily key:" << *hata;
    return std::nullopt;
}

// The checks here are made again in imajOlustur, but they have to come first: once parolaKaydet
// has run, a refusal would already have replaced the password in the keyring.
std::optional<QString> imajKur(const QString& birimYolu, const Ayarlar& ayarlar, const QString& parola,
                               Disk::ImajOrtami& ortam) {
    if (satirSonuVar(parola)) return satirSonuHatasi();
    // Before anything is stored: a volume that cannot hold backups gets no password and no image.
    if (auto sorun = Disk::birimSorunu(birimYolu)) return sorun;
    // An existing image is joined with its own password; nothing else is ever stored for it.
    if (birSeyVar(imajYolu(birimYolu, ayarlar)))
        return imajaKatil(imajYolu(birimYolu, ayarlar), ayarlar, parola, ortam);
    // A volume that cannot take the image yet keeps the keyring as it was.
    if (auto hata = hazirlikGerekirse(birimYolu, ayarlar, ortam)) return hata;
    // One keyring item serves the settings whatever disk they name: a creation that fails puts back
    // the password stored before, so the image in use until now still opens.
    const Sonuc onceki = ortam.depo.bul(ayarlar.anahtar, ParolaDepolari::hesapAdi());
    // Stored before the image is made, so that no new image exists whose password failed to reach
    // the keyring.
    if (!parolaKaydet(parola, ayarlar, ortam)) return kaydedilemedi();
    std::optional<QString> hata = imajOlustur(birimYolu, ayarlar, parola, ortam);
    // Code 0 from the lookup means that an item was found, and its output is the old password. The
    // creation's error is what the caller gets, whatever comes of putting the password back.
    if (hata && onceki.kod == 0)
        ortam.depo.kaydet(ayarlar.anahtar, ParolaDepolari::hesapAdi(), QString::fromUtf8(parolaEtiketi),
                          onceki.cikti);
    return hata;
}

} // namespace Kurulum
