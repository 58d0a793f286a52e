#include "platform/Birimler.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <algorithm>
#include <map>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

QString oku(const QString& yol) {
    QFile f(yol);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).trimmed();
}

bool var(const QString& yol) {
    return QFileInfo::exists(yol);
}

QString kanonik(const QString& yol) {
    QString k = QFileInfo(yol).canonicalFilePath();
    return k.isEmpty() ? yol : k;
}

// udev writes special characters of link names as "\xHH".
QString linkAdiCoz(const QString& ad) {
    QByteArray b = ad.toUtf8(), r;
    for (qsizetype i = 0; i < b.size(); ++i) {
        if (b[i] == '\\' && i + 3 < b.size() && b[i + 1] == 'x') {
            bool tamam = false;
            int n = b.mid(i + 2, 2).toInt(&tamam, 16);
            if (tamam) {
                r.append(char(n));
                i += 3;
                continue;
            }
        }
        r.append(b[i]);
    }
    return QString::fromUtf8(r);
}

// blkid's export format escapes shell-special characters with a backslash.
QString kacisKaldir(const QString& s) {
    QString r;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == QLatin1Char('\\') && i + 1 < s.size()) ++i;
        r.append(s[i]);
    }
    return r;
}

bool aygitNumarasi(const QString& metin, unsigned& major, unsigned& minor) {
    QStringList p = metin.split(QLatin1Char(':'));
    if (p.size() != 2) return false;
    bool a = false, b = false;
    major = p[0].toUInt(&a);
    minor = p[1].toUInt(&b);
    return a && b;
}

class LinuxBirimler final : public Birimler {
public:
    LinuxBirimler(Calistirici& c, BirimlerAyari a) : c_(c), a_(std::move(a)) {}

    std::vector<Baglama> baglamalar() override {
        return a_.baglamaListesi ? a_.baglamaListesi() : Baglamalar::liste();
    }

    std::vector<BlokAygit> aygitlar() override {
        std::vector<BlokAygit> r;
        QDir blok(a_.sys + QStringLiteral("/block"));
        for (const QString& ad : blok.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
            const QString d = kanonik(blok.filePath(ad));
            // Unused loop devices and empty card readers have no medium.
            if (oku(d + QStringLiteral("/size")).toULongLong() == 0) continue;
            BlokAygit disk = aygit(ad, d, ad, false);
            disk.dongu = var(d + QStringLiteral("/loop"));
            disk.cikarilabilir = oku(d + QStringLiteral("/removable")) == QLatin1String("1");
            disk.sicakTakilir = disk.dongu || sicakTakilir(d);
            std::vector<std::pair<int, BlokAygit>> bolumler;
            for (const QString& b : QDir(d).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
                const QString bd = d + QLatin1Char('/') + b;
                if (!var(bd + QStringLiteral("/partition"))) continue;
                BlokAygit bolum = aygit(b, bd, ad, true);
                bolum.dongu = disk.dongu;
                bolum.cikarilabilir = disk.cikarilabilir;
                bolum.sicakTakilir = disk.sicakTakilir;
                bolumler.emplace_back(oku(bd + QStringLiteral("/partition")).toInt(), bolum);
            }
            std::stable_sort(bolumler.begin(), bolumler.end(),
                             [](const auto& x, const auto& y) { return x.first < y.first; });
            for (const auto& b : bolumler)
                disk.bolumler << b.second.ad;
            r.push_back(disk);
            for (const auto& b : bolumler)
                r.push_back(b.second);
        }
        return r;
    }

    BirimKimligi kimlik(const QString& dugum) override {
        BirimKimligi k;
        if (dugum.isEmpty()) return k;
        const QString hedef = kanonik(dugum);
        k.uuid = baglantidan(QStringLiteral("/disk/by-uuid"), hedef);
        k.etiket = baglantidan(QStringLiteral("/disk/by-label"), hedef);
        k.tur = udevTuru(hedef);
        if (k.uuid && k.etiket) return k;
        // Without udev there are no such links (loop devices, containers): probe the device itself,
        // once for each state of it (a window asks every few seconds, for every device).
        const QString anahtar = durumAnahtari(dugum);
        std::optional<BirimKimligi> bilinen;
        {
            QMutexLocker kilit(&onbellekKilidi_);
            auto it = onbellek_.find(dugum);
            if (it != onbellek_.end() && it->second.first == anahtar) bilinen = it->second.second;
        }
        if (!bilinen) {
            bilinen = yokla(dugum);
            QMutexLocker kilit(&onbellekKilidi_);
            onbellek_[dugum] = {anahtar, *bilinen};
        }
        const BirimKimligi& p = *bilinen;
        if (!k.uuid) k.uuid = p.uuid;
        if (!k.etiket) k.etiket = p.etiket;
        if (!k.tur) k.tur = p.tur;
        return k;
    }

    std::optional<UsbKimligi> usbAygittan(const QString& ad) override {
        if (ad.isEmpty() || ad.contains(QLatin1Char('/'))) return std::nullopt;
        const QString sinif = a_.sys + QStringLiteral("/class/block/") + ad;
        if (!var(sinif)) return std::nullopt;
        const QString aygitlarKoku = kanonik(a_.sys + QStringLiteral("/devices"));
        QString d = var(sinif + QStringLiteral("/device")) ? kanonik(sinif + QStringLiteral("/device"))
                                                           : kanonik(sinif);
        // Up from the disk through its parents to the first USB device (the one with a link speed).
        while (d.startsWith(aygitlarKoku + QLatin1Char('/'))) {
            if (auto u = usbAygiti(d)) return u;
            d = QFileInfo(d).absolutePath();
        }
        return std::nullopt;
    }

    std::vector<UsbKimligi> usbAygitlari() override {
        std::vector<UsbKimligi> r;
        QDir usb(a_.sys + QStringLiteral("/bus/usb/devices"));
        for (const QString& ad : usb.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
            auto u = usbAygiti(kanonik(usb.filePath(ad)));
            if (u && u->seri) r.push_back(*u);
        }
        return r;
    }

    bool bagla(const QString& ad) override {
        auto d = bul(ad);
        if (!d) return false;
        if (!baglamalari(*d).empty()) return true;
        if (udisks()) {
            return c_.calistir(a_.udisksctl, {QStringLiteral("mount"), QStringLiteral("-b"), d->dugum,
                                              QStringLiteral("--no-user-interaction")})
                       .kod == 0;
        }
        // mount(8) given the device alone mounts it where fstab says, for a user too when the
        // administrator allowed it there ("user", "users"), as a desktop without udisks sets up a
        // removable disk.
        if (!yonetici())
            return c_.calistir(QStringLiteral("/usr/bin/mount"), {QStringLiteral("--"), d->dugum}).kod == 0 &&
                   !baglamalari(*d).empty();
        const QString kok = baglamaKoku();
        const BirimKimligi k = kimlik(d->dugum);
        QString ad0 = k.etiket.value_or(k.uuid.value_or(d->ad));
        ad0.replace(QLatin1Char('/'), QLatin1Char('_'));
        if (ad0.isEmpty() || ad0 == QLatin1String(".") || ad0 == QLatin1String("..")) ad0 = d->ad;
        // A free place: a name that does not exist yet, so nothing of the user's is covered.
        QString hedef = kok + QLatin1Char('/') + ad0;
        for (int n = 2; var(hedef); ++n)
            hedef = kok + QLatin1Char('/') + ad0 + QLatin1Char(' ') + QString::number(n);
        if (!QDir().mkpath(hedef)) return false;
        const bool tamam =
            c_.calistir(QStringLiteral("/usr/bin/mount"), {QStringLiteral("--"), d->dugum, hedef}).kod == 0;
        if (!tamam) QDir().rmdir(hedef);
        return tamam;
    }

    bool ayir(const QString& ad) override {
        QString neden;
        return ayir(ad, neden);
    }

    bool ayir(const QString& ad, QString& neden) override {
        neden.clear();
        auto d = bul(ad);
        if (!d) return false;
        if (baglamalari(*d).empty()) return true;
        if (udisks()) {
            const Sonuc s = c_.calistir(a_.udisksctl, {QStringLiteral("unmount"), QStringLiteral("-b"),
                                                       d->dugum, QStringLiteral("--no-user-interaction")});
            if (s.kod != 0) neden = s.cikti.trimmed();
        }
        // umount(8) also lets a user unmount what the administrator allowed in fstab ("user",
        // "users"), as a desktop without udisks sets up a removable disk.
        std::vector<Baglama> kalan = baglamalari(*d);
        const QString kok = baglamaKoku() + QLatin1Char('/');
        for (auto it = kalan.rbegin(); it != kalan.rend(); ++it) {
            const Sonuc s = c_.calistir(QStringLiteral("/usr/bin/umount"), {QStringLiteral("--"), it->hedef});
            if (s.kod == 0 && yonetici() && it->hedef.startsWith(kok))
                QDir().rmdir(it->hedef); // only an empty folder of our own making
            if (s.kod != 0 && !s.cikti.trimmed().isEmpty()) neden = s.cikti.trimmed();
        }
        return baglamalari(*d).empty();
    }

    bool kapat(const QString& butunDisk) override {
        auto d = bul(butunDisk);
        if (!d || d->bolum) return false;
        if (udisks()) {
            const QString islem = d->dongu ? QStringLiteral("loop-delete") : QStringLiteral("power-off");
            return c_.calistir(a_.udisksctl, {islem, QStringLiteral("-b"), d->dugum,
                                              QStringLiteral("--no-user-interaction")})
                       .kod == 0;
        }
        // Without udisks a user cannot power a disk off or detach a loop device; once none of its
        // file systems is mounted, everything is written and the disk is safe to unplug.
        if (!yonetici()) {
            for (const BlokAygit& a : aygitlar())
                if (a.butunDisk == d->ad && !baglamalari(a).empty()) return false;
            return true;
        }
        if (d->dongu)
            return c_.calistir(QStringLiteral("/usr/sbin/losetup"), {QStringLiteral("-d"), d->dugum}).kod ==
                   0;
        // A SCSI (USB mass storage) disk leaves the system when its device is deleted.
        QFile sil(a_.sys + QStringLiteral("/block/") + d->ad + QStringLiteral("/device/delete"));
        return sil.open(QIODevice::WriteOnly) && sil.write("1") == 1;
    }

    void esitle() override { ::sync(); }

private:
    BlokAygit aygit(const QString& ad, const QString& klasor, const QString& butunDisk, bool bolum) const {
        BlokAygit a;
        a.ad = ad;
        a.dugum = a_.dev + QLatin1Char('/') + ad;
        a.butunDisk = butunDisk;
        a.bolum = bolum;
        aygitNumarasi(oku(klasor + QStringLiteral("/dev")), a.major, a.minor);
        a.saltOkunur = oku(klasor + QStringLiteral("/ro")) == QLatin1String("1");
        return a;
    }

    // A disk that hangs on USB, or below a port the kernel calls removable, can be unplugged.
    bool sicakTakilir(const QString& disk) const {
        const QString aygitlarKoku = kanonik(a_.sys + QStringLiteral("/devices"));
        QString d = var(disk + QStringLiteral("/device")) ? kanonik(disk + QStringLiteral("/device")) : disk;
        while (d.startsWith(aygitlarKoku + QLatin1Char('/'))) {
            if (oku(d + QStringLiteral("/removable")) == QLatin1String("removable")) return true;
            if (usbAygiti(d)) return true;
            d = QFileInfo(d).absolutePath();
        }
        return false;
    }

    // A USB device folder: it has a vendor id and a link speed (Mbit/s, e.g. "480", "1.5", "5000").
    static std::optional<UsbKimligi> usbAygiti(const QString& d) {
        if (!var(d + QStringLiteral("/idVendor"))) return std::nullopt;
        bool sayi = false;
        const double mbit = oku(d + QStringLiteral("/speed")).toDouble(&sayi);
        if (!sayi) return std::nullopt;
        UsbKimligi u;
        u.hiz = mbit * 1e6;
        const QString seri = oku(d + QStringLiteral("/serial"));
        if (!seri.isEmpty()) u.seri = seri;
        return u;
    }

    // What blkid reads off the device itself. Never blkid's cache (-p bypasses it): the cache keeps
    // what it last saw on a node for minutes, so a volume made on a recycled node (a loop device, a
    // disk plugged in again as the same sdX) would read as the old one's UUID.
    BirimKimligi yokla(const QString& dugum) {
        BirimKimligi k;
        Sonuc s = c_.calistir(QStringLiteral("/usr/sbin/blkid"),
                              {QStringLiteral("-p"), QStringLiteral("-o"), QStringLiteral("export"),
                               QStringLiteral("--"), dugum});
        if (s.kod != 0) return k;
        for (const QString& satir : s.cikti.split(QLatin1Char('\n'))) {
            const qsizetype esit = satir.indexOf(QLatin1Char('='));
            if (esit <= 0) continue;
            const QString ad = satir.left(esit), deger = kacisKaldir(satir.mid(esit + 1));
            if (deger.isEmpty()) continue;
            if (ad == QLatin1String("UUID") && !k.uuid) k.uuid = deger;
            if (ad == QLatin1String("LABEL") && !k.etiket) k.etiket = deger;
            if (ad == QLatin1String("TYPE") && !k.tur) k.tur = deger;
        }
        return k;
    }

    // Everything that changes when the file system on a device can have changed, as one text: the
    // node (a write through it, mkfs or dd, moves its time), the medium (the kernel's disk sequence
    // number grows with every new medium and loop attachment), a loop device's image file, udev's
    // record of its last event and the device's mounts. Equal texts: the probe would read the same.
    QString durumAnahtari(const QString& dugum) {
        struct stat st {};
        if (::stat(QFile::encodeName(dugum).constData(), &st) != 0) return {};
        QString a = QStringLiteral("%1 %2.%3 %4")
                        .arg(st.st_ino)
                        .arg(st.st_mtim.tv_sec)
                        .arg(st.st_mtim.tv_nsec)
                        .arg(st.st_rdev);
        if (!S_ISBLK(st.st_mode)) return a;
        const unsigned ma = major(st.st_rdev), mi = minor(st.st_rdev);
        const QString numara = QStringLiteral("%1:%2").arg(ma).arg(mi);
        const QString sysfs = a_.sys + QStringLiteral("/dev/block/") + numara;
        a += QLatin1Char(' ') + oku(sysfs + QStringLiteral("/diskseq"));
        const QString imaj = oku(sysfs + QStringLiteral("/loop/backing_file"));
        const auto zaman = [](const QString& yol) {
            struct stat z {};
            if (::stat(QFile::encodeName(yol).constData(), &z) != 0) return QString();
            return QStringLiteral("%1.%2.%3").arg(z.st_ino).arg(z.st_mtim.tv_sec).arg(z.st_mtim.tv_nsec);
        };
        if (!imaj.isEmpty()) a += QLatin1Char(' ') + imaj + QLatin1Char(' ') + zaman(imaj);
        a += QLatin1Char(' ') + zaman(a_.udev + QStringLiteral("/data/b") + numara);
        for (const Baglama& b : baglamalar())
            if (b.major == ma && b.minor == mi) a += QLatin1Char(' ') + b.hedef;
        return a;
    }

    // The file-system type udev recorded for a block device node ("E:ID_FS_TYPE=ntfs").
    std::optional<QString> udevTuru(const QString& dugum) const {
        struct stat st {};
        if (::stat(QFile::encodeName(dugum).constData(), &st) != 0 || !S_ISBLK(st.st_mode))
            return std::nullopt;
        const QString veri =
            oku(a_.udev + QStringLiteral("/data/b%1:%2").arg(major(st.st_rdev)).arg(minor(st.st_rdev)));
        for (const QString& satir : veri.split(QLatin1Char('\n'))) {
            if (satir.startsWith(QLatin1String("E:ID_FS_TYPE=")) && satir.size() > 13) return satir.mid(13);
        }
        return std::nullopt;
    }

    std::optional<QString> baglantidan(const QString& klasor, const QString& hedef) const {
        QDir d(a_.dev + klasor);
        for (const QString& ad : d.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
            if (kanonik(d.filePath(ad)) == hedef) return linkAdiCoz(ad);
        }
        return std::nullopt;
    }

    std::optional<BlokAygit> bul(const QString& ad) {
        for (const BlokAygit& a : aygitlar())
            if (a.ad == ad) return a;
        return std::nullopt;
    }

    std::vector<Baglama> baglamalari(const BlokAygit& a) {
        std::vector<Baglama> r;
        const QString dugum = kanonik(a.dugum);
        for (const Baglama& b : baglamalar()) {
            const bool numara = (b.major != 0 || b.minor != 0) && b.major == a.major && b.minor == a.minor;
            if (numara || kanonik(b.kaynak) == dugum) r.push_back(b);
        }
        return r;
    }

    bool yonetici() const { return a_.yonetici.value_or(::geteuid() == 0); }
    bool udisks() const { return !a_.udisksctl.isEmpty() && QFileInfo(a_.udisksctl).isExecutable(); }

    QString baglamaKoku() const {
        if (!a_.baglamaKoku.isEmpty()) return a_.baglamaKoku;
        const passwd* pw = ::getpwuid(::geteuid());
        return QStringLiteral("/media/") +
               (pw ? QString::fromLocal8Bit(pw->pw_name) : QStringLiteral("root"));
    }

    Calistirici& c_;
    BirimlerAyari a_;
    // The probe's last answer for each node, with the node's state it was read in.
    QMutex onbellekKilidi_;
    std::map<QString, std::pair<QString, BirimKimligi>> onbellek_;
};

} // namespace

std::unique_ptr<Birimler> linuxBirimleri(Calistirici& calistirici, BirimlerAyari ayar) {
    return std::make_unique<LinuxBirimler>(calistirici, std::move(ayar));
}
