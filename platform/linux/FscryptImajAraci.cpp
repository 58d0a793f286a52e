#include "platform/linux/FscryptImajAraci.h"

#include "platform/Baglamalar.h"
#include "platform/linux/BaglamaNoktasi.h"
#include "platform/linux/BellekliSurec.h"
#include "platform/linux/UdisksKayitlari.h"
#include "platform/linux/FscryptHazirligi.h"
#include "platform/linux/FscryptKimlik.h"
#include "platform/linux/ImajYollari.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QRegularExpression>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <linux/fscrypt.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

const QString fscrypt = QStringLiteral("/usr/bin/fscrypt");
const QString mount = QStringLiteral("/usr/bin/mount");
const QString umount = QStringLiteral("/usr/bin/umount");
const QString tune2fs = QStringLiteral("/usr/sbin/tune2fs");

using ImajYollari::dosyaSisteminiEsitle;
using ImajYollari::kanonikHedef;
using ImajYollari::kanonikImaj;

// The link text that marks a read-only attachment: the folder followed by "/.", which every reader
// resolves to the folder itself.
const QString saltIsareti = QStringLiteral("/.");

// The open folder `yol`, or -1 with errno set.
int klasorAc(const QString& yol) {
    return ::open(QFile::encodeName(yol).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// The answer of the kernel about the encryption policy of the folder `yol`: 0 when it has one,
// else the errno (ENODATA: the file system encrypts, this folder is plain; EOPNOTSUPP or ENOTTY:
// the file system does not encrypt).
int politikaHatasi(const QString& yol, fscrypt_get_policy_ex_arg* politika = nullptr) {
    const int fd = klasorAc(yol);
    if (fd < 0) return errno;
    fscrypt_get_policy_ex_arg arg{};
    arg.policy_size = sizeof(arg.policy);
    const int r = ::ioctl(fd, FS_IOC_GET_ENCRYPTION_POLICY_EX, &arg);
    const int hata = r == 0 ? 0 : errno;
    ::close(fd);
    if (hata == 0 && politika) *politika = arg;
    return hata;
}

// Whether the kernel holds the key of the encrypted folder `yol`: FSCRYPT_KEY_STATUS_PRESENT,
// _ABSENT or _INCOMPLETELY_REMOVED (files still open keep it); -1 when the folder cannot be read or
// has no v2 policy. Any user may ask; it runs no program.
int anahtarDurumu(const QString& yol) {
    fscrypt_get_policy_ex_arg politika{};
    if (politikaHatasi(yol, &politika) != 0 || politika.policy.version != FSCRYPT_POLICY_V2) return -1;
    const int fd = klasorAc(yol);
    if (fd < 0) return -1;
    fscrypt_get_key_status_arg arg{};
    arg.key_spec.type = FSCRYPT_KEY_SPEC_TYPE_IDENTIFIER;
    std::memcpy(arg.key_spec.u.identifier, politika.policy.v2.master_key_identifier,
                FSCRYPT_KEY_IDENTIFIER_SIZE);
    const int r = ::ioctl(fd, FS_IOC_GET_ENCRYPTION_KEY_STATUS, &arg);
    ::close(fd);
    return r == 0 ? static_cast<int>(arg.status) : -1;
}

// The folder a bind mount shows, through a mount of its whole file system.
QString gosterilenKlasor(const Baglama& bag, const std::vector<Baglama>& liste) {
    for (const Baglama& b : liste)
        if (b.major == bag.major && b.minor == bag.minor && b.kok == QLatin1String("/"))
            return b.hedef == QLatin1String("/") ? bag.kok : b.hedef + bag.kok;
    return {};
}

// The newest mount at `hedef` that shows a folder of a file system (not its root, not FUSE): the bind
// mount an earlier version made.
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

// Puts at `hedef` a link to `klasor` (marked read-only when `salt`). An empty folder or an earlier
// link there is replaced; anything else is refused.
Sonuc baglantiKur(const QString& klasor, const QString& hedef, bool salt) {
    const QByteArray h = QFile::encodeName(hedef);
    const QByteArray metin = QFile::encodeName(salt ? klasor + saltIsareti : klasor);
    struct stat st {};
    if (::lstat(h.constData(), &st) == 0 && S_ISDIR(st.st_mode) && ::rmdir(h.constData()) != 0)
        return {1, QStringLiteral("%1 is not empty").arg(hedef)};
    // A new link under a temporary name takes the place of an old one in one step.
    const QByteArray gecici = h + ".yeni";
    ::unlink(gecici.constData());
    if (::symlink(metin.constData(), gecici.constData()) != 0 ||
        ::rename(gecici.constData(), h.constData()) != 0) {
        const int hata = errno;
        ::unlink(gecici.constData());
        return {
            1,
            QStringLiteral("could not link %1: %2").arg(hedef, QString::fromLocal8Bit(std::strerror(hata)))};
    }
    return {};
}

// Removes the link at `hedef` and leaves the empty folder that a mount point is when nothing shows.
void baglantiyiKaldir(const QString& hedef) {
    const QByteArray h = QFile::encodeName(hedef);
    ::unlink(h.constData());
    ::mkdir(h.constData(), 0700);
}

// Runs the tool with `anahtar` readable at /proc/self/fd/3 (its `--key` file) and `girdi` as its
// standard input, both from memory: no file on any disk ever holds them. Output and errors captured.
Sonuc anahtarla(QStringList argumanlar, const QByteArray& anahtar, const QString& girdi = {}) {
    const int anahtarFd = BellekliSurec::bellekDosyasi(anahtar);
    if (anahtarFd < 0) return {127, QStringLiteral("could not pass the key to fscrypt")};
    BellekliSurec::Istek istek;
    istek.program = fscrypt;
    istek.argumanlar = argumanlar << QStringLiteral("--key=/proc/self/fd/3");
    istek.girdi = girdi.toUtf8();
    istek.ekler = {anahtarFd};
    istek.olumSinyali = SIGTERM;
    Sonuc s = BellekliSurec::calistir(istek);
    ::close(anahtarFd);
    return s;
}

// What `fscrypt status` says of a folder: its policy and its protectors.
struct Koruyucu {
    QString kimlik;
    bool ham = false; // a raw key protector
    QString ad;
};
struct Durum {
    QString politika;
    std::vector<Koruyucu> koruyucular;
};

Durum durumOku(const QString& metin) {
    Durum d;
    static const QRegularExpression politika(QStringLiteral("^Policy:\\s+([0-9a-f]+)"),
                                             QRegularExpression::MultilineOption);
    static const QRegularExpression satir(
        QStringLiteral("^([0-9a-f]{16})\\s+\\S+\\s+(raw key|custom|login) protector(?: \"(.*)\")?\\s*$"),
        QRegularExpression::MultilineOption);
    if (auto m = politika.match(metin); m.hasMatch()) d.politika = m.captured(1);
    for (auto it = satir.globalMatch(metin); it.hasNext();) {
        const auto m = it.next();
        d.koruyucular.push_back({m.captured(1), m.captured(2) == QLatin1String("raw key"), m.captured(3)});
    }
    return d;
}

// The policies a volume's `fscrypt status` lists, each with the protectors that open it.
struct PolitikaSatiri {
    QString kimlik;
    QStringList koruyucular;
};

std::vector<PolitikaSatiri> politikaSatirlari(const QString& metin) {
    static const QRegularExpression satir(QStringLiteral("^([0-9a-f]{32})\\s+\\S+\\s+(.*)$"),
                                          QRegularExpression::MultilineOption);
    std::vector<PolitikaSatiri> r;
    for (auto it = satir.globalMatch(metin); it.hasNext();) {
        const auto m = it.next();
        QStringList koruyucular;
        for (const QString& k : m.captured(2).split(QLatin1Char(','), Qt::SkipEmptyParts))
            koruyucular << k.trimmed();
        r.push_back({m.captured(1), koruyucular});
    }
    return r;
}

// Protector names are unique on a volume and outlive their folder. `yap` makes a protector named
// `taban`, then "`taban` (2)", "(3)", ... while the tool refuses the name as taken: its refusal
// decides, which reading the volume's `fscrypt status` would only guess at.
Sonuc bosAdla(const QString& taban, const std::function<Sonuc(const QString&)>& yap) {
    Sonuc s;
    for (int n = 1; n <= 100; ++n) {
        s = yap(n == 1 ? taban : QStringLiteral("%1 (%2)").arg(taban).arg(n));
        if (s.kod == 0 || !s.cikti.contains(QLatin1String("already a protector named"))) break;
    }
    return s;
}

// The mount point that fscrypt names the volume of `klasor` by.
QString birimNoktasi(const QString& klasor) {
    std::optional<Baglama> b = Baglamalar::birimi(klasor);
    return b ? b->hedef : QString();
}

} // namespace

namespace ImajAraclari {

std::optional<ImajBaglamasi> klasorBagi(const QString& hedef) {
    const QString h = kanonikHedef(hedef);
    char t[PATH_MAX];
    const ssize_t n = ::readlink(QFile::encodeName(h).constData(), t, sizeof t - 1);
    if (n <= 0) return std::nullopt;
    QString metin = QFile::decodeName(QByteArray(t, static_cast<int>(n)));
    const bool salt = metin.endsWith(saltIsareti);
    if (salt) metin.chop(saltIsareti.size());
    return ImajBaglamasi{metin, h, salt};
}

bool klasorAcik(const QString& klasor) {
    const int durum = anahtarDurumu(klasor);
    return durum != -1 && durum != FSCRYPT_KEY_STATUS_ABSENT;
}

} // namespace ImajAraclari

Sonuc FscryptImajAraci::olustur(const QString& imaj, const QString& parola) {
    if (QFileInfo::exists(imaj) || QFileInfo(imaj).isSymLink())
        return {1, QStringLiteral("%1 already exists").arg(imaj)};
    // The folder is the user's alone: its names are plain to anyone who can list it while unlocked.
    const QByteArray yol = QFile::encodeName(imaj);
    if (::mkdir(yol.constData(), 0700) != 0 || ::chmod(yol.constData(), 0700) != 0)
        return {1, QStringLiteral("could not create %1").arg(imaj)};
    // One removed by hand or another user's image may hold "Dravik Ombrel": "Dravik Ombrel (n)" then.
    Sonuc s = bosAdla(QStringLiteral("Dravik Ombrel"), [&](const QString& ad) {
        return calistirici_.calistir(
            fscrypt,
            {QStringLiteral("encrypt"), kanonikImaj(imaj), QStringLiteral("--source=custom_passphrase"),
             QStringLiteral("--name=") + ad, QStringLiteral("--skip-unlock"), QStringLiteral("--quiet")},
            parola);
    });
    // The new image starts locked, like any other: its key never enters the kernel here.
    // The tool never fills the folder; one swapped for a link meanwhile is not followed.
    if (s.kod != 0) ImajYollari::kurulanKlasoruKaldir(imaj);
    return s;
}

Sonuc FscryptImajAraci::ac(const QString& klasor, const QString& hedef, bool salt, bool parolayla,
                           const std::function<Sonuc()>& kilitAc) {
    const FscryptKlasoru once = FscryptKimlik::oku(klasor);
    if (auto neden = FscryptKimlik::guvenilmezlik(once, klasor))
        return {FscryptKimlik::yabanci(once) ? imajYerindeDegil : 1, *neden};
    const auto degisti = [&](const FscryptKlasoru& k) {
        return k.hata != 0 || k.aygit != once.aygit || k.dugum != once.dugum || k.politika != once.politika;
    };
    const QString yerinde = QStringLiteral("%1 was replaced while it was being opened").arg(klasor);
    // A key this user added (another attachment of ours, a lock still owed) opens the folder as it
    // is. One that only another user added proves nothing: the unlock adds this user's own claim.
    const bool benim = once.anahtar == FSCRYPT_KEY_STATUS_PRESENT && once.benimEkledigim;
    // The tool proves a password only while it unlocks, and it refuses a folder this user holds the
    // key of: such a key, left with no attachment, is taken away first.
    if (benim && parolayla) kilidiKaldir(klasor);
    const bool zatenAcik = benim && !parolayla;
    if (!zatenAcik) {
        Sonuc s = kilitAc();
        if (s.kod != 0 && s.cikti.contains(QLatin1String("already unlocked")))
            return {1, QStringLiteral("the password could not be checked: the key of %1 stays in the kernel "
                                      "while a file inside is open")
                           .arg(klasor)};
        // The unlock went by name: a refusal while another folder stands there is about that one.
        if (s.kod != 0) return degisti(FscryptKimlik::oku(klasor)) ? Sonuc{imajYerindeDegil, yerinde} : s;
    }
    // The folder there must still be the one checked above.
    if (degisti(FscryptKimlik::oku(klasor))) {
        if (!zatenAcik) kilidiKaldir(klasor);
        return {imajYerindeDegil, yerinde};
    }
    Sonuc l = baglantiKur(klasor, kanonikHedef(hedef), salt);
    if (l.kod != 0 && !zatenAcik) kilidiKaldir(klasor);
    return l;
}

std::optional<QString> FscryptImajAraci::parolaKoruyucusu(const QString& imaj) {
    const QString klasor = kanonikHedef(imaj);
    const Durum d = durumOku(calistirici_.calistir(fscrypt, {QStringLiteral("status"), klasor}).cikti);
    const QString nokta = birimNoktasi(klasor);
    if (nokta.isEmpty()) return std::nullopt;
    for (const Koruyucu& k : d.koruyucular)
        if (!k.ham) return QStringLiteral("%1:%2").arg(nokta, k.kimlik);
    return std::nullopt;
}

Sonuc FscryptImajAraci::bagla(const QString& imaj, const QString& hedef, const QString& parola, bool salt) {
    // The folder's own name is never resolved: a link planted there is refused, not followed.
    const QString klasor = kanonikHedef(imaj);
    return ac(klasor, hedef, salt, true, [&] {
        // With a second protector (the daily key) the tool would ask which one: the password's.
        QStringList a{QStringLiteral("unlock"), klasor, QStringLiteral("--quiet")};
        if (std::optional<QString> k = parolaKoruyucusu(klasor)) a << QStringLiteral("--unlock-with=") + *k;
        Sonuc s = calistirici_.calistir(fscrypt, a, parola);
        if (s.kod != 0 && s.cikti.contains(QLatin1String("incorrect key provided"))) s.kod = parolaYanlisKodu;
        return s;
    });
}

Sonuc FscryptImajAraci::anahtarlaBagla(const QString& imaj, const QString& hedef, const QByteArray& anahtar,
                                       bool salt) {
    const QString klasor = kanonikHedef(imaj);
    return ac(klasor, hedef, salt, false, [&] {
        const Durum d = durumOku(calistirici_.calistir(fscrypt, {QStringLiteral("status"), klasor}).cikti);
        const QString nokta = birimNoktasi(klasor);
        Sonuc s{1, QStringLiteral("%1 has no key protector").arg(klasor)};
        for (const Koruyucu& k : d.koruyucular) {
            if (!k.ham || nokta.isEmpty()) continue;
            s = anahtarla({QStringLiteral("unlock"), klasor,
                           QStringLiteral("--unlock-with=%1:%2").arg(nokta, k.kimlik),
                           QStringLiteral("--quiet")},
                          anahtar);
            if (s.kod == 0) break;
        }
        return s;
    });
}

Sonuc FscryptImajAraci::anahtarEkle(const QString& imaj, const QString& parola, const QByteArray& anahtar,
                                    const QString& makine) {
    if (anahtar.size() != imajAnahtarUzunlugu) return {1, QStringLiteral("the key must be 32 bytes")};
    const QString klasor = kanonikImaj(imaj);
    const QString nokta = birimNoktasi(klasor);
    const Durum once = durumOku(calistirici_.calistir(fscrypt, {QStringLiteral("status"), klasor}).cikti);
    const Koruyucu* parolaninki = nullptr;
    for (const Koruyucu& k : once.koruyucular)
        if (!k.ham) parolaninki = &k;
    if (nokta.isEmpty() || once.politika.isEmpty() || !parolaninki)
        return {1, QStringLiteral("%1 is not an encrypted folder").arg(imaj)};
    // The password protector's name with " key" and this computer's tag: each computer that backs up
    // into the store keeps a key of its own. A deleted store's key protector may hold that name still
    // (and its policy may still use it): it is left alone, and "... (n)" is taken.
    QString ad;
    Sonuc s = bosAdla(parolaninki->ad + QStringLiteral(" key ") + makine, [&](const QString& aday) {
        ad = aday;
        return anahtarla({QStringLiteral("metadata"), QStringLiteral("create"), QStringLiteral("protector"),
                          nokta, QStringLiteral("--source=raw_key"), QStringLiteral("--name=") + ad,
                          QStringLiteral("--quiet")},
                         anahtar);
    });
    if (s.kod != 0) return s;
    const Durum birim = durumOku(calistirici_.calistir(fscrypt, {QStringLiteral("status"), nokta}).cikti);
    QString yeni;
    for (const Koruyucu& k : birim.koruyucular)
        if (k.ham && k.ad == ad) yeni = k.kimlik;
    if (yeni.isEmpty()) return {1, QStringLiteral("the new key protector of %1 was not found").arg(imaj)};
    s = anahtarla({QStringLiteral("metadata"), QStringLiteral("add-protector-to-policy"),
                   QStringLiteral("--protector=%1:%2").arg(nokta, yeni),
                   QStringLiteral("--policy=%1:%2").arg(nokta, once.politika),
                   QStringLiteral("--unlock-with=%1:%2").arg(nokta, parolaninki->kimlik),
                   QStringLiteral("--quiet")},
                  anahtar, parola + QLatin1Char('\n'));
    if (s.kod != 0) {
        calistirici_.calistir(fscrypt, {QStringLiteral("metadata"), QStringLiteral("destroy"),
                                        QStringLiteral("--protector=%1:%2").arg(nokta, yeni),
                                        QStringLiteral("--force"), QStringLiteral("--quiet")});
        return s;
    }
    eskiAnahtarlariKaldir(nokta, once.politika, parolaninki->ad + QStringLiteral(" key"), makine, yeni);
    return s;
}

void FscryptImajAraci::eskiAnahtarlariKaldir(const QString& nokta, const QString& politika,
                                             const QString& taban, const QString& makine,
                                             const QString& yeni) {
    // The names this program gives this computer's daily key: "<password protector> key <tag>", then
    // "... (n)"; without the tag, a key of a version that gave every computer the same one.
    const QRegularExpression bizimAd(
        QStringLiteral("^%1(?: %2)?(?: \\([0-9]+\\))?$")
            .arg(QRegularExpression::escape(taban), QRegularExpression::escape(makine)));
    const QString metin = calistirici_.calistir(fscrypt, {QStringLiteral("status"), nokta}).cikti;
    const Durum birim = durumOku(metin);
    const std::vector<PolitikaSatiri> politikalar = politikaSatirlari(metin);
    for (const Koruyucu& k : birim.koruyucular) {
        if (!k.ham || k.kimlik == yeni || !bizimAd.match(k.ad).hasMatch()) continue;
        bool buPolitikada = false, baskasinda = false;
        for (const PolitikaSatiri& p : politikalar) {
            if (!p.koruyucular.contains(k.kimlik)) continue;
            (p.kimlik == politika ? buPolitikada : baskasinda) = true;
        }
        // One on another store's policy (a store deleted by hand) is that one's: left alone.
        if (!buPolitikada) continue;
        Sonuc r = calistirici_.calistir(fscrypt, {QStringLiteral("metadata"),
                                                  QStringLiteral("remove-protector-from-policy"),
                                                  QStringLiteral("--protector=%1:%2").arg(nokta, k.kimlik),
                                                  QStringLiteral("--policy=%1:%2").arg(nokta, politika),
                                                  QStringLiteral("--force"), QStringLiteral("--quiet")});
        if (r.kod != 0 || baskasinda) continue;
        calistirici_.calistir(fscrypt, {QStringLiteral("metadata"), QStringLiteral("destroy"),
                                        QStringLiteral("--protector=%1:%2").arg(nokta, k.kimlik),
                                        QStringLiteral("--force"), QStringLiteral("--quiet")});
    }
}

Sonuc FscryptImajAraci::ayir(const QString& hedef, bool tembel) {
    const QString h = kanonikHedef(hedef);
    const std::vector<Baglama> liste = Baglamalar::liste();
    if (std::optional<Baglama> bag = klasorBaglamasi(h, liste)) {
        const QString klasor = gosterilenKlasor(*bag, liste);
        QStringList a;
        if (tembel) a << QStringLiteral("-l");
        a << QStringLiteral("--") << h;
        Sonuc s = calistirici_.calistir(umount, a);
        if (s.kod != 0 || klasor.isEmpty()) return s;
        // Another attachment of the same folder still needs its key.
        for (const Baglama& b : Baglamalar::liste())
            if (b.major == bag->major && b.minor == bag->minor && b.kok == bag->kok) return s;
        return kilidiKaldir(klasor);
    }
    std::optional<ImajBaglamasi> bag = ImajAraclari::klasorBagi(h);
    if (!bag) return {1, QStringLiteral("nothing is attached at %1").arg(h)};
    // A folder gone with its disk holds no key any more; a lazy detach is for such a one only.
    const int durum = anahtarDurumu(bag->imaj);
    if (durum != -1 && durum != FSCRYPT_KEY_STATUS_ABSENT) {
        Sonuc k = kilidiKaldir(bag->imaj);
        if (k.kod != 0 && !tembel) return k;
    }
    baglantiyiKaldir(h);
    return {};
}

Sonuc FscryptImajAraci::kilitle(const QString& imaj) {
    const QString klasor = kanonikImaj(imaj);
    const int durum = anahtarDurumu(klasor);
    if (durum == -1 || durum == FSCRYPT_KEY_STATUS_ABSENT) return {};
    return kilidiKaldir(klasor);
}

Sonuc FscryptImajAraci::kilidiKaldir(const QString& klasor) {
    // Inodes still being written back hold the key and leave the folder incompletely locked: the
    // folder's file system is flushed first.
    dosyaSisteminiEsitle(klasor);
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
    if (std::optional<ImajBaglamasi> bag = ImajAraclari::klasorBagi(h)) r.push_back(*bag);
    return r;
}

bool FscryptImajAraci::canli(const QString& hedef) {
    const QString h = kanonikHedef(hedef);
    // A link lives while its folder is there with its key in the kernel.
    if (std::optional<ImajBaglamasi> bag = ImajAraclari::klasorBagi(h))
        return anahtarDurumu(bag->imaj) == FSCRYPT_KEY_STATUS_PRESENT;
    // A bind mount whose disk went away answers with an I/O error.
    struct stat s {};
    if (::stat(QFile::encodeName(h).constData(), &s) == 0) return true;
    return errno != EIO && errno != ENOTCONN && errno != ENODEV;
}

bool FscryptImajAraci::yazilabilir(const QString& hedef) {
    return canli(hedef) && ::access(QFile::encodeName(kanonikHedef(hedef)).constData(), W_OK) == 0;
}

void FscryptImajAraci::esitle(const QString& hedef) {
    dosyaSisteminiEsitle(kanonikHedef(hedef));
}

std::optional<ImajKimligi> FscryptImajAraci::kimlik(const QString& imaj) {
    const FscryptKlasoru k = FscryptKimlik::oku(kanonikHedef(imaj));
    if (k.hata != 0) return std::nullopt;
    return ImajKimligi{k.politika, static_cast<qint64>(k.sahip)};
}

namespace {

// Why the folder read as `k` (named `yol`) cannot be written as this user's store; none when it can.
std::optional<QString> tutulamaz(const FscryptKlasoru& k, const QString& yol) {
    if (auto neden = FscryptKimlik::guvenilmezlik(k, yol)) return neden;
    // Only a key this user added proves the folder is the one this user's unlock opened.
    if (k.anahtar != FSCRYPT_KEY_STATUS_PRESENT || !k.benimEkledigim)
        return QStringLiteral("the key of %1 is not in the kernel").arg(yol);
    return std::nullopt;
}

} // namespace

std::variant<int, QString> FscryptImajAraci::tut(const QString& hedef) {
    const std::optional<ImajBaglamasi> bag = ImajAraclari::klasorBagi(hedef);
    if (!bag) return QStringLiteral("nothing is attached at %1").arg(hedef);
    const int fd =
        ::open(QFile::encodeName(bag->imaj).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const FscryptKlasoru k = FscryptKimlik::oku(bag->imaj);
        return FscryptKimlik::guvenilmezlik(k, bag->imaj)
            .value_or(QStringLiteral("%1 cannot be opened").arg(bag->imaj));
    }
    if (auto neden = tutulamaz(FscryptKimlik::oku(fd), bag->imaj)) {
        ::close(fd);
        return *neden;
    }
    return fd;
}

std::variant<ImajKimligi, QString> FscryptImajAraci::tutulanKimlik(const QString& hedef, int fd) {
    (void)hedef;
    // A disk unmounted lazily still answers through the descriptor, but no longer is the disk.
    if (!Baglamalar::ekliMi(fd)) return QStringLiteral("the backup disk's mount is gone");
    const FscryptKlasoru k = FscryptKimlik::oku(fd);
    if (auto neden = tutulamaz(k, QStringLiteral("the backup folder"))) return *neden;
    return ImajKimligi{k.politika, static_cast<qint64>(k.sahip)};
}

ImajTuru FscryptImajAraci::tur(const QString& imaj) {
    if (!QFileInfo(imaj).isDir()) return ImajTuru::yok;
    return politikaHatasi(imaj) == 0 ? ImajTuru::fscrypt : ImajTuru::yok;
}

BirimDestegi FscryptImajAraci::destek(const QString& birim) {
    BirimDestegi d;
    std::optional<Baglama> b = Baglamalar::birimi(birim);
    const QString kok = b ? b->hedef : birim;
    const int hata = politikaHatasi(kok);
    const bool kapali = hata != 0 && hata != ENODATA;
    if (kapali && (!b || b->tur != QLatin1String("ext4"))) return d;
    const QString meta = kok + QStringLiteral("/.fscrypt");
    // Metadata folders another user made (or a link planted there) are not the administrator's.
    const int kokFd = ::open(QFile::encodeName(kok).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    const bool rootun = kokFd >= 0 && !FscryptHazirligi::metaKlasorleri(kokFd, false);
    if (kokFd >= 0) ::close(kokFd);
    const bool hazir =
        !kapali && rootun && QFileInfo::exists(ayarDosyasi()) &&
        ::access(QFile::encodeName(meta + QStringLiteral("/policies")).constData(), W_OK) == 0 &&
        ::access(QFile::encodeName(meta + QStringLiteral("/protectors")).constData(), W_OK) == 0;
    if (hazir) {
        d.hal = BirimDestegi::Hal::fscrypt;
        return d;
    }
    d.hal = kapali ? BirimDestegi::Hal::kapali : BirimDestegi::Hal::hazirlik;
    // ext4 takes the feature only unmounted; it comes back where it was, as a desktop mounts it.
    if (kapali)
        d.yonetici = {{umount, QStringLiteral("--"), kok},
                      {tune2fs, QStringLiteral("-O"), QStringLiteral("encrypt"), b->kaynak},
                      {mount, QStringLiteral("-o"), QStringLiteral("nosuid,nodev"), QStringLiteral("--"),
                       b->kaynak, kok}};
    if (!QFileInfo::exists(ayarDosyasi()))
        d.yonetici.push_back({fscrypt, QStringLiteral("setup"), QStringLiteral("--quiet")});
    d.yonetici.push_back(
        {fscrypt, QStringLiteral("setup"), kok, QStringLiteral("--all-users"), QStringLiteral("--quiet")});
    return d;
}

Sonuc FscryptImajAraci::hazirla(const QString& birim) {
    const BirimDestegi d = destek(birim);
    if (d.hal == BirimDestegi::Hal::gocryptfs) return {};
    // Everything below goes through the held mount point, never its name again: the folder above it
    // may be the user's, who can swap the name for a link the moment the volume is unmounted.
    std::variant<BaglamaNoktasi::Nokta, QString> tutulan = BaglamaNoktasi::sabitle(birim);
    if (const QString* h = std::get_if<QString>(&tutulan)) return {1, QStringLiteral("check: ") + *h};
    BaglamaNoktasi::Nokta& n = std::get<BaglamaNoktasi::Nokta>(tutulan);
    const auto oku = [](const QString& yol) {
        QFile f(yol);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    QByteArrayList udisks;
    for (const QString& yol : UdisksKayitlari::dosyaYollari())
        udisks << oku(yol);
    if (auto h = BaglamaNoktasi::izinsiz(n.satir, oku(QStringLiteral("/etc/fstab")),
                                         oku(QStringLiteral("/run/mount/utab")), udisks,
                                         BaglamaNoktasi::cagiran()))
        return {1, QStringLiteral("check: ") + *h};
    // A volume ready already is so for this caller only once the checks above held: a link to another
    // user's volume is not answered as this one.
    if (d.hal == BirimDestegi::Hal::fscrypt) return {};
    if (n.satir.secenekler.contains(QStringLiteral("ro")))
        return {1, QStringLiteral("check: %1 is mounted read-only").arg(n.yol)};
    // What is on the volume is checked before anything changes.
    const auto metaDenetle = [&](bool olustur) -> std::optional<QString> {
        const int kok = BaglamaNoktasi::kokAc(n);
        if (kok < 0) return QStringLiteral("%1 does not show the volume").arg(n.yol);
        std::optional<QString> h = FscryptHazirligi::metaKlasorleri(kok, olustur);
        ::close(kok);
        return h;
    };
    if (auto h = metaDenetle(false)) return {1, QStringLiteral("check: ") + *h};
    if (d.hal == BirimDestegi::Hal::kapali) {
        if (n.satir.baglama.tur != QLatin1String("ext4"))
            return {1, QStringLiteral("check: %1 is not an ext4 volume").arg(n.yol)};
        if (auto h = BaglamaNoktasi::aygitDenetle(n)) return {1, QStringLiteral("check: ") + *h};
        if (auto h = BaglamaNoktasi::ayir(n)) return {1, QStringLiteral("unmount: ") + *h};
        // Right after the unmount the device can still be held for a moment (udev's probe of the
        // change, a mount namespace's copy of the mount going away): tune2fs then reports it busy.
        // Tried again for up to 10 s; any other answer is final.
        Sonuc s;
        for (int deneme = 0; deneme < 50; ++deneme) {
            if (deneme > 0) QThread::msleep(200);
            s = calistirici_.calistir(tune2fs, {QStringLiteral("-O"), QStringLiteral("encrypt"), n.aygit});
            if (s.kod == 0 || !kisa(s).contains(QLatin1String("Device or resource busy"))) break;
        }
        // Mounted again whether the feature took or not, before anything is told; a remount refused
        // after a failed feature is told on a line of its own, so no one says the volume is back.
        const std::optional<QString> g = BaglamaNoktasi::geriBagla(n);
        const QString bagHatasi = g ? QStringLiteral("mount: ") + *g : QString();
        if (s.kod != 0)
            return {s.kod,
                    QStringLiteral("encrypt: ") + kisa(s) + (g ? QLatin1Char('\n') + bagHatasi : QString())};
        if (g) return {1, bagHatasi};
    }
    // The machine's own setup writes its configuration first and then prepares the root file system,
    // which fails where "/" is no mount point (a container, a chroot): the configuration is what
    // this step needs of it. It asks whether to make the root's metadata: yes.
    if (!FscryptHazirligi::ayarGecerli(ayarDosyasi())) {
        const Sonuc s = calistirici_.calistir(fscrypt, {QStringLiteral("setup"), QStringLiteral("--quiet")},
                                              QStringLiteral("y\n"));
        const bool kokBaglamaDegil = s.cikti.contains(QLatin1String("is not a mountpoint"));
        if ((s.kod != 0 && !kokBaglamaDegil) || !FscryptHazirligi::ayarGecerli(ayarDosyasi()))
            return {s.kod != 0 ? s.kod : 1, QStringLiteral("setup: ") + kisa(s)};
    }
    if (auto h = metaDenetle(true)) return {1, QStringLiteral("setup: ") + *h};
    return {};
}
