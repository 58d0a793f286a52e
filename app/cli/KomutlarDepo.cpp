// The backup-store and restore commands: attach and detach the image, list copies and their
// statistics, versions and restores, the replaced items, deleting a copy and compacting the image.

#include "app/cli/KomutTablosu.h"
#include "app/model/Kurulum.h"
#include "core/Ayarlar.h"
#include "core/Bayt.h"
#include "core/Disk.h"
#include "core/DiskImaj.h"
#include "core/GeriYukle.h"
#include "core/Gunluk.h"
#include "core/Json.h"
#include "core/Kilit.h"
#include "core/Komut.h"
#include "core/Kopyalar.h"
#include "core/Yol.h"
#include "engine/Asama.h"
#include "engine/Kurtulus.h"
#include "platform/Paket.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <tuple>
#include <unistd.h>

namespace Komutlar {

namespace {

// The mounted backup volume of the settings, or none after printing the refusal: settings that name
// no disk say so, as "not connected" would send the user to a cable that is plugged in.
std::optional<QString> birimBul(Baglam& b) {
    if (b.ayarlar.diskUUID.value_or(QString()).isEmpty()) {
        b.hataVer(diskSecilmedi);
        return std::nullopt;
    }
    auto birim = Disk::birim(b.ayarlar.diskUUID);
    if (!birim) b.hataVer(diskYok);
    return birim;
}

// The run that holds the lock, for the refusal: the disk backup when the stage file is one of its
// steps written by the lock's owner, else the server backup (which holds no store).
struct Calisan {
    pid_t pid;
    bool disk;
    bool soruda; // the disk backup waits for its question to be answered in the window
};
std::optional<Calisan> calisan() {
    const std::optional<pid_t> pid = Kilit::sahibi();
    if (!pid) return std::nullopt;
    const auto satir = Yedekleme::asamaOku();
    const bool disk =
        satir && satir->asama != Yedekleme::Asama::bosta && satir->ayrinti == QString::number(*pid);
    return Calisan{*pid, disk, disk && satir->asama == Yedekleme::Asama::soru};
}

// The refusal for a running backup: "a backup is running", and when it is the disk backup, that it
// holds the store.
int calisiyorDe(Baglam& b, const Calisan& c) {
    QString metin = yedekCalisiyor;
    if (c.disk) metin += QStringLiteral(": the disk backup (process %1) holds the backup store").arg(c.pid);
    if (c.soruda)
        metin += QStringLiteral("; it waits for the answer to its question in the Dravik Ombrel window");
    b.hataVer(metin);
    return YedekCalisiyor;
}

// A backup or server run holds the lock: prints the refusal and gives its status; else none. Whatever
// the store command would change or restore would land in that run's copy.
std::optional<int> calisiyorsa(Baglam& b) {
    const auto c = calisan();
    if (!c) return std::nullopt;
    return calisiyorDe(b, *c);
}

QString imajYolu(const Baglam& b, const QString& birim) {
    return birim + QLatin1Char('/') + b.ayarlar.imajAdi;
}

// Detaches the image once the command's outcome is settled; a failure leaves that outcome as it is
// and is in the log already (imajiAyir writes it).
void sonundaAyir() {
    std::ignore = Disk::imajiAyir();
}

template <class Liste> QJsonArray dizi(const Liste& kayitlar) {
    QJsonArray a;
    for (const auto& k : kayitlar)
        a.append(k.toJson());
    return a;
}

} // namespace

int ac(Baglam& b) {
    auto birim = birimBul(b);
    if (!birim) return Basarisiz;
    const bool yaz = b.argumanlar.mid(1).contains(QStringLiteral("--yaz"));
    if (yaz) {
        if (auto durum = calisiyorsa(b)) return *durum;
    } else {
        // The disk backup's own attachment is writable, and a read-only one at the same place would
        // be taken from under it.
        if (const auto c = calisan(); c && c->disk) return calisiyorDe(b, *c);
        // A writable attachment left by an earlier "--ac --yaz" is closed and opened again
        // read-only: what is asked for read-only is never handed over writable.
        if (Disk::sistemImajOrtami().durum() == Disk::Baglanti::yazma)
            if (auto hata = Disk::imajiAyir())
                return b.basarisiz(QStringLiteral("the backup store is open for writing and could not be "
                                                  "closed to open it read-only: ") +
                                   *hata);
    }
    if (auto hata = Disk::imajiBagla(imajYolu(b, *birim), b.ayarlar, !yaz))
        return b.basarisiz(parolaYolu(*hata, *birim));
    b.yol(Yol::mnt());
    return Basari;
}

QString parolaYolu(const QString& hata, const QString& birim) {
    // Settings are the window's way to store the password again; the command line has its own.
    if (hata != Disk::parolaYokMetni(ParolaDepoDurumu::acik) && hata != Disk::parolaYanlisMetni())
        return hata;
    return hata + QLatin1Char(' ') +
           QCoreApplication::translate("Komutlar",
                                       "On the command line: dravik-ombrel --imaj-kur %1 with the "
                                       "password on standard input stores it again and keeps the "
                                       "backup that is on the disk.")
               .arg(birim);
}

int imajKur(Baglam& b) {
    const QString birim = b.arg(1);
    const std::optional<QString> uuid = Disk::birimUUID(birim);
    if (!uuid) return b.basarisiz(QStringLiteral("no volume is mounted at ") + birim);
    // Backups look for the image at the volume's mount point; one made in a folder below it would
    // never be found.
    if (const std::optional<QString> kok = Disk::birim(uuid);
        kok && QFileInfo(*kok).canonicalFilePath() != QFileInfo(birim).canonicalFilePath())
        return b.basarisiz(QStringLiteral("%1 is a folder on the volume mounted at %2; give the mount point")
                               .arg(birim, *kok));
    // The password comes as one line on standard input, never in the arguments.
    const QString parola = b.girdi.readLine();
    if (Kurulum::parolaUzunlugu(parola) < Kurulum::parolaEnAz)
        return b.basarisiz(
            QStringLiteral("the password needs at least %1 characters").arg(Kurulum::parolaEnAz));
    Ayarlar ayarlar = b.ayarlar;
    // The name the system gives the volume's kind, unless the settings name another or an image of
    // the old default name is already there.
    if (ayarlar.imajAdi == Ayarlar().imajAdi && !QFileInfo::exists(imajYolu(b, birim)))
        ayarlar.imajAdi = Kurulum::varsayilanImajAdi(birim);
    ayarlar.diskUUID = *uuid;
    // A volume that first needs the administrator's one step gets it through pkexec; where that
    // cannot run or is refused, the image is a gocryptfs folder, and the line says what that means.
    ImajAraci& arac = Disk::sistemImajOrtami().arac;
    const auto hal = arac.destek(birim).hal;
    if (Kurulum::yoneticiGerekir(ayarlar.imajAdi, hal, ::geteuid() == 0) &&
        !QFileInfo::exists(imajYolu(b, birim))) {
        const auto hata =
            Kurulum::yoneticiOlarakHazirla(birim, sistemCalistiricisi(), Paket::calistirilabilir());
        if (hata && !hata->calismadi) {
            Gunluk::yaz(QStringLiteral("ERROR: preparing the volume failed at ") + hata->adim +
                        QStringLiteral(": ") + hata->metin);
            return b.basarisiz(Kurulum::hazirlikMetni(*hata));
        }
        if (hata) {
            ayarlar.imajAdi = QStringLiteral("Ombrel.gocryptfs");
            b.hataVer(Kurulum::gocryptfsIleKuruldu(*hata));
        }
    }
    const QString imaj = birim + QLatin1Char('/') + ayarlar.imajAdi;
    const bool vardi = QFileInfo::exists(imaj) || QFileInfo(imaj).isSymLink();
    if (auto hata = Kurulum::imajKur(birim, ayarlar, parola)) return b.basarisiz(*hata);
    if (auto hata = ayarlar.kaydet()) return b.basarisiz(*hata);
    b.ayarlar = ayarlar;
    b.cikti << imaj;
    if (vardi) b.cikti << ": the backup already on this disk was joined; its password is kept in the keyring";
    b.cikti << "\n";
    return Basari;
}

int birimHazirla(Baglam& b) {
    const QString birim = b.arg(1);
    if (::geteuid() != 0) return b.basarisiz(QStringLiteral("preparing a volume needs an administrator"));
    // lstat-like: a dangling link is there (and refused by the step as a link).
    if (!QFileInfo::exists(birim) && !QFileInfo(birim).isSymLink())
        return b.basarisiz(QStringLiteral("check: there is no folder at %1").arg(birim));
    ImajAraci& arac = Disk::sistemImajOrtami().arac;
    const BirimDestegi::Hal once = arac.destek(birim).hal;
    // A volume no step can bring to encrypted folders is refused before any runs.
    if (once == BirimDestegi::Hal::gocryptfs)
        return b.basarisiz(QStringLiteral("check: the volume at %1 cannot encrypt its folders").arg(birim));
    Sonuc s = arac.hazirla(birim);
    if (s.kod != 0) return b.basarisiz(s.cikti.trimmed());
    if (arac.destek(birim).hal != BirimDestegi::Hal::fscrypt)
        return b.basarisiz(QStringLiteral("setup: the volume at %1 cannot encrypt its folders").arg(birim));
    if (once == BirimDestegi::Hal::kapali)
        b.cikti << "the encryption feature of the volume at " << birim
                << " was turned on and the volume prepared for encrypted folders\n";
    else if (once == BirimDestegi::Hal::hazirlik)
        b.cikti << "the volume at " << birim << " was prepared for encrypted folders\n";
    else
        b.cikti << "the volume at " << birim
                << " was ready for encrypted folders already; nothing was changed\n";
    return Basari;
}

int kapat(Baglam& b) {
    if (auto durum = calisiyorsa(b)) return *durum;
    if (auto hata = Disk::imajiAyir()) return b.basarisiz(*hata);
    // Closed only once the store holds nothing open: an fscrypt key that an earlier process left in
    // the kernel (its attachment gone) is removed now.
    if (auto birim = Disk::birim(b.ayarlar.diskUUID))
        if (auto hata = Disk::kilidiBitir(imajYolu(b, *birim))) return b.basarisiz(*hata);
    return Basari;
}

int kopyalar(Baglam& b) {
    b.json(QJsonArray::fromStringList(Kopyalar::liste()));
    return Basari;
}

int bilgiler(Baglam& b) {
    b.json(dizi(Kopyalar::bilgiler()));
    return Basari;
}

int surumler(Baglam& b) {
    b.json(dizi(GeriYukle::surumler(b.arg(1))));
    return Basari;
}

int yerineKoy(Baglam& b) {
    const QString kopya = b.arg(1), rel = b.arg(2);
    if (auto durum = calisiyorsa(b)) return *durum;
    auto r = GeriYukle::yerineKoy(kopya, rel, std::nullopt, b.ayarlar);
    if (auto* sorun = std::get_if<GeriYukle::Sorun>(&r)) return b.hataVer(sorun->mesaj());
    b.json(std::get<GeriYukleme>(r).toJson());
    return Basari;
}

int farkliKaydet(Baglam& b) {
    const QString kopya = b.arg(1), rel = b.arg(2), klasor = b.arg(3);
    auto r = GeriYukle::farkliKaydet(kopya, rel, klasor);
    if (auto* sorun = std::get_if<GeriYukle::Sorun>(&r)) return b.hataVer(sorun->mesaj());
    b.yol(std::get<QString>(r));
    return Basari;
}

int degistirilmisler(Baglam& b) {
    b.json(dizi(GeriYukle::kayitlar()));
    return Basari;
}

int geriAl(Baglam& b) {
    if (auto sorun = GeriYukle::geriAl(b.arg(1))) return b.hataVer(sorun->mesaj());
    return Basari;
}

int copeAt(Baglam& b) {
    if (auto sorun = GeriYukle::copeAt(b.arg(1))) return b.hataVer(sorun->mesaj());
    return Basari;
}

int kopyaSil(Baglam& b) {
    if (auto durum = calisiyorsa(b)) return *durum;
    auto birim = birimBul(b);
    if (!birim) return Basarisiz;
    const QString ad = b.arg(1);
    if (auto hata = Disk::imajiBagla(imajYolu(b, *birim), b.ayarlar, false)) return b.basarisiz(*hata);
    const QStringList liste = Kopyalar::liste();
    const double once = Disk::bosYer(Yol::mnt());
    if (!liste.contains(ad) || liste.last() == ad) {
        b.hata << "refused: " << ad << " is not a dated backup, or it is the newest one\n";
        sonundaAyir();
        return Basarisiz;
    }
    if (auto hata = Kopyalar::sil(ad, Yol::yedekler())) {
        sonundaAyir();
        return b.hataVer(hata->mesaj);
    }
    Kopyalar::gecmisEsitle();
    Gunluk::yaz(
        QCoreApplication::translate("Komutlar", "Backup deleted by request: %1 (%2 freed inside the image)")
            .arg(ad, Bayt::metin(Disk::bosYer(Yol::mnt()) - once)));
    b.cikti << "silindi: " << ad
            << "; imajın içinde açılan yer: " << Bayt::metin(Disk::bosYer(Yol::mnt()) - once) << "\n";
    sonundaAyir();
    return Basari;
}

int sikistir(Baglam& b) {
    if (auto durum = calisiyorsa(b)) return *durum;
    auto birim = birimBul(b);
    if (!birim) return Basarisiz;
    if (Disk::imajDurumu() != Disk::Baglanti::yok)
        if (auto hata = Disk::imajiAyir()) return b.basarisiz(*hata);
    const Disk::SikistirmaSonucu s = Disk::sikistirOlc(imajYolu(b, *birim), b.ayarlar);
    if (!s.tamam) return b.basarisiz(QStringLiteral("sıkıştırılamadı"));
    b.cikti << "sıkıştırıldı; diskte açılan yer: " << Bayt::metin(s.kazanc) << "\n";
    return Basari;
}

int kurtulusYaz(Baglam& b) {
    if (auto durum = calisiyorsa(b)) return *durum;
    auto birim = birimBul(b);
    if (!birim) return Basarisiz;
    if (auto hata = Disk::imajiBagla(imajYolu(b, *birim), b.ayarlar, false)) return b.basarisiz(*hata);
    // The README's newest copy is this computer's own, whichever computer backed up last.
    const QStringList kendi = Kopyalar::kendiListesi();
    const auto son = kendi.isEmpty() ? Kopyalar::son() : std::optional<QString>(kendi.last());
    if (!son) {
        sonundaAyir();
        return b.basarisiz(QStringLiteral("no backup in the image"));
    }
    const std::optional<QString> imajBirimAdi = Disk::bilgi(Yol::mnt()).birimAdi;
    const bool brewfile = Kurtulus::tarifYaz(b.ayarlar, *son, imajBirimAdi);
    const std::vector<Kurtulus::KlasorKopyalari> kopyalar = Kurtulus::klasorKopyalari();
    if (auto hata = Disk::imajiAyir()) return b.basarisiz(*hata);
    if (auto hata = Kurtulus::kokuYaz(b.ayarlar, *birim, *son, imajBirimAdi, brewfile, nullptr, kopyalar))
        return b.basarisiz(*hata);
    b.cikti << "yazıldı: " << *birim << "/" << Kurtulus::dmgAdi() << ", .sha256, " << Kurtulus::okuAdi()
            << "; imajda meta/tarif.json\n";
    return Basari;
}

} // namespace Komutlar
