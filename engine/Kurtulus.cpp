#include "engine/Kurtulus.h"

#include "engine/KurtulusOnbellegi.h"

#include "core/DenemeAni.h"
#include "core/DiskImaj.h"
#include "core/Dosya.h"
#include "core/Gunluk.h"
#include "core/Komut.h"
#include "core/Kopyalar.h"
#include "core/UygulamaBilgisi.h"
#include "core/Yol.h"
#include "platform/DosyaSistemi.h"
#include "platform/Paket.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QStringDecoder>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace Kurtulus {

namespace {

// The one top folder of the archive's members, unpacked into the home folder.
const QString ustKlasor = QStringLiteral("Dravik-Ombrel");

// The message of a failed step of a file operation: the step word, a colon and the system's text.
QString adimHatasi(const char* adim, int hataNo) {
    return QString::fromLatin1(adim) + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(hataNo));
}

QString adimHatasi(const char* adim, const QFileDevice& f) {
    return QString::fromLatin1(adim) + QStringLiteral(": ") + f.errorString();
}

// The disk's top folder, held open while the recovery files are written: every name in it is
// reached through this descriptor, never followed when it is a link, and replaced only by a rename.
struct Kok {
    int fd = -1;
    explicit Kok(const QString& birim)
        : fd(::open(QFile::encodeName(birim).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)) {}
    ~Kok() {
        if (fd >= 0) ::close(fd);
    }
    Kok(const Kok&) = delete;
    Kok& operator=(const Kok&) = delete;
};

QByteArray ad8(const QString& ad) {
    return QFile::encodeName(ad);
}

std::optional<QString> yeniden(const Kok& kok, const QString& eski, const QString& yeni) {
    if (::renameat(kok.fd, ad8(eski).constData(), kok.fd, ad8(yeni).constData()) != 0)
        return adimHatasi("rename", errno);
    return std::nullopt;
}

// A new, empty file `ad` in the top folder, opened for writing: whatever stood under the name
// before (a link another user planted, a file left by a stopped run) is unlinked, never followed.
std::optional<QString> yeniDosya(const Kok& kok, const QString& ad, QFile& f) {
    const QByteArray a = ad8(ad);
    ::unlinkat(kok.fd, a.constData(), 0);
    const int fd =
        ::openat(kok.fd, a.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return adimHatasi("open", errno);
    if (!f.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return adimHatasi("open", f);
    }
    return std::nullopt;
}

// The file `ad` of the top folder as it stands, a link not followed; none when it cannot be read.
std::optional<QByteArray> kokOku(const Kok& kok, const QString& ad) {
    const int fd = ::openat(kok.fd, ad8(ad).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    QFile f;
    if (!f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
    return f.readAll();
}

// Writes `veri` as the file `ad` of the top folder: under the hidden temporary name `gecici`,
// synced, then renamed over `ad`. The temporary file is gone again when a step fails.
std::optional<QString> yerlestir(const Kok& kok, const QString& gecici, const QString& ad,
                                 const QByteArray& veri) {
    std::optional<QString> hata;
    {
        QFile f;
        hata = yeniDosya(kok, gecici, f);
        if (!hata && (f.write(veri) != veri.size() || !f.flush())) hata = adimHatasi("write", f);
        if (!hata && ::fsync(f.handle()) != 0) hata = adimHatasi("fsync", errno);
    }
    if (!hata) hata = yeniden(kok, gecici, ad);
    if (hata) ::unlinkat(kok.fd, ad8(gecici).constData(), 0);
    return hata;
}

// Copies `kaynak` to the new file `hedef` of the top folder in pieces, syncs it, and gives the
// SHA-256 of the bytes copied as 64 lower-case hexadecimal digits and their number: the archive is
// hashed once, while it is written.
std::optional<QString> akit(const QString& kaynak, const Kok& kok, const QString& hedef, QString& ozet,
                            qint64& boy) {
    QFile g(kaynak);
    if (!g.open(QIODevice::ReadOnly)) return adimHatasi("open", g);
    QFile c;
    if (auto hata = yeniDosya(kok, hedef, c)) return hata;
    QCryptographicHash sha(QCryptographicHash::Sha256);
    QByteArray parca;
    boy = 0;
    for (;;) {
        parca = g.read(1 << 20);
        if (g.error() != QFileDevice::NoError) return adimHatasi("read", g);
        if (parca.isEmpty()) break;
        sha.addData(parca);
        boy += parca.size();
        if (c.write(parca) != parca.size()) return adimHatasi("write", c);
    }
    if (!c.flush()) return adimHatasi("write", c);
    if (::fsync(c.handle()) != 0) return adimHatasi("fsync", errno);
    ozet = QString::fromLatin1(sha.result().toHex());
    return std::nullopt;
}

// The hidden name a file of the top folder is written under before it takes its place.
QString geciciAd(const QString& ad) {
    return QStringLiteral(".") + ad + QStringLiteral(".yaziliyor");
}

QString ilkDoluSatir(const QString& metin) {
    for (const QString& s : metin.split(QLatin1Char('\n'))) {
        QString t = s.trimmed();
        if (!t.isEmpty()) return t;
    }
    return {};
}

// The checksum file's first line, a comment that `sha256sum -c` skips: the build that wrote the
// archive and the archive's length in bytes ("# Dravik Ombrel 1.2(57), 4830211 bytes").
QString dmgBasligi(qint64 boy) {
    return QStringLiteral("# Dravik Ombrel ") + surumYapi() + QStringLiteral(", ") + QString::number(boy) +
           QStringLiteral(" bytes");
}

// The checksum file's text for an archive of `boy` bytes whose SHA-256 is `ozet`: the heading, then
// the line that `sha256sum -c` checks in the disk's root.
QString toplamMetni(qint64 boy, const QString& ozet) {
    return dmgBasligi(boy) + QLatin1Char('\n') + ozet + QStringLiteral("  ") + dmgAdi() + QLatin1Char('\n');
}

// The SHA-256 of the archive this computer last wrote for the running build, from the state folder's
// record; none when the record is missing or of another build.
std::optional<QString> kayitliOzet() {
    const std::optional<QString> kayit = Dosya::oku(dmgKaydi());
    if (!kayit) return std::nullopt;
    const QStringList parcalar = kayit->split(QLatin1Char(' '));
    static const QRegularExpression onaltilik(QStringLiteral("^[0-9a-f]{64}$"));
    if (parcalar.size() != 2 || parcalar[0] != surumYapi() || !onaltilik.match(parcalar[1]).hasMatch())
        return std::nullopt;
    return parcalar[1];
}

// The file `ad` of the top folder when it is a regular file of this user (a link is not followed):
// its SHA-256 as 64 lower-case hexadecimal digits and its length. None for anything else (another
// user's file, which that user may change at any time, a folder, a link) or when it cannot be read.
std::optional<std::pair<QString, qint64>> kendiOzeti(const Kok& kok, const QString& ad) {
    const int fd = ::openat(kok.fd, ad8(ad).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    QFile f;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
        !f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
    QCryptographicHash sha(QCryptographicHash::Sha256);
    qint64 boy = 0;
    for (;;) {
        const QByteArray parca = f.read(1 << 20);
        if (f.error() != QFileDevice::NoError) return std::nullopt;
        if (parca.isEmpty()) break;
        sha.addData(parca);
        boy += parca.size();
    }
    return std::pair{QString::fromLatin1(sha.result().toHex()), boy};
}

// Whether the archive on the disk is the one the running build wrote: both it and its checksum file
// are this user's own files, the archive hashes to the SHA-256 the state folder recorded for this
// build, and the checksum file says exactly that. What someone else placed there, or changed, is
// written again; so is an archive this state folder never wrote.
bool dmgGuncel(const Kok& kok) {
    const std::optional<QString> beklenen = kayitliOzet();
    if (!beklenen) return false;
    const auto arsiv = kendiOzeti(kok, dmgAdi());
    if (!arsiv || arsiv->first != *beklenen) return false;
    const QString toplam = toplamMetni(arsiv->second, *beklenen);
    const auto dosya = kendiOzeti(kok, dmgAdi() + QStringLiteral(".sha256"));
    return dosya &&
           dosya->first == QString::fromLatin1(
                               QCryptographicHash::hash(toplam.toUtf8(), QCryptographicHash::Sha256).toHex());
}

bool dmgGuncel(const QString& birim) {
    const Kok kok(birim);
    return kok.fd >= 0 && dmgGuncel(kok);
}

// Moves a README that this system did not write out of the way, never onto an existing file: the
// day's name first, then the same with " 2", " 3", ... Gives the new name, or none when it failed.
std::optional<QString> kenaraKoy(const Kok& kok) {
    const QString ad = okuAdi();
    const QString govde = ad.chopped(4); // without ".txt"
    const QString gun = Deneme::an().date().toString(QStringLiteral("yyyy-MM-dd"));
    for (int n = 1; n < 1000; ++n) {
        QString yeni = govde + QStringLiteral(" (eski ") + gun;
        if (n > 1) yeni += QLatin1Char(' ') + QString::number(n);
        yeni += QStringLiteral(").txt");
        if (!DosyaSistemi::tasiAt(kok.fd, ad, kok.fd, yeni)) return yeni;
        struct stat st {};
        if (::fstatat(kok.fd, ad8(yeni).constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
            continue; // the name is taken: try the next number
        // The disk's file system may lack an exclusive rename (exFAT, some FUSE file systems). The
        // name is free and nothing else writes the disk's root during this step, so a plain rename
        // cannot replace anything.
        if (!yeniden(kok, ad, yeni)) return yeni;
        return std::nullopt;
    }
    return std::nullopt;
}

// Whether users other than this one can write the folder open as `kok`: its group or everyone has
// write permission, or it belongs to another user who is not root.
bool baskalariYazar(const Kok& kok) {
    struct stat st {};
    if (::fstat(kok.fd, &st) != 0) return false;
    return (st.st_mode & (S_IWGRP | S_IWOTH)) != 0 || (st.st_uid != ::geteuid() && st.st_uid != 0);
}

} // namespace

QString dmgAdi() {
    return Paket::arsivAdi();
}

QString arsivKlasoru() {
    return ustKlasor;
}

QString okuAdi() {
    return turkce() ? QStringLiteral("KURTULUS-OKU.txt") : QStringLiteral("RESTORE-README.txt");
}

QString surumYapi() {
    return UygulamaBilgisi::surum() + QLatin1Char('(') + UygulamaBilgisi::yapi() + QLatin1Char(')');
}

QString dmgKaydi() {
    return Yol::durum() + QStringLiteral("/kurtulus-dmg.txt");
}

QString isaret() {
    const QString s = UygulamaBilgisi::surum() + QStringLiteral(" (") + UygulamaBilgisi::yapi();
    if (turkce()) return QStringLiteral("Dravik Ombrel ") + s + QStringLiteral(") tarafından yazıldı");
    return QStringLiteral("Written by Dravik Ombrel ") + s + QLatin1Char(')');
}

bool bizimMi(const QString& ilkSatir) {
    return (ilkSatir.startsWith(QLatin1String("Dravik Ombrel ")) &&
            ilkSatir.contains(QStringLiteral("tarafından yazıldı"))) ||
           ilkSatir.startsWith(QLatin1String("Written by Dravik Ombrel "));
}

QString tirnak(const QString& metin) {
    QString ic = metin;
    ic.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + ic + QLatin1Char('\'');
}

std::vector<KlasorKopyalari> klasorKopyalari(const QString& yedekler) {
    std::vector<KlasorKopyalari> r;
    for (const Kopyalar::Yazan& y : Kopyalar::yazanlar(yedekler)) {
        KlasorKopyalari k{y.bu, y.ad, {}};
        // Oldest first: a newer copy's entry takes the place of an older one's.
        for (const QString& kopya : y.kopyalar)
            for (const QString& ad : QDir(yedekler + QLatin1Char('/') + kopya)
                                         .entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot))
                k.klasorler[ad] = kopya;
        if (k.bu || !k.klasorler.empty()) r.push_back(std::move(k));
    }
    return r;
}

std::optional<QString> notIcerik(const Ayarlar& ayarlar) {
    QString metin = ayarlar.notMetni.trimmed();
    if (metin.isEmpty()) {
        if (!ayarlar.kurtulusNotu) return std::nullopt;
        std::optional<QString> dosya = Dosya::oku(*ayarlar.kurtulusNotu);
        if (!dosya) return std::nullopt;
        metin = *dosya;
    }
    if (metin.isEmpty()) return std::nullopt;
    if (metin.contains(QStringLiteral("PRIVATE KEY-----"))) {
        Gunluk::yaz(QStringLiteral("WARNING: recovery note contains a private key; not added"));
        return std::nullopt;
    }
    return metin;
}

namespace {

const QString tarYolu = QStringLiteral("/usr/bin/tar");
const QString gzipYolu = QStringLiteral("/usr/bin/gzip");
// gzip on every core, when installed; its output is gzip's format, which `tar -xzf` reads.
const QString pigzYolu = QStringLiteral("/usr/bin/pigz");
const QString cpYolu = QStringLiteral("/usr/bin/cp");
const QString objcopyYolu = QStringLiteral("/usr/bin/objcopy");

// The uncompressed archive that gzip turns into `yapilan` ("….tar.gz" without ".gz").
QString duzArsiv(const QString& yapilan) {
    return yapilan.chopped(3);
}

// Where the archive is built before it takes its place in the cache, from which it is copied to
// the disks.
QString yapimYeri() {
    return KurtulusOnbellegi::yapimYeri();
}

bool elfMi(const QString& yol) {
    QFile f(yol);
    return f.open(QIODevice::ReadOnly) && f.read(4) == QByteArrayLiteral("\x7f"
                                                                         "ELF");
}

// Copies the application's parts of the install prefix into `agac`, each executable and library
// there without its debug information: a recovery needs the program, not what a debugger reads, and
// the debug information is most of an installed build's bytes. Without objcopy they stay whole.
std::optional<QString> agacHazirla(const QString& agac, const QStringList& parcalar) {
    QDir(agac).removeRecursively();
    for (const QString& parca : parcalar) {
        const QString hedef = agac + QLatin1Char('/') + parca;
        QDir().mkpath(QFileInfo(hedef).absolutePath());
        const Sonuc s = komut(cpYolu, {QStringLiteral("-a"), QStringLiteral("--"),
                                       Paket::onek() + QLatin1Char('/') + parca, hedef});
        if (s.kod != 0) return QStringLiteral("cp: ") + s.cikti;
    }
    if (!QFileInfo(objcopyYolu).isExecutable()) return std::nullopt;
    QDirIterator it(agac, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString yol = it.next();
        // A file objcopy cannot read stays as it is: it is archived whole.
        if (elfMi(yol))
            (void)komut(objcopyYolu, {QStringLiteral("--strip-debug"), QStringLiteral("--"), yol});
    }
    return std::nullopt;
}

// Builds the archive of the install prefix at `yapilan`: the application's parts are copied beside
// it without debug information, /usr/bin/tar writes the plain archive of the copy, then pigz (else
// /usr/bin/gzip) compresses it into place. Children of this process one after another, not tar's own
// compressor: a run stopped by a signal to its process group leaves no orphan behind. Stops between
// the steps once `birak` is set. Gives none or an error text.
std::optional<QString> arsivYap(const QString& yapilan, const std::atomic<bool>* birak = nullptr) {
    const QString ad = dmgAdi();
    // Outside an install prefix the executable's folder's parent is some shared folder (a build
    // tree, /usr): archiving it would copy the wrong thing, or far too much.
    if (!Paket::paketten())
        return ad +
               QStringLiteral(": the application does not run from an install prefix; nothing to archive");
    const QStringList parcalar = Paket::uygulamaParcalari();
    if (parcalar.isEmpty())
        return ad + QStringLiteral(": the install prefix holds nothing of the application");
    QDir().mkpath(QFileInfo(yapilan).absolutePath());
    const QString duz = duzArsiv(yapilan);
    const QString agac = duz + QStringLiteral(".agac");
    QFile::remove(yapilan);
    QFile::remove(duz);
    Sonuc s{0, {}};
    if (auto hata = agacHazirla(agac, parcalar)) s = {1, *hata};
    if (s.kod == 0 && birak && *birak) s = {1, QStringLiteral("stopped")};
    if (s.kod == 0) {
        // Members go in below one top folder "Dravik-Ombrel/"; the targets of symbolic links stay as
        // they are.
        QStringList arg{QStringLiteral("-cf"),
                        duz,
                        QStringLiteral("-C"),
                        agac,
                        QStringLiteral("--transform=s,^,") + ustKlasor + QStringLiteral("/,S"),
                        QStringLiteral("--")};
        arg << parcalar;
        s = komut(tarYolu, arg);
        if (s.kod != 0) s.cikti = QStringLiteral("tar: ") + s.cikti;
    }
    QDir(agac).removeRecursively();
    if (s.kod == 0 && birak && *birak) s = {1, QStringLiteral("stopped")};
    if (s.kod == 0) {
        const QString sikistirici = QFileInfo(pigzYolu).isExecutable() ? pigzYolu : gzipYolu;
        s = komut(sikistirici, {QStringLiteral("-n"), QStringLiteral("-f"), QStringLiteral("--"), duz});
        if (s.kod != 0) s.cikti = QFileInfo(sikistirici).fileName() + QStringLiteral(": ") + s.cikti;
    }
    if (s.kod != 0) {
        QFile::remove(duz);
        QFile::remove(yapilan);
        return s.cikti.trimmed().right(200);
    }
    return std::nullopt;
}

// The archive built ahead for the running build at `yapilan`, taken (waited for) once: its outcome,
// or none when no such build was started.
std::optional<std::optional<QString>> hazirlananiAl(const QString& yapilan, ArsivHazirligi& hazirlik) {
    std::optional<HazirlananArsiv> h;
    {
        std::lock_guard l(hazirlik.kilit);
        h.swap(hazirlik.hazirlanan);
    }
    if (!h || h->surum != surumYapi() || h->onek != Paket::onek() || h->yol != yapilan) return std::nullopt;
    return h->sonuc.get();
}

} // namespace

std::shared_future<std::optional<QString>> dmgHazirla(const QString& birim, ArsivHazirligi& hazirlik) {
    // The cache is looked at first: the disk's archive is read whole to tell whether it is current.
    if (!Paket::paketten() || KurtulusOnbellegi::guncel() || dmgGuncel(birim)) return {};
    const QString yapilan = yapimYeri();
    std::lock_guard l(hazirlik.kilit);
    if (hazirlik.hazirlanan && hazirlik.hazirlanan->yol == yapilan) return hazirlik.hazirlanan->sonuc;
    HazirlananArsiv h{surumYapi(), Paket::onek(), yapilan, duzArsiv(yapilan), {}};
    h.sonuc =
        std::async(std::launch::async, [yapilan, birak = h.birak] {
            return KurtulusOnbellegi::hazirla([&](const QString& yer) { return arsivYap(yer, birak.get()); });
        }).share();
    hazirlik.hazirlanan = h;
    return h.sonuc;
}

namespace {

// dmgYaz into the top folder open as `kok`.
std::optional<QString> arsiviYaz(const Kok& kok, ArsivHazirligi* hazirlik) {
    const QString ad = dmgAdi();
    std::optional<std::optional<QString>> onceden =
        hazirlik ? hazirlananiAl(yapimYeri(), *hazirlik) : std::nullopt;
    if (auto hata =
            onceden ? *onceden : KurtulusOnbellegi::hazirla([](const QString& yer) { return arsivYap(yer); }))
        return hata;
    const QString yapilan = KurtulusOnbellegi::yol();

    const QString gecici = geciciAd(ad);
    QString ozet;
    qint64 boy = 0;
    std::optional<QString> hata = akit(yapilan, kok, gecici, ozet, boy);
    if (!hata) hata = yeniden(kok, gecici, ad);
    if (hata) ::unlinkat(kok.fd, ad8(gecici).constData(), 0);
    if (!hata) {
        const QString toplam = ad + QStringLiteral(".sha256");
        hata = yerlestir(kok, geciciAd(toplam), toplam, toplamMetni(boy, ozet).toUtf8());
    }
    if (hata) return ad + QStringLiteral(": ") + *hata;
    Dosya::atomikYaz(dmgKaydi(), (surumYapi() + QLatin1Char(' ') + ozet).toUtf8());
    Gunluk::yaz(QStringLiteral("Recovery: ") + ad + QStringLiteral(" written (") + UygulamaBilgisi::surum() +
                QLatin1Char(')'));
    return std::nullopt;
}

} // namespace

std::optional<QString> dmgYaz(const QString& birim, ArsivHazirligi* hazirlik) {
    const Kok kok(birim);
    if (kok.fd < 0) return dmgAdi() + QStringLiteral(": ") + adimHatasi("open", errno);
    return arsiviYaz(kok, hazirlik);
}

std::optional<QString> kokPaylasimi(const QString& birim) {
    const Kok kok(birim);
    if (kok.fd < 0 || !baskalariYazar(kok)) return std::nullopt;
    return QCoreApplication::translate("Kurtulus", "Other users of this computer can write the disk's top "
                                                   "folder %1: they could change the recovery files there.")
        .arg(birim);
}

std::optional<QString> kokuYaz(const Ayarlar& ayarlar, const QString& birim,
                               const std::optional<QString>& sonKopya,
                               const std::optional<QString>& imajBirimAdi, bool brewfile,
                               ArsivHazirligi* hazirlik, const std::vector<KlasorKopyalari>& kopyalar) {
    const QString ad = okuAdi();
    // An empty or relative mount path would put the files on the root or in the working folder.
    if (birim.isEmpty() || QFileInfo(birim).isRelative() || !QFileInfo(birim).isDir())
        return ad + QStringLiteral(": the disk is not mounted at \"") + birim + QLatin1Char('"');
    const Kok kok(birim);
    if (kok.fd < 0) return ad + QStringLiteral(": ") + adimHatasi("open", errno);
    if (auto uyari = kokPaylasimi(birim)) Gunluk::yaz(QStringLiteral("WARNING: ") + *uyari);
    struct stat st {};
    if (::fstatat(kok.fd, ad8(ad).constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        // Anything at the README's name that is not a readable README of ours (another text, a file
        // that is not UTF-8, a folder, a link) is the user's: it is moved aside, never replaced.
        const std::optional<QByteArray> bayt = S_ISREG(st.st_mode) ? kokOku(kok, ad) : std::nullopt;
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString eski = bayt ? utf8.decode(*bayt) : QString();
        const bool bizim =
            bayt && !utf8.hasError() && (ilkDoluSatir(eski).isEmpty() || bizimMi(ilkDoluSatir(eski)));
        // Another user's file (one who can write the top folder planted it, his words beside the
        // user's commands) is not the user's to keep: its name is taken away.
        const bool baskasinin = !bizim && !S_ISDIR(st.st_mode) && st.st_uid != ::geteuid();
        if (baskasinin) {
            if (::unlinkat(kok.fd, ad8(ad).constData(), 0) != 0 && errno != ENOENT)
                return ad + QStringLiteral(": ") + adimHatasi("unlink", errno);
            Gunluk::yaz(QStringLiteral("Recovery: a ") + ad +
                        QStringLiteral(" of another user (uid %1) was removed").arg(st.st_uid));
        } else if (!bizim) {
            const std::optional<QString> yeni = kenaraKoy(kok);
            if (!yeni) return ad + QStringLiteral(": elle konmuş dosya ayrılamadı");
            Gunluk::yaz(QStringLiteral("Recovery: a hand-placed ") + ad + QStringLiteral(" was kept as ") +
                        *yeni);
        }
    }
    if (!dmgGuncel(kok)) {
        if (auto hata = arsiviYaz(kok, hazirlik)) return hata;
    }
    if (auto hata = yerlestir(
            kok, geciciAd(ad), ad,
            okuMetni(ayarlar, birim, sonKopya, imajBirimAdi, brewfile, std::nullopt, kopyalar).toUtf8()))
        return ad + QStringLiteral(": ") + *hata;
    return std::nullopt;
}

} // namespace Kurtulus
