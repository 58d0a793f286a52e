#include "core/DiskImaj.h"

#include "core/Bayt.h"
#include "core/Dosya.h"
#include "core/Deneme.h"
#include "core/Gunluk.h"
#include "core/Iz.h"
#include "core/Komut.h"
#include "core/Makine.h"
#include "core/Yol.h"
#include "platform/Baglamalar.h"
#include "platform/DosyaSistemi.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <chrono>
#include <climits>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace Disk {

std::atomic<bool> saltAcildi{false};

namespace {

QString satirSonlariniAt(const QString& s) {
    qsizetype bas = 0, son = s.size();
    auto satirSonu = [](QChar c) { return c == QLatin1Char('\n') || c == QLatin1Char('\r'); };
    while (bas < son && satirSonu(s[bas]))
        ++bas;
    while (son > bas && satirSonu(s[son - 1]))
        --son;
    return s.mid(bas, son - bas);
}

// The keyring item of the image's daily key: beside the password's, under a service of its own.
QString anahtarServisi(const Ayarlar& ayarlar) {
    return ayarlar.anahtar + QStringLiteral(".imaj-anahtari");
}

// The daily key from the keyring, or none when there is none of the right length.
std::optional<QByteArray> anahtarOku(const Ayarlar& ayarlar, ParolaDeposu& depo) {
    Sonuc s = depo.bul(anahtarServisi(ayarlar), ParolaDepolari::hesapAdi());
    if (s.kod != 0) return std::nullopt;
    const QByteArray k = QByteArray::fromBase64(s.cikti.trimmed().toLatin1());
    if (k.size() != imajAnahtarUzunlugu) return std::nullopt;
    return k;
}

QString hataMetni(const Sonuc& s, const char* varsayilan) {
    QStringList kalan;
    for (const QString& satir : s.cikti.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (!satir.contains(QLatin1String("deprecated"))) kalan << satir.trimmed();
    QString metin = kalan.join(QLatin1Char(' '));
    if (!metin.isEmpty()) return metin;
    return QString::fromLatin1(varsayilan).arg(s.kod);
}

// The identities of the stores this user proved, one per disk (by its UUID): the state folder's
// "imaj-kimlikleri.json", {"<uuid>": {"politika": "...", "sahip": uid}}.
QString kimlikKaydi() {
    return Yol::durum() + QStringLiteral("/imaj-kimlikleri.json");
}

QString diskAnahtari(const Ayarlar& ayarlar) {
    return ayarlar.diskUUID.value_or(QString());
}

QJsonObject kimlikler() {
    const std::optional<QString> metin = Dosya::oku(kimlikKaydi());
    return metin ? QJsonDocument::fromJson(metin->toUtf8()).object() : QJsonObject();
}

std::optional<ImajKimligi> kayitliKimlik(const Ayarlar& ayarlar) {
    const QJsonObject k = kimlikler().value(diskAnahtari(ayarlar)).toObject();
    if (!k.value(QStringLiteral("politika")).isString()) return std::nullopt;
    return ImajKimligi{k.value(QStringLiteral("politika")).toString(),
                       k.value(QStringLiteral("sahip")).toInteger(-1)};
}

// Records `k`, the identity of the store `imaj` that was just proved with the password or the daily
// key, as the one of the disk.
void kimligiKaydet(const QString& imaj, const Ayarlar& ayarlar, const ImajKimligi& k) {
    const std::optional<ImajKimligi> eski = kayitliKimlik(ayarlar);
    if (eski == k) return;
    if (eski)
        Gunluk::yaz(QStringLiteral("WARNING: the backup folder %1 is another store than before (%2, was %3); "
                                   "the password opened it")
                        .arg(imaj, k.politika, eski->politika));
    QJsonObject hepsi = kimlikler();
    // The first setup of a disk may come before anything else made the state folder.
    Dosya::ozelKlasor(Yol::durum());
    hepsi.insert(diskAnahtari(ayarlar),
                 QJsonObject{{QStringLiteral("politika"), k.politika}, {QStringLiteral("sahip"), k.sahip}});
    if (!Dosya::atomikYaz(kimlikKaydi(), QJsonDocument(hepsi).toJson()))
        Gunluk::yaz(QStringLiteral("WARNING: the backup folder's identity could not be recorded"));
}

// The store this process holds open while it is attached writable (Yol::imajKoku names it), and its
// identity as proved when it was taken. The engine's guard thread reads it during a copy.
struct Tutulan {
    int fd = -1;
    ImajKimligi kimlik;
};
std::mutex tutulanKilidi;
Tutulan tutulan;

bool tutuluyor() {
    std::lock_guard l(tutulanKilidi);
    return tutulan.fd >= 0;
}

// Lets go of the held store; every writer names the mount point again.
void birak() {
    std::lock_guard l(tutulanKilidi);
    if (tutulan.fd >= 0) ::close(tutulan.fd);
    tutulan = {};
    Yol::imajKokunuTut(QString());
}

// Takes the store just attached at the mount point (for a writable attachment: holds it), proves it is
// this user's, and records its identity for the disk (and in `kanitlanan`). Why not, when it is refused.
std::optional<QString> tutVeKaydet(const QString& imaj, const Ayarlar& ayarlar, bool salt, ImajOrtami& o,
                                   std::optional<ImajKimligi>* kanitlanan = nullptr) {
    birak();
    std::variant<int, QString> t = o.arac.tut(Yol::mnt());
    if (const QString* neden = std::get_if<QString>(&t)) return *neden;
    const int fd = std::get<int>(t);
    if (fd < 0) return std::nullopt; // a tool with nothing to hold
    std::variant<ImajKimligi, QString> k = o.arac.tutulanKimlik(Yol::mnt(), fd);
    if (const QString* neden = std::get_if<QString>(&k)) {
        ::close(fd);
        return *neden;
    }
    const ImajKimligi& kimlik = std::get<ImajKimligi>(k);
    if (!kimlik.politika.isEmpty()) {
        kimligiKaydet(imaj, ayarlar, kimlik);
        if (kanitlanan) *kanitlanan = kimlik;
    }
    if (salt) {
        ::close(fd);
        return std::nullopt;
    }
    std::lock_guard l(tutulanKilidi);
    tutulan = {fd, kimlik};
    Yol::imajKokunuTut(DosyaSistemi::tutulanYol(fd));
    return std::nullopt;
}

// The image's kind for the traces.
const char* turAdi(ImajTuru t) {
    switch (t) {
    case ImajTuru::fscrypt:
        return "fscrypt";
    case ImajTuru::gocryptfs:
        return "gocryptfs";
    case ImajTuru::yok:
        break;
    }
    return "none found";
}

void bekle(ImajOrtami& o) {
    if (o.ayirmaBeklemesi)
        o.ayirmaBeklemesi();
    else
        std::this_thread::sleep_for(std::chrono::seconds(5));
}

} // namespace

ImajOrtami& sistemImajOrtami() {
    static std::unique_ptr<ImajAraci> arac = ImajAraclari::sistem(sistemCalistiricisi());
    static std::unique_ptr<ParolaDeposu> depo = ParolaDepolari::sistem(sistemCalistiricisi());
    static ImajOrtami ortam{*arac, *depo, sistemCalistiricisi()};
    return ortam;
}

std::optional<QString> parola(const Ayarlar& ayarlar, ParolaDeposu& depo) {
    // Only the test harness may hand the password over; the runner keeps it from every child.
    if (auto p = Deneme::ayar(QStringLiteral("OMBREL_TEST_PAROLA")); p && !p->isEmpty()) return *p;
    Sonuc s = depo.bul(ayarlar.anahtar, ParolaDepolari::hesapAdi());
    if (s.kod != 0) return std::nullopt;
    return satirSonlariniAt(s.cikti);
}

std::optional<QString> parola(const Ayarlar& ayarlar) {
    return parola(ayarlar, sistemImajOrtami().depo);
}

QString parolaYokMetni(ParolaDepoDurumu durum) {
    switch (durum) {
    case ParolaDepoDurumu::kilitli:
        return QCoreApplication::translate("Disk",
                                           "The keyring is locked, so the backup password cannot be read. "
                                           "Unlock it (log in to the desktop again, or open Passwords and "
                                           "Keys) and try again.");
    case ParolaDepoDurumu::yok:
        return QCoreApplication::translate("Disk",
                                           "No keyring service answers, so the backup password cannot be "
                                           "read. Start the desktop's keyring (GNOME Keyring, or KWallet "
                                           "with its Secret Service) and try again.");
    case ParolaDepoDurumu::acik:
        break;
    }
    return QCoreApplication::translate("Disk",
                                       "The backup password is not in the keyring. Choose the backup disk "
                                       "again in Settings and type its password.");
}

QString parolaYanlisMetni() {
    return QCoreApplication::translate("Disk",
                                       "The password in the keyring does not open the backup on this disk. "
                                       "Choose the backup disk again in Settings and type its password.");
}

QString parolaYokMetni(ParolaDeposu& depo) {
    return parolaYokMetni(depo.durum());
}

bool anahtarlikSorunu(const QString& metin) {
    for (ParolaDepoDurumu d : {ParolaDepoDurumu::acik, ParolaDepoDurumu::kilitli, ParolaDepoDurumu::yok})
        if (metin == parolaYokMetni(d)) return true;
    return metin == parolaYanlisMetni();
}

namespace {

// anahtarVer, recording `kanitlanan` (the identity of the store the attach holds) when given, else the
// identity the folder at `imaj` shows when it is this user's.
std::optional<QString> anahtarVerKaydet(const QString& imaj, const Ayarlar& ayarlar, const QString& parola,
                                        ImajOrtami& o, const std::optional<ImajKimligi>& kanitlanan) {
    if (o.arac.tur(imaj) != ImajTuru::fscrypt) return QStringLiteral("%1 takes no key").arg(imaj);
    QByteArray anahtar(imajAnahtarUzunlugu, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(anahtar.data()),
                                          imajAnahtarUzunlugu / static_cast<int>(sizeof(quint32)));
    // The keyring first: a key it cannot keep is never given to the image.
    Sonuc k =
        o.depo.kaydet(anahtarServisi(ayarlar), ParolaDepolari::hesapAdi(),
                      QStringLiteral("Dravik Ombrel (unlock key)"), QString::fromLatin1(anahtar.toBase64()));
    if (k.kod != 0) return QStringLiteral("the keyring did not take the key");
    Sonuc s = o.arac.anahtarEkle(imaj, parola, anahtar, Makine::etiket());
    if (s.kod != 0) {
        Gunluk::yaz(QStringLiteral("UYARI: imaja günlük anahtar eklenemedi: ") + hataMetni(s, "(%1)"));
        return hataMetni(s, "key not added (%1)");
    }
    // The password just opened the store to give it the key: it is this user's. A name looked up
    // again may show another user's folder by now, which is never recorded.
    const std::optional<ImajKimligi> kimlik = kanitlanan ? kanitlanan : o.arac.kimlik(imaj);
    if (kimlik && kimlik->sahip == static_cast<qint64>(::geteuid())) kimligiKaydet(imaj, ayarlar, *kimlik);
    return std::nullopt;
}

} // namespace

std::optional<QString> anahtarVer(const QString& imaj, const Ayarlar& ayarlar, const QString& parola,
                                  ImajOrtami& o) {
    return anahtarVerKaydet(imaj, ayarlar, parola, o, std::nullopt);
}

std::optional<QString> yabanciImaj(const QString& imaj) {
    struct stat st {};
    if (::lstat(QFile::encodeName(imaj).constData(), &st) != 0) return std::nullopt;
    if (S_ISLNK(st.st_mode))
        return QCoreApplication::translate("Disk",
                                           "A symbolic link stands in the place of the backup folder %1 "
                                           "on this disk, so it is not opened.")
            .arg(imaj);
    if (st.st_uid != ::geteuid())
        return QCoreApplication::translate("Disk",
                                           "The backup folder %1 on this disk belongs to another user "
                                           "of this computer, so nothing is written into it. Someone "
                                           "who can write the disk's top folder may have put it there.")
            .arg(imaj);
    return std::nullopt;
}

QString yerindeDegilMetni(const QString& imaj) {
    return QCoreApplication::translate("Disk",
                                       "The folder at the name of your backup, %1, is not your backup, so "
                                       "nothing is written into it. Another user of this computer who can "
                                       "write the disk's top folder may have put it there.")
        .arg(imaj);
}

namespace {

// The refusal of the tool `s` of an attach of `imaj`, as a sentence for the user when what stood at
// the store's name was not the store, with the tool's words after it; none for any other failure.
std::optional<QString> yerindeDegil(const QString& imaj, const Sonuc& s) {
    if (s.kod != imajYerindeDegil) return std::nullopt;
    return yerindeDegilMetni(imaj) + QStringLiteral(" (") + s.cikti.trimmed() + QLatin1Char(')');
}

// A store attached just now but refused when it was taken (another user's folder under its name by
// then): detached again, and the reason given.
QString tutulamadi(const QString& neden, ImajOrtami& o) {
    qCDebug(izCore) << "attach refused after the unlock:" << neden;
    if (o.arac.ayir(Yol::mnt(), false).kod != 0) o.arac.ayir(Yol::mnt(), true);
    return QCoreApplication::translate("Disk", "The backup folder changed while it was being opened, so "
                                               "nothing is written into it: %1")
        .arg(neden);
}

} // namespace

std::optional<QString> imajiBagla(const QString& imaj, const Ayarlar& ayarlar, bool salt, ImajOrtami& o) {
    // A dead attachment at the mount point is no attachment: it is cleared below like any other.
    Baglanti hal = o.durum();
    if (hal != Baglanti::yok && !o.arac.canli(Yol::mnt())) hal = Baglanti::yok;
    if (hal == Baglanti::yazma) {
        // Attached writable by an earlier process: this one writes only through a store it holds.
        if (salt || tutuluyor()) return std::nullopt;
        return tutVeKaydet(imaj, ayarlar, false, o);
    }
    if (hal == Baglanti::okuma) {
        if (salt) return std::nullopt;
        qCDebug(izCore) << "attach: the read-only attachment is detached for a writable one";
        if (auto hata = imajiAyir(o)) return hata;
    }
    artiklariAyir(imaj, o);
    QDir().mkpath(Yol::mnt());
    // A store other than the one proved before on this disk (another user may have put his own in
    // its place) is opened by nothing but the password, which it then has to take.
    const std::optional<ImajKimligi> kayitli = kayitliKimlik(ayarlar);
    const std::optional<ImajKimligi> simdiki = o.arac.kimlik(imaj);
    const bool baska = kayitli && simdiki && *kayitli != *simdiki;
    qCDebug(izCore) << "attach:" << imaj << "is a store of kind" << turAdi(o.arac.tur(imaj))
                    << (salt ? "read-only" : "writable");
    if (baska)
        qCDebug(izCore) << "attach: not the store proved before on this disk; only the password may open it";
    // The daily key opens an fscrypt folder without hashing the password; the password is the way
    // in whenever the key does not open it.
    const std::optional<QByteArray> anahtar = baska ? std::nullopt : anahtarOku(ayarlar, o.depo);
    if (anahtar) {
        const Sonuc k = o.arac.anahtarlaBagla(imaj, Yol::mnt(), *anahtar, salt);
        if (auto red = yerindeDegil(imaj, k)) return red;
        if (k.kod == 0) {
            qCDebug(izCore) << "attach: opened by the daily key";
            if (auto hata = tutVeKaydet(imaj, ayarlar, salt, o)) return tutulamadi(*hata, o);
            saltAcildi = salt;
            return std::nullopt;
        }
        qCDebug(izCore) << "attach: the daily key did not open it, the password is tried:"
                        << hataMetni(k, "status %1");
    } else {
        qCDebug(izCore) << "attach: no daily key used, the password is tried";
    }
    std::optional<QString> p = parola(ayarlar, o.depo);
    if (!p) {
        qCDebug(izCore) << "attach failed: no password from the keyring (none kept, or the keyring refused)";
        return parolaYokMetni(o.depo);
    }
    Sonuc s = o.arac.bagla(imaj, Yol::mnt(), *p, salt);
    if (auto red = yerindeDegil(imaj, s)) return red;
    if (s.kod != 0) {
        const QString metin = hataMetni(s, "attach failed (%1)");
        qCDebug(izCore) << "attach failed: the password did not attach it, status" << s.kod << ":" << metin;
        if (baska)
            return QCoreApplication::translate("Disk", "The folder %1 on this disk is not the backup this "
                                                       "computer made: another encrypted folder is in its "
                                                       "place. %2")
                .arg(imaj, metin);
        if (s.kod == parolaYanlisKodu) return parolaYanlisMetni();
        return metin;
    }
    qCDebug(izCore) << "attach: opened by the password";
    std::optional<ImajKimligi> kanitlanan;
    if (auto hata = tutVeKaydet(imaj, ayarlar, salt, o, &kanitlanan)) return tutulamadi(*hata, o);
    saltAcildi = salt;
    // An fscrypt folder that the key in the keyring did not open gets a key of its own now (an
    // image made before there were keys, or a new image on another disk). Without one the image
    // is attached all the same, and the password opens it the next time.
    if (o.arac.tur(imaj) == ImajTuru::fscrypt) {
        if (auto hata = anahtarVerKaydet(imaj, ayarlar, *p, o, kanitlanan))
            qCDebug(izCore) << "no daily key:" << *hata;
    }
    return std::nullopt;
}

std::optional<QString> tutulanSorunu(ImajOrtami& o) {
    std::lock_guard l(tutulanKilidi);
    if (tutulan.fd < 0) return std::nullopt;
    std::variant<ImajKimligi, QString> k = o.arac.tutulanKimlik(Yol::mnt(), tutulan.fd);
    if (const QString* neden = std::get_if<QString>(&k)) return *neden;
    if (std::get<ImajKimligi>(k) != tutulan.kimlik)
        return QStringLiteral("the backup folder is another store now");
    if (::faccessat(tutulan.fd, ".", W_OK, 0) != 0)
        return QStringLiteral("the backup folder cannot be written");
    return std::nullopt;
}

bool yazilabilirBagli(ImajOrtami& o) {
    // The store held is what every writer writes into, whatever its name on the disk shows now.
    if (tutuluyor()) return !tutulanSorunu(o);
    return o.durum() == Baglanti::yazma && o.arac.yazilabilir(Yol::mnt());
}

void imajiEsitle(ImajOrtami& o) {
    if (o.durum() != Baglanti::yok) o.arac.esitle(Yol::mnt());
}

std::optional<QString> kilidiBitir(const QString& imaj, ImajOrtami& o) {
    if (o.durum() != Baglanti::yok) return std::nullopt;
    Sonuc s = o.arac.kilitle(imaj);
    if (s.kod == 0) return std::nullopt;
    return hataMetni(s, "lock failed (%1)");
}

std::optional<QString> imajiAyir(ImajOrtami& o) {
    // The store held by this process is let go first (an open folder keeps its key in the kernel).
    // Its name now, not the one the mount point's link gives, is the one its lock goes by: another
    // user may have moved it away and put his own folder under that name.
    QString tutulanYol;
    bool yabanciBag = false; // the mount point's link names another folder than the one held
    bool diskGitti = false;  // the disk under the held store was unmounted (lazily) meanwhile
    {
        std::lock_guard l(tutulanKilidi);
        diskGitti = tutulan.fd >= 0 && !Baglamalar::ekliMi(tutulan.fd);
        if (tutulan.fd >= 0 && !diskGitti) {
            tutulanYol = DosyaSistemi::suankiAd(tutulan.fd);
            struct stat tutulanSt {
            }, bagSt{};
            const std::optional<ImajBaglamasi> bag = ImajAraclari::klasorBagi(Yol::mnt());
            yabanciBag = bag && ::fstat(tutulan.fd, &tutulanSt) == 0 &&
                         (::lstat(QFile::encodeName(bag->imaj).constData(), &bagSt) != 0 ||
                          bagSt.st_dev != tutulanSt.st_dev || bagSt.st_ino != tutulanSt.st_ino);
        }
    }
    birak();
    if (diskGitti) {
        // Its name now is one within a mount no path leads to: nothing there can be locked or named.
        // Letting go of it is all there is; the kernel drops the mount with its last descriptor.
        Gunluk::yaz(QStringLiteral("WARNING: the backup disk was unmounted while the backup was open; the "
                                   "backup folder was closed with it"));
        o.arac.ayir(Yol::mnt(), true);
        return std::nullopt;
    }
    if (yabanciBag) {
        // Nothing of what stands under the store's old name is locked or touched: the link goes, and
        // the held store is locked by its own name.
        Gunluk::yaz(QStringLiteral("WARNING: the backup folder was moved away during the backup; ") +
                    QStringLiteral("another folder stands under its name now: ") + tutulanYol);
        o.arac.ayir(Yol::mnt(), true);
        const Sonuc k = o.arac.kilitle(tutulanYol);
        if (k.kod == 0) return std::nullopt;
        return hataMetni(k, "lock failed (%1)");
    }
    const auto tutulaniKilitle = [&] {
        if (!tutulanYol.isEmpty()) o.arac.kilitle(tutulanYol);
    };
    if (o.durum() == Baglanti::yok) {
        tutulaniKilitle();
        return std::nullopt;
    }
    o.arac.esitle(Yol::mnt());
    Sonuc s;
    for (int deneme = 1; deneme <= o.ayirmaDenemesi; ++deneme) {
        s = o.arac.ayir(Yol::mnt(), false);
        if (s.kod == 0) {
            tutulaniKilitle();
            return std::nullopt;
        }
        qCDebug(izCore) << "detach: try" << deneme << "of" << o.ayirmaDenemesi << "failed, status" << s.kod
                        << ":" << s.cikti.trimmed();
        if (deneme < o.ayirmaDenemesi) bekle(o);
    }
    Gunluk::yaz(QStringLiteral("UYARI: imaj ayrılamadı: ") + s.cikti.trimmed());
    if (!s.cikti.isEmpty()) return s.cikti;
    return QStringLiteral("meşgul");
}

void artiklariAyir(const QString& imaj, ImajOrtami& o) {
    for (const ImajBaglamasi& b : o.arac.baglamalar(imaj, Yol::mnt())) {
        if (o.arac.canli(b.hedef)) continue;
        Gunluk::yaz(QStringLiteral("stale attachment detached: ") + b.hedef);
        if (o.arac.ayir(b.hedef, false).kod != 0) o.arac.ayir(b.hedef, true);
    }
}

std::optional<QString> saltKapat(ImajOrtami& o) {
    if (!saltAcildi || o.durum() != Baglanti::okuma) return std::nullopt;
    if (o.arac.ayir(Yol::mnt(), false).kod == 0) {
        saltAcildi = false;
        return std::nullopt;
    }
    // A lazy detach only when the attachment is dead; a live one gets a second plain try.
    Sonuc s = o.arac.ayir(Yol::mnt(), !o.arac.canli(Yol::mnt()));
    if (s.kod == 0) {
        saltAcildi = false;
        return std::nullopt;
    }
    QString metin = s.cikti.trimmed();
    qCDebug(izCore) << "read-only detach failed, status" << s.kod << ":" << metin;
    if (!metin.isEmpty()) return metin;
    return QStringLiteral("detach failed (%1)").arg(s.kod);
}

SikistirmaSonucu sikistirOlc(const QString& imaj, const Ayarlar& ayarlar, ImajOrtami& o) {
    if (!parola(ayarlar, o.depo)) {
        Gunluk::yaz(QStringLiteral("WARNING: compact: no password"));
        return {false, 0};
    }
    // gocryptfs stores each file as a file of its own: deleted data is already given back. The volume's
    // free space tells what was freed at the cost of one call, where a walk of the image would cost
    // one call per file of every copy kept.
    const double once = o.bosYer(imaj);
    const double sonra = o.bosYer(imaj);
    const double kazanc = sonra - once > 0 ? sonra - once : 0;
    Gunluk::yaz(QCoreApplication::translate("Disk", "Image compacted: %1 freed on the disk")
                    .arg(Bayt::metin(kazanc)));
    return {true, kazanc};
}

bool sikistir(const QString& imaj, const Ayarlar& ayarlar, ImajOrtami& o) {
    return sikistirOlc(imaj, ayarlar, o).tamam;
}

} // namespace Disk
