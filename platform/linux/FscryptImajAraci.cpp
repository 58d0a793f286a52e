#include "platform/linux/FscryptImajAraci.h"

#include "platform/Baglamalar.h"
#include "platform/linux/ImajYollari.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <linux/fscrypt.h>
#include <sys/ioctl.h>
#include <sys/sysmacros.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString fscrypt = QStringLiteral("/usr/bin/fscrypt");
const QString mount = QStringLiteral("/usr/bin/mount");
const QString umount = QStringLiteral("/usr/bin/umount");
const QString tune2fs = QStringLiteral("/usr/sbin/tune2fs");

using ImajYollari::kanonikHedef;
using ImajYollari::kanonikImaj;

// The answer of the kernel about the encryption policy of the folder `yol`: 0 when it has one,
// else the errno (ENODATA: the file system encrypts, this folder is plain; EOPNOTSUPP or ENOTTY:
// the file system does not encrypt).
int politikaHatasi(const QString& yol) {
    const int fd = ::open(QFile::encodeName(yol).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    fscrypt_get_policy_ex_arg arg{};
    arg.policy_size = sizeof(arg.policy);
    const int r = ::ioctl(fd, FS_IOC_GET_ENCRYPTION_POLICY_EX, &arg);
    const int hata = r == 0 ? 0 : errno;
    ::close(fd);
    return hata;
}

// The folder a bind mount shows, through a mount of its whole file system.
QString gosterilenKlasor(const Baglama& bag, const std::vector<Baglama>& liste) {
    for (const Baglama& b : liste)
        if (b.major == bag.major && b.minor == bag.minor && b.kok == QLatin1String("/"))
            return b.hedef == QLatin1String("/") ? bag.kok : b.hedef + bag.kok;
    return {};
}

// The newest mount at `hedef` that shows a folder of a file system (not its root, not FUSE).
std::optional<Baglama> klasorBaglamasi(const QString& hedef, const std::vector<Baglama>& liste) {
    std::optional<Baglama> r;
    for (const Baglama& b : liste)
        if (b.hedef == hedef) r = b;
    if (!r || r->kok == QLatin1String("/") || r->tur.startsWith(QLatin1String("fuse"))) return std::nullopt;
    return r;
}

QString kisa(const Sonuc& s) {
    return s.cikti.trimmed();
}

} // namespace

Sonuc FscryptImajAraci::olustur(const QString& imaj, const QString& parola) {
    if (QFileInfo::exists(imaj) || QFileInfo(imaj).isSymLink())
        return {1, QStringLiteral("%1 already exists").arg(imaj)};
    // The folder is the user's alone: its names are plain to anyone who can list it while unlocked.
    const QByteArray yol = QFile::encodeName(imaj);
    if (::mkdir(yol.constData(), 0700) != 0 || ::chmod(yol.constData(), 0700) != 0)
        return {1, QStringLiteral("could not create %1").arg(imaj)};
    // Protector names are unique on a volume and outlive their folder (one removed by hand, another
    // user's image): the next free "Dravik Ombrel (n)" is taken then. The tool's refusal of a taken
    // name decides, which reading the volume's `fscrypt status` would only guess at.
    Sonuc s;
    for (int n = 1; n <= 100; ++n) {
        const QString ad =
            n == 1 ? QStringLiteral("Dravik Ombrel") : QStringLiteral("Dravik Ombrel (%1)").arg(n);
        s = calistirici_.calistir(
            fscrypt,
            {QStringLiteral("encrypt"), kanonikImaj(imaj), QStringLiteral("--source=custom_passphrase"),
             QStringLiteral("--name=") + ad, QStringLiteral("--skip-unlock"), QStringLiteral("--quiet")},
            parola);
        if (s.kod == 0 || !s.cikti.contains(QLatin1String("already a protector named"))) break;
    }
    // The new image starts locked, like any other: its key never enters the kernel here.
    if (s.kod != 0) QDir(imaj).removeRecursively();
    return s;
}

Sonuc FscryptImajAraci::bagla(const QString& imaj, const QString& hedef, const QString& parola, bool salt) {
    const QString klasor = kanonikImaj(imaj);
    if (politikaHatasi(klasor) != 0) return {1, QStringLiteral("%1 is not an encrypted folder").arg(imaj)};
    Sonuc s =
        calistirici_.calistir(fscrypt, {QStringLiteral("unlock"), klasor, QStringLiteral("--quiet")}, parola);
    // Another attachment of ours may hold the key already; the folder is then readable as it is.
    const bool zatenAcik = s.kod != 0 && s.cikti.contains(QLatin1String("already unlocked"));
    if (s.kod != 0 && !zatenAcik) return s;
    // A read-only bind mount refuses every write whatever the folder's own mode says; mount(8) makes
    // it in one step (bind, then remount read-only) and gives up when the second step fails.
    QStringList a{QStringLiteral("--bind")};
    if (salt) a << QStringLiteral("-o") << QStringLiteral("ro");
    a << QStringLiteral("--") << klasor << kanonikHedef(hedef);
    Sonuc m = calistirici_.calistir(mount, a);
    if (m.kod != 0 && !zatenAcik) kilitle(klasor);
    return m;
}

Sonuc FscryptImajAraci::ayir(const QString& hedef, bool tembel) {
    const QString h = kanonikHedef(hedef);
    const std::vector<Baglama> liste = Baglamalar::liste();
    std::optional<Baglama> bag = klasorBaglamasi(h, liste);
    if (!bag) {
        if (!bekleyen_.contains(h)) return {1, QStringLiteral("nothing is attached at %1").arg(h)};
        Sonuc k = kilitle(bekleyen_.value(h));
        if (k.kod == 0) bekleyen_.remove(h);
        return k;
    }
    const QString klasor = gosterilenKlasor(*bag, liste);
    QStringList a;
    if (tembel) a << QStringLiteral("-l");
    a << QStringLiteral("--") << h;
    Sonuc s = calistirici_.calistir(umount, a);
    if (s.kod != 0) return s;
    if (klasor.isEmpty()) return s;
    // Another attachment of the same folder still needs its key.
    for (const Baglama& b : Baglamalar::liste())
        if (b.major == bag->major && b.minor == bag->minor && b.kok == bag->kok) return s;
    Sonuc k = kilitle(klasor);
    if (k.kod != 0) bekleyen_.insert(h, klasor);
    return k;
}

Sonuc FscryptImajAraci::kilitle(const QString& klasor) {
    // Inodes still being written back hold the key and leave the folder incompletely locked.
    ::sync();
    Sonuc s = calistirici_.calistir(fscrypt, {QStringLiteral("lock"), klasor, QStringLiteral("--quiet")});
    // The lock's own status is not the proof: "incompletely locked" leaves the files that are still
    // open readable, and a folder locked meanwhile by someone else answers with an error. The key
    // is gone only when the tool says the folder is not unlocked at all.
    Sonuc d = calistirici_.calistir(fscrypt, {QStringLiteral("status"), klasor});
    if (d.kod == 0 && d.cikti.contains(QLatin1String("\nUnlocked: No"))) return {0, {}};
    QString metin = kisa(s);
    if (metin.isEmpty()) metin = kisa(d);
    if (metin.isEmpty()) metin = QStringLiteral("the key of %1 is still present").arg(klasor);
    return {s.kod != 0 ? s.kod : 1, metin};
}

std::vector<ImajBaglamasi> FscryptImajAraci::baglamalar(const QString& imaj, const QString& hedef) {
    const QString i = kanonikImaj(imaj);
    const QString h = kanonikHedef(hedef);
    const std::vector<Baglama> liste = Baglamalar::liste();
    std::vector<ImajBaglamasi> r;
    for (const Baglama& b : liste) {
        if (b.kok == QLatin1String("/") || b.tur.startsWith(QLatin1String("fuse"))) continue;
        const QString klasor = gosterilenKlasor(b, liste);
        if (b.hedef != h && (klasor.isEmpty() || klasor != i)) continue;
        r.push_back({klasor.isEmpty() ? b.kaynak + b.kok : klasor, b.hedef, b.saltOkunur});
    }
    return r;
}

bool FscryptImajAraci::canli(const QString& hedef) {
    // A bind mount whose disk went away answers with an I/O error.
    struct stat s {};
    if (::stat(QFile::encodeName(kanonikHedef(hedef)).constData(), &s) == 0) return true;
    return errno != EIO && errno != ENOTCONN && errno != ENODEV;
}

void FscryptImajAraci::esitle() {
    ::sync();
}

ImajTuru FscryptImajAraci::tur(const QString& imaj) {
    if (!QFileInfo(imaj).isDir()) return ImajTuru::yok;
    return politikaHatasi(imaj) == 0 ? ImajTuru::fscrypt : ImajTuru::yok;
}

BirimDestegi FscryptImajAraci::destek(const QString& birim) {
    BirimDestegi d;
    // The unlocked folder reaches the mount point through a bind mount, which only root may make:
    // without it an fscrypt image could be created but never attached, so this process gets gocryptfs.
    if (::geteuid() != 0) return d;
    std::optional<Baglama> b = Baglamalar::birimi(birim);
    const int hata = politikaHatasi(b ? b->hedef : birim);
    if (hata != 0 && hata != ENODATA) {
        if (b && b->tur == QLatin1String("ext4")) {
            d.hal = BirimDestegi::Hal::kapali;
            d.yonetici = {{tune2fs, QStringLiteral("-O"), QStringLiteral("encrypt"), b->kaynak}};
        }
        return d;
    }
    const QString kok = b ? b->hedef : birim;
    const QString meta = kok + QStringLiteral("/.fscrypt");
    const bool hazir =
        QFileInfo::exists(ayarDosyasi()) &&
        ::access(QFile::encodeName(meta + QStringLiteral("/policies")).constData(), W_OK) == 0 &&
        ::access(QFile::encodeName(meta + QStringLiteral("/protectors")).constData(), W_OK) == 0;
    if (hazir) {
        d.hal = BirimDestegi::Hal::fscrypt;
        return d;
    }
    d.hal = BirimDestegi::Hal::hazirlik;
    if (!QFileInfo::exists(ayarDosyasi()))
        d.yonetici.push_back({fscrypt, QStringLiteral("setup"), QStringLiteral("--quiet")});
    d.yonetici.push_back(
        {fscrypt, QStringLiteral("setup"), kok, QStringLiteral("--all-users"), QStringLiteral("--quiet")});
    return d;
}

Sonuc FscryptImajAraci::hazirla(const QString& birim) {
    const BirimDestegi d = destek(birim);
    if (d.hal != BirimDestegi::Hal::hazirlik) return {};
    Sonuc s;
    for (const QStringList& k : d.yonetici) {
        // The machine-wide setup asks whether to make the root file system's metadata too: yes.
        s = calistirici_.calistir(k.first(), k.mid(1), QStringLiteral("y\n"));
        if (s.kod != 0) return s;
    }
    return s;
}
