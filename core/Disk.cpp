#include "core/Disk.h"

#include "core/Ayarlar.h"
#include "core/Dosya.h"
#include "core/Komut.h"
#include "core/Yol.h"
#include "platform/Baglamalar.h"
#include "platform/ImajAraci.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <memory>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <thread>

namespace Disk {

namespace {

bool olc(const QString& yol, struct statvfs& s) {
    QByteArray y = yol.toLocal8Bit();
    return !yol.isEmpty() && ::statvfs(y.constData(), &s) == 0;
}

// The canonical form of a mount point: its parent resolved, then its own name. The point itself is
// never resolved, since a dead FUSE mount there fails every stat.
QString kanonik(const QString& yol) {
    QFileInfo bilgi(yol);
    QString ust = QFileInfo(bilgi.absolutePath()).canonicalFilePath();
    if (ust.isEmpty()) return bilgi.absoluteFilePath();
    return ust == QLatin1String("/") ? ust + bilgi.fileName() : ust + QLatin1Char('/') + bilgi.fileName();
}

} // namespace

Baglanti imajDurumu() {
    const QString hedef = kanonik(Yol::mnt());
    Baglanti sonuc = Baglanti::yok;
    // The newest mount on the point is the one that shows.
    for (const Baglama& b : Baglamalar::liste())
        if (b.hedef == hedef) sonuc = b.saltOkunur ? Baglanti::okuma : Baglanti::yazma;
    if (sonuc != Baglanti::yok) return sonuc;
    // An fscrypt folder is shown through a link at the point (read-only as its link says), while the
    // kernel holds its key: a link left by a restart, or to a disk gone, shows nothing.
    if (std::optional<ImajBaglamasi> bag = ImajAraclari::klasorBagi(Yol::mnt()))
        if (ImajAraclari::klasorAcik(bag->imaj)) return bag->saltOkunur ? Baglanti::okuma : Baglanti::yazma;
    return Baglanti::yok;
}

double bosYer(const QString& yol) {
    struct statvfs s {};
    if (!olc(yol, s)) return 0;
    return static_cast<double>(s.f_bavail) * static_cast<double>(s.f_frsize);
}

bool dosyaYeriKalmadi(const QString& yol) {
    struct statvfs s {};
    // A file system that counts no inodes (btrfs) never runs out of them.
    if (!olc(yol, s) || s.f_files == 0) return false;
    // rsync gives back the inode of its unfinished file as it stops: a few may show free again.
    return s.f_favail < std::max<fsfilcnt_t>(64, s.f_files / 1000);
}

double toplamYer(const QString& yol) {
    struct statvfs s {};
    if (!olc(yol, s)) return 0;
    return static_cast<double>(s.f_blocks) * static_cast<double>(s.f_frsize);
}

double doluYer(const QString& yol) {
    struct statvfs s {};
    if (!olc(yol, s)) return 0;
    return static_cast<double>(s.f_blocks - s.f_bfree) * static_cast<double>(s.f_frsize);
}

namespace {

bool ayniUUID(const std::optional<QString>& a, const QString& b) {
    return a && !a->isEmpty() && a->toUpper() == b.toUpper();
}

// Whether `yol` is `kok` or lies below it.
bool altinda(const QString& yol, const QString& kok) {
    if (yol == kok) return true;
    return kok == QLatin1String("/") || yol.startsWith(kok + QLatin1Char('/'));
}

// The mount deepest above the absolute path `yol`, the newest mount on one point winning; none when
// no mount holds it. The kernel lists mount points resolved; a path that cannot be resolved is taken
// as written.
const Baglama* enDerinBaglama(const QString& yol, const std::vector<Baglama>& baglamalar) {
    const QString kanonik = QFileInfo(yol).canonicalFilePath();
    const QString y = kanonik.isEmpty() ? QDir::cleanPath(yol) : kanonik;
    const Baglama* en = nullptr;
    for (const Baglama& b : baglamalar)
        if (altinda(y, b.hedef) && (!en || b.hedef.size() >= en->hedef.size())) en = &b;
    return en;
}

} // namespace

const BlokAygit* aygitBul(const std::vector<BlokAygit>& aygitlar, const Baglama& b) {
    for (const BlokAygit& a : aygitlar)
        if (b.major != 0 && a.major == b.major && a.minor == b.minor) return &a;
    for (const BlokAygit& a : aygitlar)
        if (a.dugum == b.kaynak) return &a;
    return nullptr;
}

Birimler& sistemBirimleri() {
    static const std::unique_ptr<Birimler> b = linuxBirimleri(sistemCalistiricisi());
    return *b;
}

std::optional<QString> birim(const std::optional<QString>& uuid, Birimler& birimler) {
    if (!uuid || uuid->isEmpty()) return std::nullopt;
    const std::vector<BlokAygit> aygitlar = birimler.aygitlar();
    for (const Baglama& b : birimler.baglamalar()) {
        // A bind mount of a folder inside a volume is not the volume.
        if (b.kok != QLatin1String("/")) continue;
        const BlokAygit* a = aygitBul(aygitlar, b);
        if (!a) continue;
        if (ayniUUID(birimler.kimlik(a->dugum).uuid, *uuid)) return b.hedef;
    }
    return std::nullopt;
}

Tanim bilgi(const QString& yolVeyaAygit, Birimler& birimler) {
    Tanim t;
    if (yolVeyaAygit.isEmpty()) return t;
    const std::vector<BlokAygit> aygitlar = birimler.aygitlar();
    const std::vector<Baglama> baglamalar = birimler.baglamalar();
    const BlokAygit* aygit = nullptr;
    const QString kanonikYol = QFileInfo(yolVeyaAygit).canonicalFilePath();
    for (const BlokAygit& a : aygitlar) {
        if (a.ad == yolVeyaAygit || a.dugum == yolVeyaAygit ||
            (!kanonikYol.isEmpty() && QFileInfo(a.dugum).canonicalFilePath() == kanonikYol)) {
            aygit = &a;
            break;
        }
    }
    if (!aygit && yolVeyaAygit.startsWith(QLatin1Char('/'))) {
        if (const Baglama* en = enDerinBaglama(yolVeyaAygit, baglamalar)) aygit = aygitBul(aygitlar, *en);
    }
    if (!aygit) return t;
    t.aygitDugumu = aygit->dugum;
    t.aygitKimligi = aygit->ad;
    t.butunDisk = aygit->butunDisk;
    t.bolumler = aygit->bolumler;
    t.cikarilabilir = aygit->cikarilabilir;
    t.sicakTakilir = aygit->sicakTakilir;
    t.dongu = aygit->dongu;
    t.saltOkunur = aygit->saltOkunur;
    const BirimKimligi k = birimler.kimlik(aygit->dugum);
    t.birimUUID = k.uuid;
    t.birimAdi = k.etiket;
    for (const Baglama& b : baglamalar) {
        if (b.kok == QLatin1String("/") && aygitBul(aygitlar, b) == aygit) {
            t.bagliYol = b.hedef;
            break;
        }
    }
    return t;
}

std::optional<QString> dosyaSistemi(const QString& yol, Birimler& birimler) {
    const std::vector<Baglama> baglamalar = birimler.baglamalar();
    const Baglama* b = enDerinBaglama(yol, baglamalar);
    if (!b || b->tur.isEmpty()) return std::nullopt;
    // A FUSE file system on a block device (ntfs-3g, exfat-fuse) is named by the device's probe.
    if (b->tur == QLatin1String("fuseblk") && b->kaynak.startsWith(QLatin1Char('/'))) {
        if (auto tur = birimler.kimlik(b->kaynak).tur) return tur;
    }
    return b->tur;
}

std::optional<QString> birimSorunu(const QString& yol, Birimler& birimler) {
    const auto tur = dosyaSistemi(yol, birimler);
    if (!tur) return std::nullopt;
    // The names the kernel, its FUSE drivers and blkid give these file systems.
    static const std::pair<const char*, const char*> uygunsuzlar[] = {
        {"vfat", "FAT"},         {"msdos", "FAT"},   {"fat", "FAT"},
        {"fuse.fusefat", "FAT"}, {"exfat", "exFAT"}, {"fuse.exfat", "exFAT"},
        {"ntfs", "NTFS"},        {"ntfs3", "NTFS"},  {"fuse.ntfs-3g", "NTFS"},
    };
    for (const auto& [ad, gorunen] : uygunsuzlar) {
        if (tur->compare(QLatin1String(ad), Qt::CaseInsensitive) != 0) continue;
        return QCoreApplication::translate(
                   "Disk", "The backup disk is formatted as %1, which cannot keep hard links or "
                           "file owners, so it cannot hold backups. Use a disk formatted as "
                           "ext4 (or Btrfs or XFS).")
            .arg(QLatin1String(gorunen));
    }
    return std::nullopt;
}

std::optional<QString> birimUUID(const QString& yolVeyaAygit, Birimler& birimler) {
    return bilgi(yolVeyaAygit, birimler).birimUUID;
}

namespace {

// Where a mount without the kernel's unique id was first seen: "<uuid>\t<table id>\t<ms>" per line.
QString gorulenlerYolu() {
    return Yol::durum() + QStringLiteral("/takilislar");
}

QStringList gorulenler() {
    return Dosya::oku(gorulenlerYolu()).value_or(QString()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// When the mount of table id `kimlik` of the volume `uuid` was first seen (now, for a new one).
QString ilkGorulme(const QString& birimUUID, int kimlik) {
    const QString uuid = birimUUID.toLower();
    QStringList satirlar = gorulenler();
    const QString onek = uuid + QLatin1Char('\t');
    for (const QString& s : satirlar) {
        const QStringList p = s.split(QLatin1Char('\t'));
        if (p.size() == 3 && p[0] == uuid && p[1] == QString::number(kimlik)) return p[2];
    }
    satirlar.erase(std::remove_if(satirlar.begin(), satirlar.end(),
                                  [&](const QString& s) { return s.startsWith(onek); }),
                   satirlar.end());
    const QString an = QString::number(QDateTime::currentMSecsSinceEpoch());
    satirlar << uuid + QLatin1Char('\t') + QString::number(kimlik) + QLatin1Char('\t') + an;
    // Unwritten (a state folder that refuses it), the same mount looks new once more at worst.
    (void)Dosya::atomikYaz(gorulenlerYolu(), (satirlar.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    return an;
}

} // namespace

std::optional<QString> takilis(const QString& yol, Birimler& birimler) {
    const Tanim t = bilgi(yol, birimler);
    if (!t.aygitDugumu || !t.bagliYol) return std::nullopt;
    const std::vector<Baglama> baglamalar = birimler.baglamalar();
    const auto b = std::find_if(baglamalar.rbegin(), baglamalar.rend(),
                                [&](const Baglama& x) { return x.hedef == *t.bagliYol; });
    if (b == baglamalar.rend()) return std::nullopt;
    const QString uuid = t.birimUUID.value_or(QString());
    if (const auto tekil = Baglamalar::tekilKimlik(b->hedef, b->kimlik))
        return uuid + QStringLiteral(" m") + QString::number(*tekil);
    return uuid + QStringLiteral(" i") + QString::number(b->kimlik) + QLatin1Char('-') +
           ilkGorulme(uuid, b->kimlik);
}

void takilisUnut(const std::optional<QString>& uuid) {
    if (!uuid) return;
    QStringList satirlar = gorulenler();
    const qsizetype once = satirlar.size();
    const QString onek = uuid->toLower() + QLatin1Char('\t');
    satirlar.removeIf([&](const QString& s) { return s.startsWith(onek); });
    if (satirlar.size() != once)
        (void)Dosya::atomikYaz(gorulenlerYolu(),
                               satirlar.isEmpty()
                                   ? QByteArray()
                                   : (satirlar.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
}

bool ayniTakilis(const std::optional<QString>& takilis, const QString& kayit) {
    return takilis && !takilis->trimmed().isEmpty() && *takilis == kayit;
}

BaglantiSonucu baglanti(const Ayarlar& ayarlar, Birimler& birimler) {
    if (auto yol = birim(ayarlar.diskUUID, birimler)) {
        const Tanim t = bilgi(*yol, birimler);
        if (t.butunDisk) {
            const auto u = usbAygittan(*t.butunDisk, birimler);
            return {DiskBaglantisi::bagli(*yol), u ? u->hiz : std::nullopt, u ? u->seri : std::nullopt};
        }
    }
    if (ayarlar.diskUUID && !ayarlar.diskUUID->isEmpty()) {
        const std::vector<BlokAygit> aygitlar = birimler.aygitlar();
        for (const BlokAygit& disk : aygitlar) {
            if (disk.bolum || !(disk.sicakTakilir || disk.cikarilabilir)) continue;
            // A disk without a partition table carries its file system itself.
            QStringList adaylar = disk.bolumler.isEmpty() ? QStringList{disk.ad} : disk.bolumler;
            for (const QString& ad : adaylar) {
                auto a = std::find_if(aygitlar.begin(), aygitlar.end(),
                                      [&](const BlokAygit& x) { return x.ad == ad; });
                if (a == aygitlar.end() || !ayniUUID(birimler.kimlik(a->dugum).uuid, *ayarlar.diskUUID))
                    continue;
                const auto u = usbAygittan(disk.ad, birimler);
                return {DiskBaglantisi::cikarilmis(ad), u ? u->hiz : std::nullopt,
                        u ? u->seri : std::nullopt};
            }
        }
    }
    if (ayarlar.diskSeri && !ayarlar.diskSeri->isEmpty()) {
        if (auto u = usbSeriden(*ayarlar.diskSeri, birimler))
            return {DiskBaglantisi::kabloVar(), u->hiz, ayarlar.diskSeri};
    }
    return {DiskBaglantisi::yok(), std::nullopt, std::nullopt};
}

std::optional<UsbKimligi> usbAygittan(const QString& ad, Birimler& birimler) {
    if (ad.isEmpty()) return std::nullopt;
    return birimler.usbAygittan(ad);
}

std::optional<UsbKimligi> usbSeriden(const QString& seri, Birimler& birimler) {
    if (seri.isEmpty()) return std::nullopt;
    for (const UsbKimligi& u : birimler.usbAygitlari())
        if (u.seri == seri) return UsbKimligi{seri, u.hiz};
    return std::nullopt;
}

bool yenidenBagla(const QString& aygit, Birimler& birimler) {
    return !aygit.isEmpty() && birimler.bagla(aygit);
}

void uyu(std::chrono::milliseconds sure) {
    std::this_thread::sleep_for(sure);
}

bool cikar(const QString& yol, Birimler& birimler, const Bekleyici& bekle, QString* neden) {
    const Tanim t = bilgi(yol, birimler);
    if (!t.butunDisk) return false;
    const QString disk = *t.butunDisk;
    birimler.esitle();
    QString sonNeden;
    const auto dene = [&] {
        QStringList adlar;
        for (const BlokAygit& a : birimler.aygitlar())
            if (a.butunDisk == disk) adlar << a.ad;
        if (adlar.isEmpty()) return false;
        // Every partition first, the whole disk (a file system without a partition table) last.
        for (const QString& ad : adlar)
            if (ad != disk && !birimler.ayir(ad, sonNeden)) return false;
        return birimler.ayir(disk, sonNeden) && birimler.kapat(disk);
    };
    if (neden) neden->clear();
    constexpr int denemeler = 3;
    for (int i = 0; i < denemeler; ++i) {
        if (dene()) return true;
        if (i + 1 < denemeler) bekle(std::chrono::seconds(5));
    }
    if (neden) *neden = sonNeden;
    return false;
}

QString cikarmaEngeli(const QString& neden) {
    if (neden.contains(QLatin1String("busy"), Qt::CaseInsensitive))
        return QCoreApplication::translate("Disk", "an app is using it. Quit that app and try again.");
    if (neden.contains(QLatin1String("must be superuser")) ||
        neden.contains(QLatin1String("NotAuthorized")) || neden.contains(QLatin1String("Not authorized")))
        return QCoreApplication::translate("Disk",
                                           "this user may not unmount it (the system mounted it, not the "
                                           "desktop). Eject it in Files or ask an administrator.");
    if (neden.isEmpty()) return QCoreApplication::translate("Disk", "the system did not say why.");
    return neden;
}

} // namespace Disk
