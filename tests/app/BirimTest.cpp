// The volumes offered as backup disks.

#include "app/model/Birim.h"
#include "core/Yol.h"
#include "platform/fake/SahteBirimler.h"
#include "tests/support/GeciciOrtam.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <unistd.h>

TEST(BirimTest, OnlyWritableExternalVolumesSortedByName) {
    GeciciOrtam o;
    SahteBirimler b;
    unsigned minor = 0;
    // name, whole disk, external, removable, read-only mount, where (relative to the temp folder)
    struct Birimi {
        const char *etiket, *disk;
        bool harici, cikarilabilir, saltOkunur;
        QString yer;
    };
    const Birimi birimler[] = {
        {"b", "sdb", true, false, false, o.yol("b")},
        {"B", "sdc", true, false, false, o.yol("B2")},
        {"a", "sdd", true, false, false, o.yol("a")},
        {"kart", "mmcblk0", false, true, false, o.yol("kart")},  // internal but removable: listed
        {"ic", "nvme0n1", false, false, false, o.yol("ic")},     // internal: never
        {"salt", "sde", true, false, true, o.yol("salt")},       // read-only: never
        {"kok", "sdf", true, false, false, QStringLiteral("/")}, // root file system: never
        {"imaj", "sdg", true, false, false, Yol::mnt()},         // inside the state folder: never
        {nullptr, "sdh", true, false, false, o.yol("adsiz")},    // no label: the folder's name
    };
    for (const Birimi& x : birimler) {
        const QString disk = QString::fromLatin1(x.disk);
        b.diskEkle(disk, {}, x.harici, 8, minor += 16);
        b.aygitlarListesi.back().cikarilabilir = x.cikarilabilir;
        b.kimlikler.insert(QStringLiteral("/dev/") + disk,
                           {QStringLiteral("UUID-") + disk,
                            x.etiket ? std::optional(QString::fromUtf8(x.etiket)) : std::nullopt});
        QDir().mkpath(x.yer);
        b.baglar.push_back({QStringLiteral("/dev/") + disk, x.yer, QStringLiteral("ext4"),
                            QStringLiteral("/"), x.saltOkunur, 8, minor});
    }
    // A second mount of a listed volume, and a volume without a UUID.
    b.baglar.push_back({QStringLiteral("/dev/sdb"), o.yol("b-yine"), QStringLiteral("ext4"),
                        QStringLiteral("/"), false, 8, 16});
    b.diskEkle(QStringLiteral("sdz"), {}, true, 65, 0);
    b.baglar.push_back({QStringLiteral("/dev/sdz"), o.yol("uuidsiz"), QStringLiteral("ext4"),
                        QStringLiteral("/"), false, 65, 0});

    QStringList adlar;
    for (const Birim& x : Kurulum::disBirimler(b))
        adlar << x.ad;
    EXPECT_EQ(adlar, (QStringList{"B", "a", "adsiz", "b", "kart"}));
    const Birim ilk = Kurulum::disBirimler(b).front();
    EXPECT_EQ(ilk.id, "UUID-sdc");
    EXPECT_EQ(ilk.yol, o.yol("B2"));
    EXPECT_GT(ilk.kapasite, 0);
}

// Another user's volume, mounted in their own folder, is not offered: this user could neither enter
// nor write it. Checked as the unprivileged "nobody" when the test runs as root (root may write
// anything).
TEST(BirimTest, VolumesThisUserMayNotWriteAreLeftOut) {
    GeciciOrtam o;
    SahteBirimler b;
    const QString kendi = o.yol("media/ben/DISK"), baska = o.yol("media/baskasi/DISK"),
                  salt = o.yol("media/ben/SALT");
    unsigned minor = 0;
    for (const QString& yer : {kendi, baska, salt}) {
        const QString disk = QStringLiteral("sd") + QChar(u'b' + minor / 16);
        b.diskEkle(disk, {}, true, 8, minor += 16);
        b.kimlikler.insert(QStringLiteral("/dev/") + disk,
                           {QStringLiteral("UUID-") + disk, yer.section('/', -2)});
        QDir().mkpath(yer);
        b.baglar.push_back({QStringLiteral("/dev/") + disk, yer, QStringLiteral("ext4"), QStringLiteral("/"),
                            false, 8, minor});
    }
    const auto izin = [](const QString& yol, QFile::Permissions p) {
        ASSERT_TRUE(QFile::setPermissions(yol, p));
    };
    const auto sahibe = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    const auto herkes = sahibe | QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                        QFile::WriteOther | QFile::ExeOther;
    const auto gecilir = sahibe | QFile::ExeGroup | QFile::ExeOther;
    for (const QString& yol : {o.kok(), o.yol("media"), o.yol("media/ben")})
        izin(yol, gecilir);
    izin(kendi, herkes);
    izin(o.yol("media/baskasi"), sahibe); // 0700
    izin(baska, herkes);
    izin(salt, gecilir); // this user may enter it, not write it

    const bool yonetici = ::geteuid() == 0;
    if (yonetici) {
        ASSERT_EQ(::seteuid(65534), 0);
    }
    const std::vector<Birim> liste = Kurulum::disBirimler(b);
    if (yonetici) {
        ASSERT_EQ(::seteuid(0), 0);
    }
    ASSERT_EQ(liste.size(), 1u);
    EXPECT_EQ(liste.front().yol, kendi);
}
