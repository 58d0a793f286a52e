// The backup disk: finding the volume, its description and mounting identity, the connection state
// over a fixture sysfs tree, ejecting through a double, and the whole road on a real loop volume.

#include "core/Ayarlar.h"
#include "core/Disk.h"
#include "core/Komut.h"
#include "platform/fake/SahteBirimler.h"
#include "tests/support/GeciciOrtam.h"
#include "tests/support/LoopBirim.h"
#include "tests/support/TestGrubu.h"

#include <QThread>
#include <QElapsedTimer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>
#include <sys/stat.h>

namespace {

// Answers every program with status 2 (blkid: "nothing found") and records the calls.
class KayitCalistirici final : public Calistirici {
public:
    QStringList cagrilar;
    std::function<int(const QStringList&)> yanit;   // none: status 2
    std::function<QString(const QStringList&)> soz; // what the program says; none: nothing
    Sonuc calistir(const QString& program, const QStringList& argumanlar, const std::optional<QString>&,
                   const std::optional<QString>&, const std::optional<QString>&) override {
        cagrilar << (program + QLatin1Char(' ') + argumanlar.join(QLatin1Char(' ')));
        const QStringList k = QStringList{program} + argumanlar;
        return {yanit ? yanit(k) : 2, soz ? soz(k) : QString()};
    }
};

const QString usbUUID = QStringLiteral("a1b2c3d4-0000-4000-8000-00000000000a");
const QString sataUUID = QStringLiteral("b1b2c3d4-0000-4000-8000-00000000000b");

// A sysfs and /dev tree with a USB disk sdb (partition sdb1, serial "SER123", 5000 Mbit/s), an
// internal SATA disk sda (sda1), and a second USB device without a disk (serial "KABLO9", 480 Mbit/s).
class DiskFixtureTest : public ::testing::Test {
protected:
    GeciciOrtam o;
    KayitCalistirici calistirici;
    std::vector<Baglama> baglar;
    std::unique_ptr<Birimler> birimler;

    QString sys() const { return o.yol(QStringLiteral("sys")); }
    QString dev() const { return o.yol(QStringLiteral("dev")); }

    void dosya(const QString& goreli, const QByteArray& icerik) { o.dosya(goreli, icerik); }
    void bag(const QString& hedef, const QString& link) {
        QDir().mkpath(QFileInfo(o.yol(link)).absolutePath());
        ASSERT_TRUE(QFile::link(o.yol(hedef), o.yol(link))) << link.toStdString();
    }
    void blok(const QString& klasor, const QString& ad, const char* numara, bool bolum) {
        dosya(klasor + QStringLiteral("/dev"), numara);
        dosya(klasor + QStringLiteral("/size"), "2048");
        dosya(klasor + QStringLiteral("/ro"), "0");
        if (bolum)
            dosya(klasor + QStringLiteral("/partition"), "1");
        else {
            dosya(klasor + QStringLiteral("/removable"), "0");
            bag(klasor, QStringLiteral("sys/block/") + ad);
        }
        bag(klasor, QStringLiteral("sys/class/block/") + ad);
        dosya(QStringLiteral("dev/") + ad, "");
    }

    BirimlerAyari ayar;
    void SetUp() override {
        const QString hub = QStringLiteral("sys/devices/pci0000:00/0000:00:14.0/usb2");
        const QString usb = hub + QStringLiteral("/2-1");
        const QString scsi = usb + QStringLiteral("/2-1:1.0/host3/target3:0:0/3:0:0:0");
        for (const QString& d : {hub, usb, hub + QStringLiteral("/2-2")}) {
            dosya(d + QStringLiteral("/idVendor"), "0781");
            dosya(d + QStringLiteral("/speed"), d == hub + QStringLiteral("/2-2") ? "480" : "5000");
        }
        dosya(hub + QStringLiteral("/serial"), "0000:00:14.0");
        dosya(usb + QStringLiteral("/serial"), "SER123\n");
        dosya(hub + QStringLiteral("/2-2/serial"), "KABLO9");
        dosya(scsi + QStringLiteral("/vendor"), "SanDisk");
        blok(scsi + QStringLiteral("/block/sdb"), QStringLiteral("sdb"), "8:16", false);
        blok(scsi + QStringLiteral("/block/sdb/sdb1"), QStringLiteral("sdb1"), "8:17", true);
        bag(scsi, scsi + QStringLiteral("/block/sdb/device"));
        const QString ata =
            QStringLiteral("sys/devices/pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0");
        dosya(ata + QStringLiteral("/vendor"), "ATA");
        blok(ata + QStringLiteral("/block/sda"), QStringLiteral("sda"), "8:0", false);
        blok(ata + QStringLiteral("/block/sda/sda1"), QStringLiteral("sda1"), "8:1", true);
        bag(ata, ata + QStringLiteral("/block/sda/device"));
        for (const QString& d : {QStringLiteral("usb2"), QStringLiteral("2-1"), QStringLiteral("2-2")})
            bag(hub + (d == QStringLiteral("usb2") ? QString() : QLatin1Char('/') + d),
                QStringLiteral("sys/bus/usb/devices/") + d);
        bag(QStringLiteral("dev/sdb1"), QStringLiteral("dev/disk/by-uuid/") + usbUUID);
        bag(QStringLiteral("dev/sda1"), QStringLiteral("dev/disk/by-uuid/") + sataUUID);
        bag(QStringLiteral("dev/sdb1"), QStringLiteral("dev/disk/by-label/My\\x20Disk"));
        bag(QStringLiteral("dev/sda1"), QStringLiteral("dev/disk/by-label/Sistem"));
        QDir().mkpath(o.yol(QStringLiteral("media/usb")));
        QDir().mkpath(o.yol(QStringLiteral("media/sata")));

        ayar.sys = sys();
        ayar.dev = dev();
        ayar.baglamaKoku = o.yol(QStringLiteral("media"));
        ayar.udisksctl.clear();
        ayar.baglamaListesi = [this] { return baglar; };
        birimler = linuxBirimleri(calistirici, ayar);
    }

    void tak(const QString& ad, unsigned minor, const QString& hedef) {
        Baglama b;
        b.kaynak = QStringLiteral("/dev/") + ad;
        b.hedef = o.yol(hedef);
        b.kok = QStringLiteral("/");
        b.tur = QStringLiteral("ext4");
        b.major = 8;
        b.minor = minor;
        baglar.push_back(b);
    }
};

} // namespace

TEST_F(DiskFixtureTest, DevicesComeFromSysfsWithWholeDiskAndUsbBus) {
    std::vector<BlokAygit> a = birimler->aygitlar();
    ASSERT_EQ(a.size(), 4u);
    EXPECT_EQ(a[0].ad, "sda");
    EXPECT_FALSE(a[0].sicakTakilir);
    EXPECT_EQ(a[1].ad, "sda1");
    EXPECT_EQ(a[2].ad, "sdb");
    EXPECT_TRUE(a[2].sicakTakilir);
    EXPECT_EQ(a[2].bolumler, QStringList{"sdb1"});
    EXPECT_EQ(a[3].butunDisk, "sdb");
    EXPECT_EQ(a[3].dugum, dev() + "/sdb1");
    EXPECT_EQ(a[3].minor, 17u);

    tak(QStringLiteral("sdb1"), 17, QStringLiteral("media/usb"));
    const Disk::Tanim t = Disk::bilgi(o.yol(QStringLiteral("media/usb")), *birimler);
    EXPECT_EQ(t.aygitKimligi, "sdb1");
    EXPECT_EQ(t.butunDisk, "sdb");
    EXPECT_EQ(t.birimUUID, usbUUID);
    EXPECT_EQ(t.birimAdi, "My Disk");
    EXPECT_EQ(t.bagliYol, o.yol(QStringLiteral("media/usb")));
    // The udev links answered: the probe was not run.
    EXPECT_TRUE(calistirici.cagrilar.isEmpty());
    // Without links (the whole disk has no file system here) blkid is asked, with the node last.
    EXPECT_EQ(Disk::bilgi(QStringLiteral("sdb"), *birimler).bolumler, QStringList{"sdb1"});
    EXPECT_EQ(calistirici.cagrilar, QStringList{"/usr/sbin/blkid -p -o export -- " + dev() + "/sdb"});
    EXPECT_TRUE(Disk::bilgi(QStringLiteral("sdz9"), *birimler).bos());
}

// A window asks for every device's identity every few seconds: the probe runs once for each state of
// a device, and again once something was written through its node.
TEST_F(DiskFixtureTest, TheProbeRunsAgainOnlyWhenTheDeviceChanged) {
    const QString sdb = dev() + QStringLiteral("/sdb");
    for (int i = 0; i < 5; ++i)
        birimler->kimlik(sdb);
    EXPECT_EQ(calistirici.cagrilar.size(), 1);
    QFile dugum(sdb);
    ASSERT_TRUE(dugum.open(QIODevice::WriteOnly | QIODevice::Truncate));
    dugum.write("mkfs");
    dugum.close();
    // A later time than the first probe's, whatever the clock's resolution on this file system.
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(sdb).constData(), &st), 0);
    const timespec zamanlar[2] = {st.st_atim, {st.st_mtim.tv_sec + 1, st.st_mtim.tv_nsec}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(sdb).constData(), zamanlar, 0), 0);
    birimler->kimlik(sdb);
    birimler->kimlik(sdb);
    EXPECT_EQ(calistirici.cagrilar.size(), 2);
}

TEST_F(DiskFixtureTest, ConnectionStateTable) {
    struct Durum {
        const char* ad;
        bool usbBagli, sataBagli;
        std::optional<QString> uuid, seri;
        Disk::BaglantiSonucu beklenen;
    };
    const auto usbYolu = o.yol(QStringLiteral("media/usb"));
    const auto sataYolu = o.yol(QStringLiteral("media/sata"));
    const Durum durumlar[] = {
        {"mounted USB volume, UUID in upper case",
         true,
         false,
         usbUUID.toUpper(),
         std::nullopt,
         {Disk::DiskBaglantisi::bagli(usbYolu), 5e9, QStringLiteral("SER123")}},
        {"mounted internal volume has no speed and no serial",
         false,
         true,
         sataUUID,
         std::nullopt,
         {Disk::DiskBaglantisi::bagli(sataYolu), std::nullopt, std::nullopt}},
        {"listed but unmounted",
         false,
         false,
         usbUUID.toUpper(),
         QStringLiteral("SER123"),
         {Disk::DiskBaglantisi::cikarilmis(QStringLiteral("sdb1")), 5e9, QStringLiteral("SER123")}},
        {"an unmounted internal partition is not offered",
         false,
         false,
         sataUUID,
         std::nullopt,
         {Disk::DiskBaglantisi::yok(), std::nullopt, std::nullopt}},
        {"cable only",
         false,
         false,
         QStringLiteral("ffffffff-0000-4000-8000-000000000000"),
         QStringLiteral("KABLO9"),
         {Disk::DiskBaglantisi::kabloVar(), 480e6, QStringLiteral("KABLO9")}},
        {"serial in another case is another device",
         false,
         false,
         std::nullopt,
         QStringLiteral("kablo9"),
         {Disk::DiskBaglantisi::yok(), std::nullopt, std::nullopt}},
        {"nothing recorded",
         true,
         true,
         std::nullopt,
         std::nullopt,
         {Disk::DiskBaglantisi::yok(), std::nullopt, std::nullopt}},
    };
    for (const Durum& d : durumlar) {
        baglar.clear();
        if (d.usbBagli) tak(QStringLiteral("sdb1"), 17, QStringLiteral("media/usb"));
        if (d.sataBagli) tak(QStringLiteral("sda1"), 1, QStringLiteral("media/sata"));
        Ayarlar ayar;
        ayar.diskUUID = d.uuid;
        ayar.diskSeri = d.seri;
        EXPECT_EQ(Disk::baglanti(ayar, *birimler), d.beklenen) << d.ad;
    }
}

TEST_F(DiskFixtureTest, BindMountsAndEmptyUuidsFindNoVolume) {
    Baglama b;
    b.kaynak = QStringLiteral("/dev/sdb1");
    b.hedef = o.yol(QStringLiteral("media/usb"));
    b.kok = QStringLiteral("/klasor");
    b.major = 8;
    b.minor = 17;
    baglar.push_back(b);
    EXPECT_EQ(Disk::birim(usbUUID, *birimler), std::nullopt);
    tak(QStringLiteral("sdb1"), 17, QStringLiteral("media/sata"));
    EXPECT_EQ(Disk::birim(usbUUID, *birimler), o.yol(QStringLiteral("media/sata")));
    EXPECT_EQ(Disk::birim(QString(), *birimler), std::nullopt);
    EXPECT_EQ(Disk::birim(std::nullopt, *birimler), std::nullopt);
}

// A mount that the kernel gives no unique id is told by the mount table's id and when it was first
// seen: the same mount keeps its identity from run to run, a new id (or the same id once the volume
// was seen away, as the kernel hands ids out again) is a new mounting.
TEST_F(DiskFixtureTest, MountingIdentityIsNewForEveryMountOfTheVolume) {
    QDir().mkpath(o.durum());
    tak(QStringLiteral("sdb1"), 17, QStringLiteral("media/usb"));
    baglar.back().kimlik = 1; // no real mount has it, so the kernel's unique id never applies
    const QString usb = o.yol(QStringLiteral("media/usb"));
    const auto ilk = Disk::takilis(usb, *birimler);
    ASSERT_TRUE(ilk);
    EXPECT_TRUE(ilk->startsWith(usbUUID + " i1-")) << ilk->toStdString();
    EXPECT_EQ(Disk::takilis(usb, *birimler), ilk) << "the same mount, looked at again";
    EXPECT_TRUE(Disk::ayniTakilis(Disk::takilis(usb, *birimler), *ilk));

    // The device node's time, which a mount again leaves as it was, plays no part.
    const timespec zaman[2] = {{1700000000, 0}, {1700000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(dev() + "/sdb1").constData(), zaman, 0), 0);
    EXPECT_EQ(Disk::takilis(usb, *birimler), ilk);

    baglar.back().kimlik = 2;
    const auto ikinci = Disk::takilis(usb, *birimler);
    ASSERT_TRUE(ikinci);
    EXPECT_TRUE(ikinci->startsWith(usbUUID + " i2-")) << ikinci->toStdString();
    EXPECT_FALSE(Disk::ayniTakilis(ikinci, *ilk));

    // Away, then mounted again under an id it had before.
    baglar.back().kimlik = 1;
    Disk::takilisUnut(usbUUID.toUpper());
    // The first-seen time is in milliseconds: let the clock pass the first one.
    for (const qint64 an = QDateTime::currentMSecsSinceEpoch(); QDateTime::currentMSecsSinceEpoch() == an;) {
    }
    const auto ucuncu = Disk::takilis(usb, *birimler);
    ASSERT_TRUE(ucuncu);
    EXPECT_TRUE(ucuncu->startsWith(usbUUID + " i1-"));
    EXPECT_NE(ucuncu, ilk);

    // Without a UUID the identity still names the mounting, starting with the space.
    QFile::remove(dev() + "/disk/by-uuid/" + usbUUID);
    EXPECT_TRUE(Disk::takilis(usb, *birimler).value_or(QString()).startsWith(QStringLiteral(" i1-")));

    // A path on no block device, or a volume not mounted, has no identity; an unknown or blank one
    // never matches a record.
    EXPECT_EQ(Disk::takilis(o.yol(QStringLiteral("media")), *birimler), std::nullopt);
    baglar.clear();
    EXPECT_EQ(Disk::takilis(usb, *birimler), std::nullopt);
    EXPECT_FALSE(Disk::ayniTakilis(std::nullopt, QString()));
    EXPECT_FALSE(Disk::ayniTakilis(QString(), QString()));
    EXPECT_FALSE(Disk::ayniTakilis(QStringLiteral(" "), QStringLiteral(" ")));
}

// A user without udisks unmounts through umount(8), which honours the "user"/"users" entries of
// fstab; the disk is then safe to unplug though only root could power it off. Where umount refuses,
// the disk is not reported as ejected.
TEST_F(DiskFixtureTest, AUserWithoutUdisksEjectsByUnmountingWhatFstabAllows) {
    for (const bool izinli : {true, false}) {
        SCOPED_TRACE(izinli ? "fstab allows" : "umount refuses");
        baglar.clear();
        calistirici.cagrilar.clear();
        tak(QStringLiteral("sdb1"), 17, QStringLiteral("media/usb"));
        const QString nokta = o.yol(QStringLiteral("media/usb"));
        calistirici.yanit = [&](const QStringList& k) {
            if (k.value(0) != QLatin1String("/usr/bin/umount") || !izinli) return 2;
            std::erase_if(baglar, [&](const Baglama& b) { return b.hedef == k.value(2); });
            return 0;
        };
        // umount's words, as it refuses a user what fstab does not allow.
        calistirici.soz = [&](const QStringList& k) {
            return izinli ? QString() : "umount: " + k.value(2) + ": must be superuser to unmount.\n";
        };
        ayar.yonetici = false;
        birimler = linuxBirimleri(calistirici, ayar);
        QString neden;
        EXPECT_EQ(Disk::cikar(
                      nokta, *birimler, [](auto) {}, &neden),
                  izinli);
        // Why it stayed: this user may not unmount it (no app holds it).
        EXPECT_EQ(Disk::cikarmaEngeli(neden),
                  izinli
                      ? "the system did not say why."
                      : "this user may not unmount it (the system mounted it, not the desktop). Eject it in "
                        "Files or ask an administrator.");
        const QString umount = "/usr/bin/umount -- " + nokta;
        if (izinli)
            EXPECT_EQ(calistirici.cagrilar, QStringList{umount});
        else
            EXPECT_EQ(calistirici.cagrilar, (QStringList{umount, umount, umount}));
        EXPECT_TRUE(QFileInfo(nokta).isDir());          // not ours to remove
        EXPECT_TRUE(QFileInfo::exists(dev() + "/sdb")); // nothing powered off
    }
}

// Reconnecting the same way back: a user without udisks mounts the device through mount(8), which
// mounts it where fstab says when fstab allows the user; where mount refuses, nothing is mounted.
TEST_F(DiskFixtureTest, AUserWithoutUdisksReconnectsByMountingWhatFstabAllows) {
    for (const bool izinli : {true, false}) {
        SCOPED_TRACE(izinli ? "fstab allows" : "mount refuses");
        baglar.clear();
        calistirici.cagrilar.clear();
        calistirici.yanit = [&](const QStringList& k) {
            if (k.value(0) != QLatin1String("/usr/bin/mount") || !izinli) return 2;
            tak(QStringLiteral("sdb1"), 17, QStringLiteral("media/usb"));
            return 0;
        };
        ayar.yonetici = false;
        birimler = linuxBirimleri(calistirici, ayar);
        EXPECT_EQ(birimler->bagla(QStringLiteral("sdb1")), izinli);
        EXPECT_EQ(calistirici.cagrilar, QStringList{"/usr/bin/mount -- " + dev() + "/sdb1"});
    }
}

TEST(DiskIslemTest, EjectUnmountsEveryPartitionThenPowersOffWithRetries) {
    struct Durum {
        const char* ad;
        int ayirmaHatasi, kapatmaHatasi;
        bool beklenen;
        int beklemeler;
    } const durumlar[] = {
        {"first try", 0, 0, true, 0},
        {"busy once", 1, 0, true, 1},
        {"power-off fails twice", 0, 2, true, 2},
        {"never", 0, 3, false, 2},
    };
    for (const Durum& d : durumlar) {
        SahteBirimler b;
        b.diskEkle(QStringLiteral("sdb"), {QStringLiteral("sdb1"), QStringLiteral("sdb2")});
        b.kimlikler.insert(QStringLiteral("/dev/sdb2"), {QStringLiteral("U"), std::nullopt});
        b.baglar.push_back({QStringLiteral("/dev/sdb1"), QStringLiteral("/media/a"), QStringLiteral("ext4"),
                            QStringLiteral("/"), false, 8, 17});
        b.baglar.push_back({QStringLiteral("/dev/sdb2"), QStringLiteral("/media/b"), QStringLiteral("ext4"),
                            QStringLiteral("/"), false, 8, 18});
        b.ayirmaHatasi = d.ayirmaHatasi;
        b.kapatmaHatasi = d.kapatmaHatasi;
        std::vector<std::chrono::milliseconds> beklenen;
        EXPECT_EQ(Disk::cikar(QStringLiteral("/media/b"), b, [&](auto ms) { beklenen.push_back(ms); }),
                  d.beklenen)
            << d.ad;
        EXPECT_EQ(int(beklenen.size()), d.beklemeler) << d.ad;
        for (auto ms : beklenen)
            EXPECT_EQ(ms, std::chrono::seconds(5));
        EXPECT_EQ(b.islemler.count(QStringLiteral("esitle")), 1) << d.ad;
        if (d.ayirmaHatasi == 0 && d.kapatmaHatasi == 0) {
            EXPECT_EQ(b.islemler, (QStringList{"esitle", "ayir sdb1", "ayir sdb2", "ayir sdb", "kapat sdb"}));
        }
    }

    // Not on a known disk: nothing is done, not even the flush.
    SahteBirimler b;
    EXPECT_FALSE(Disk::cikar(QStringLiteral("/media/yok"), b, [](auto) { FAIL(); }));
    EXPECT_TRUE(b.islemler.isEmpty());
}

TEST(DiskIslemTest, MountAgainAsksTheSystemForTheDevice) {
    SahteBirimler b;
    b.diskEkle(QStringLiteral("sdc"), {QStringLiteral("sdc1")}, true, 8, 32);
    EXPECT_FALSE(Disk::yenidenBagla(QString(), b));
    EXPECT_TRUE(b.islemler.isEmpty());
    EXPECT_TRUE(Disk::yenidenBagla(QStringLiteral("sdc1"), b));
    EXPECT_EQ(b.islemler, QStringList{"bagla sdc1"});
    b.baglamaBasarili = false;
    EXPECT_FALSE(Disk::yenidenBagla(QStringLiteral("sdc1"), b));
}

// FAT, exFAT and NTFS keep no hard links and no owners: every name the mount table or the device
// probe gives them is refused with what works instead; any other file system, or none known, passes.
TEST(DiskDosyaSistemiTest, VolumesWithoutHardLinksOrOwnersAreRefusedByName) {
    GeciciOrtam o;
    const QString nokta = o.yol(QStringLiteral("media/disk"));
    QDir().mkpath(nokta + QStringLiteral("/alt"));
    struct Durum {
        const char* tur;
        const char* yoklanan; // the probe's TYPE of the mount's device, for fuseblk
        const char* gorunen;  // the name in the refusal; null: accepted
    } const durumlar[] = {
        {"ext4", nullptr, nullptr},    {"btrfs", nullptr, nullptr},   {"xfs", nullptr, nullptr},
        {"vfat", nullptr, "FAT"},      {"msdos", nullptr, "FAT"},     {"exfat", nullptr, "exFAT"},
        {"ntfs3", nullptr, "NTFS"},    {"ntfs", nullptr, "NTFS"},     {"fuseblk", "ntfs", "NTFS"},
        {"fuseblk", "exfat", "exFAT"}, {"fuseblk", nullptr, nullptr}, {"fuse.gocryptfs", nullptr, nullptr},
    };
    for (const Durum& d : durumlar) {
        SahteBirimler b;
        Baglama kok;
        kok.hedef = QStringLiteral("/");
        kok.tur = QStringLiteral("vfat"); // only the deepest mount counts
        Baglama disk;
        disk.kaynak = QStringLiteral("/dev/sdb1");
        disk.hedef = nokta;
        disk.kok = QStringLiteral("/");
        disk.tur = QString::fromLatin1(d.tur);
        b.baglar = {kok, disk};
        if (d.yoklanan) b.kimlikler[disk.kaynak].tur = QString::fromLatin1(d.yoklanan);
        const auto sorun = Disk::birimSorunu(nokta + QStringLiteral("/alt"), b);
        const std::string ne = std::string(d.tur) + "/" + (d.yoklanan ? d.yoklanan : "-");
        if (!d.gorunen) {
            EXPECT_EQ(sorun, std::nullopt) << ne;
            continue;
        }
        ASSERT_TRUE(sorun) << ne;
        EXPECT_TRUE(sorun->contains(QStringLiteral("formatted as %1,").arg(QLatin1String(d.gorunen))))
            << ne << ": " << sorun->toStdString();
        EXPECT_TRUE(sorun->contains(QStringLiteral("ext4"))) << ne;
    }
    SahteBirimler hicbiri;
    EXPECT_EQ(Disk::birimSorunu(nokta, hicbiri), std::nullopt);
}

// The same on real volumes, with the type read from the live mount table (FAT through the kernel or
// fusefat, NTFS through ntfs-3g, whose "fuseblk" only the device probe names).
OMBREL_TEST_GRUBU(DiskLoopTest, "root");
TEST(DiskLoopTest, RealFatAndNtfsVolumesAreRefusedForBackups) {
    if (auto neden = LoopBirim::olmazsa()) GTEST_SKIP() << neden->toStdString();
    std::unique_ptr<Birimler> b = linuxBirimleri(sistemCalistiricisi());
    struct Durum {
        const char* tur;
        const char* gorunen; // null: accepted
    } const durumlar[] = {{"vfat", "FAT"}, {"ntfs", "NTFS"}, {"ext4", nullptr}};
    int denenen = 0;
    for (const Durum& d : durumlar) {
        LoopBirim birim(LoopBirim::rastgeleUuid(), QStringLiteral("OMBRELFS"), 32,
                        QString::fromLatin1(d.tur));
        if (!birim.hazir()) {
            std::cerr << d.tur << " not tried: " << birim.hata().toStdString() << "\n";
            continue;
        }
        ++denenen;
        const auto sorun = Disk::birimSorunu(birim.baglamaNoktasi() + QStringLiteral("/"), *b);
        if (!d.gorunen) {
            EXPECT_EQ(sorun, std::nullopt) << d.tur;
            continue;
        }
        ASSERT_TRUE(sorun) << d.tur << " as "
                           << Disk::dosyaSistemi(birim.baglamaNoktasi(), *b).value_or("?").toStdString();
        EXPECT_TRUE(sorun->contains(QStringLiteral("formatted as %1,").arg(QLatin1String(d.gorunen))))
            << sorun->toStdString();
    }
    if (denenen < 2) GTEST_SKIP() << "no FAT or NTFS volume can be made here (dosfstools, fusefat, ntfs-3g)";
}

// A volume made anew on a device node that blkid has seen before: without udev links the identity
// must be the new volume's. The new file system is written through a second loop device on the same
// image, so the node's own time stays as blkid's cache knows it (as after a loop device is detached
// and its node given to another image, or a disk plugged in again as the same sdX).
TEST(DiskLoopTest, AVolumeMadeAnewOnTheSameNodeIsReadByItsNewUuid) {
    if (auto neden = LoopBirim::olmazsa()) GTEST_SKIP() << neden->toStdString();
    for (const char* p : {"/usr/sbin/blkid", "/usr/sbin/blockdev"})
        if (!QFileInfo(QString::fromLatin1(p)).isExecutable())
            GTEST_SKIP() << p << " is missing (util-linux)";
    GeciciOrtam o;
    LoopBirim birim;
    ASSERT_TRUE(birim.hazir()) << birim.hata().toStdString();
    ASSERT_TRUE(birim.ayir());
    BirimlerAyari a;
    a.dev = o.yol(QStringLiteral("bos-dev")); // no udev links: the probe is the only source
    QDir().mkpath(a.dev);
    std::unique_ptr<Birimler> b = linuxBirimleri(sistemCalistiricisi(), a);
    EXPECT_EQ(b->kimlik(birim.aygit()).uuid.value_or(QString()).toUpper().toStdString(),
              birim.uuid().toStdString());
    // What any tool asking blkid leaves in its cache.
    komut(QStringLiteral("/usr/sbin/blkid"), {QStringLiteral("-o"), QStringLiteral("export"), birim.aygit()});

    const QString yeniUuid = LoopBirim::rastgeleUuid();
    const Sonuc ikinci =
        komut(QStringLiteral("/usr/sbin/losetup"), {QStringLiteral("--find"), QStringLiteral("--show"),
                                                    birim.gecici() + QStringLiteral("/birim.img")});
    ASSERT_EQ(ikinci.kod, 0) << ikinci.cikti.toStdString();
    const QString ikinciAygit = ikinci.cikti.trimmed();
    const Sonuc mkfs =
        komut(QStringLiteral("/usr/sbin/mkfs.ext4"),
              {QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("-U"), yeniUuid, ikinciAygit});
    komut(QStringLiteral("/usr/sbin/losetup"), {QStringLiteral("-d"), ikinciAygit});
    ASSERT_EQ(mkfs.kod, 0) << mkfs.cikti.toStdString();
    // The first node's buffers held the old blocks; dropping them does not touch the node's time.
    komut(QStringLiteral("/usr/sbin/blockdev"), {QStringLiteral("--flushbufs"), birim.aygit()});

    EXPECT_EQ(b->kimlik(birim.aygit()).uuid.value_or(QString()).toUpper().toStdString(),
              yeniUuid.toStdString());
}

// A counting runner in front of the system's.
class SayanCalistirici final : public Calistirici {
public:
    int blkid = 0;
    Sonuc calistir(const QString& program, const QStringList& argumanlar, const std::optional<QString>& girdi,
                   const std::optional<QString>& cikti, const std::optional<QString>& hata) override {
        if (program.endsWith(QLatin1String("/blkid"))) ++blkid;
        return sistemCalistiricisi().calistir(program, argumanlar, girdi, cikti, hata);
    }
};

// On a real loop device without udev's links: the identity is probed once while nothing changes, and
// read afresh after an unmount and after a new file system is made on the same node.
TEST(DiskLoopTest, ARealDeviceIsProbedOnceForEachStateOfIt) {
    if (auto neden = LoopBirim::olmazsa()) GTEST_SKIP() << neden->toStdString();
    GeciciOrtam o;
    LoopBirim birim;
    ASSERT_TRUE(birim.hazir()) << birim.hata().toStdString();
    BirimlerAyari a;
    a.dev = o.yol(QStringLiteral("bos-dev"));
    QDir().mkpath(a.dev);
    SayanCalistirici sayan;
    std::unique_ptr<Birimler> b = linuxBirimleri(sayan, a);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(b->kimlik(birim.aygit()).uuid.value_or(QString()).toUpper(), birim.uuid().toUpper());
    EXPECT_EQ(sayan.blkid, 1);
    ASSERT_TRUE(birim.ayir());
    b->kimlik(birim.aygit());
    b->kimlik(birim.aygit());
    EXPECT_EQ(sayan.blkid, 2);
    const QString yeni = LoopBirim::rastgeleUuid();
    const Sonuc mkfs =
        komut(QStringLiteral("/usr/sbin/mkfs.ext4"),
              {QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("-U"), yeni, birim.aygit()});
    ASSERT_EQ(mkfs.kod, 0) << mkfs.cikti.toStdString();
    EXPECT_EQ(b->kimlik(birim.aygit()).uuid.value_or(QString()).toUpper(), yeni.toUpper());
    EXPECT_EQ(sayan.blkid, 3);
}

// The real road on a loop-mounted ext4 volume: found by UUID, unmounted but listed, mounted again,
// and ejected (which detaches the loop device).
TEST(DiskLoopTest, LoopVolumeFoundUnmountedMountedAgainAndEjected) {
    if (auto neden = LoopBirim::olmazsa()) GTEST_SKIP() << neden->toStdString();
    GeciciOrtam o;
    LoopBirim birim;
    ASSERT_TRUE(birim.hazir()) << birim.hata().toStdString();
    BirimlerAyari a;
    a.baglamaKoku = o.yol(QStringLiteral("media"));
    a.udisksctl.clear(); // the fallback path is the one under test, udisks or not
    std::unique_ptr<Birimler> b = linuxBirimleri(sistemCalistiricisi(), a);

    EXPECT_EQ(Disk::birim(birim.uuid().toLower(), *b), birim.baglamaNoktasi());
    EXPECT_EQ(Disk::birim(birim.uuid().toUpper(), *b), birim.baglamaNoktasi());
    const Disk::Tanim t = Disk::bilgi(birim.baglamaNoktasi(), *b);
    EXPECT_EQ(t.aygitDugumu, birim.aygit());
    EXPECT_EQ(t.butunDisk, birim.ad());
    EXPECT_EQ(t.birimAdi, birim.etiket());
    EXPECT_TRUE(t.dongu);
    auto kimlik = Disk::takilis(birim.baglamaNoktasi(), *b);
    ASSERT_TRUE(kimlik);
    EXPECT_TRUE(kimlik->startsWith(birim.uuid() + " ", Qt::CaseInsensitive)) << kimlik->toStdString();

    Ayarlar ayar;
    ayar.diskUUID = birim.uuid().toLower();
    Disk::BaglantiSonucu s = Disk::baglanti(ayar, *b);
    EXPECT_EQ(s.durum, Disk::DiskBaglantisi::bagli(birim.baglamaNoktasi()));
    EXPECT_EQ(s.hiz, std::nullopt);

    ASSERT_TRUE(birim.ayir());
    s = Disk::baglanti(ayar, *b);
    EXPECT_EQ(s.durum, Disk::DiskBaglantisi::cikarilmis(birim.ad()));
    EXPECT_EQ(Disk::birim(ayar.diskUUID, *b), std::nullopt);

    ASSERT_TRUE(Disk::yenidenBagla(s.durum.deger, *b));
    const auto yeni = Disk::birim(ayar.diskUUID, *b);
    ASSERT_TRUE(yeni);
    EXPECT_TRUE(yeni->startsWith(o.yol(QStringLiteral("media/")))) << yeni->toStdString();
    EXPECT_EQ(Disk::bosYer(*yeni) > 0, true);
    // Mounted again, on the same loop device: a new mounting, which is backed up by itself.
    const auto yeniKimlik = Disk::takilis(*yeni, *b);
    ASSERT_TRUE(yeniKimlik);
    EXPECT_NE(yeniKimlik, kimlik);
    EXPECT_EQ(Disk::takilis(*yeni, *b), yeniKimlik);

    std::vector<std::chrono::milliseconds> beklemeler;
    EXPECT_TRUE(Disk::cikar(*yeni, *b, [&](auto ms) { beklemeler.push_back(ms); }));
    EXPECT_TRUE(beklemeler.empty());
    // The loop device lets go of its image once the last opener closes it (udev's probe of the
    // unmount among them): waited for, as it is observed.
    QElapsedTimer sure;
    sure.start();
    while (birim.aygitVar() && sure.elapsed() < 60000)
        QThread::msleep(20);
    EXPECT_FALSE(birim.aygitVar());
    EXPECT_FALSE(QFileInfo::exists(*yeni)); // the mount point of our own making is gone
    EXPECT_EQ(Disk::baglanti(ayar, *b).durum, Disk::DiskBaglantisi::yok());
}

// Why a disk stayed, in the user's words, from what the unmount said.
TEST(DiskIslemTest, WhyTheDiskStayedIsSaidInTheUsersWords) {
    const QString mesgul = "an app is using it. Quit that app and try again.";
    const QString izinsiz =
        "this user may not unmount it (the system mounted it, not the desktop). Eject it in "
        "Files or ask an administrator.";
    const struct {
        QString neden, metin;
    } durumlar[] = {
        {"umount: /media/a/Yedek: target is busy.", mesgul},
        {"Error unmounting /dev/sdb1: GDBus.Error:org.freedesktop.UDisks2.Error.DeviceBusy: Error unmounting "
         "/dev/sdb1: target is busy",
         mesgul},
        {"umount: /media/a/Yedek: must be superuser to unmount.", izinsiz},
        {"Error unmounting /dev/sdb1: GDBus.Error:org.freedesktop.UDisks2.Error.NotAuthorizedCanObtain: Not "
         "authorized to perform operation",
         izinsiz},
        {"umount: /media/a/Yedek: not mounted.", "umount: /media/a/Yedek: not mounted."},
        {"", "the system did not say why."},
    };
    for (const auto& d : durumlar)
        EXPECT_EQ(Disk::cikarmaEngeli(d.neden), d.metin) << d.neden.toStdString();
}

// A real volume with a file held open: the eject fails and says that an app uses the disk.
TEST(DiskLoopTest, AVolumeWithAnOpenFileStaysAndSaysAnAppUsesIt) {
    if (auto neden = LoopBirim::olmazsa()) GTEST_SKIP() << neden->toStdString();
    LoopBirim birim;
    ASSERT_TRUE(birim.hazir()) << birim.hata().toStdString();
    QFile acik(birim.baglamaNoktasi() + "/acik.txt");
    ASSERT_TRUE(acik.open(QIODevice::WriteOnly));
    QString neden;
    EXPECT_FALSE(Disk::cikar(
        birim.baglamaNoktasi(), Disk::sistemBirimleri(), [](auto) {}, &neden));
    EXPECT_TRUE(birim.bagli());
    EXPECT_EQ(Disk::cikarmaEngeli(neden), "an app is using it. Quit that app and try again.")
        << neden.toStdString();
}
