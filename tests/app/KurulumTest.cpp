#include "app/Kurulum.h"

#include "core/Komut.h"
#include "core/Yol.h"
#include "platform/Baglamalar.h"
#include "platform/fake/KayitImajAraci.h"
#include "platform/fake/KayitParolaDeposu.h"
#include "tests/support/AnahtarlikOturumu.h"
#include "tests/support/GeciciOrtam.h"
#include "tests/support/LoopBirim.h"
#include "tests/support/TestImaji.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

class KurulumTest : public ::testing::Test {
protected:
    GeciciOrtam ortam;
    KayitImajAraci arac;
    KayitParolaDeposu depo;
    Disk::ImajOrtami o{arac, depo, sistemCalistiricisi()};
    Ayarlar ayarlar;
    std::pair<QString, QString> anahtar() const { return {ayarlar.anahtar, ParolaDepolari::hesapAdi()}; }
};

} // namespace

TEST_F(KurulumTest, StoredPasswordMustReadBackEqual) {
    EXPECT_TRUE(Kurulum::parolaKaydet(QStringLiteral("a \"b\" \\c"), ayarlar, o));
    EXPECT_EQ(depo.ogeler[anahtar()], QStringLiteral("a \"b\" \\c"));
    EXPECT_EQ(depo.kayit.first(),
              QStringLiteral("kaydet %1 %2 Dravik Ombrel").arg(anahtar().first, anahtar().second));

    depo.kaydetKodu = 1;
    EXPECT_FALSE(Kurulum::parolaKaydet(QStringLiteral("yeni"), ayarlar, o));
    depo.kaydetKodu = 0;

    // Line breaks at either end would be lost on the way back, inside one the image tool would cut it.
    for (const char* p : {"\nbas", "son\n", "or\nta", "cr\r"}) {
        depo.kayit.clear();
        EXPECT_FALSE(Kurulum::parolaKaydet(QString::fromUtf8(p), ayarlar, o)) << p;
        EXPECT_TRUE(depo.kayit.isEmpty()) << p; // nothing stored
    }

    // With a test password the read-back compares against it.
    ortam.ayarla("OMBREL_TEST_PAROLA", QStringLiteral("deneme"));
    EXPECT_FALSE(Kurulum::parolaKaydet(QStringLiteral("baska"), ayarlar, o));
    EXPECT_TRUE(Kurulum::parolaKaydet(QStringLiteral("deneme"), ayarlar, o));
}

TEST_F(KurulumTest, CreationKeepsWhatExistsAndRefusesLineBreaks) {
    const QString birim = ortam.yol("birim");
    QDir().mkpath(birim);
    EXPECT_EQ(Kurulum::imajOlustur(birim, ayarlar, QStringLiteral("p"), o), std::nullopt);
    EXPECT_EQ(arac.kayit, QStringList{QStringLiteral("olustur ") + birim + "/Ombrel.gocryptfs"});
    EXPECT_EQ(arac.parolalar, QStringList{QStringLiteral("p")});

    arac.kayit.clear();
    const QString baska = ortam.yol("baska");
    std::optional<QString> hata = Kurulum::imajOlustur(baska, ayarlar, QStringLiteral("iki\nsatir"), o);
    ASSERT_TRUE(hata);
    EXPECT_TRUE(hata->contains(QStringLiteral("line break")));
    EXPECT_TRUE(arac.kayit.isEmpty());

    // A file of the image's name (even a dangling link) is kept and counts as success.
    ortam.dosya("dolu/Ombrel.gocryptfs", "kullanicinin");
    QDir().mkpath(ortam.yol("bag"));
    QFile::link(ortam.yol("yok-boyle"), ortam.yol("bag/Ombrel.gocryptfs"));
    EXPECT_EQ(Kurulum::imajOlustur(ortam.yol("dolu"), ayarlar, QStringLiteral("p"), o), std::nullopt);
    EXPECT_EQ(Kurulum::imajOlustur(ortam.yol("bag"), ayarlar, QStringLiteral("p"), o), std::nullopt);
    EXPECT_TRUE(arac.kayit.isEmpty());
}

TEST_F(KurulumTest, SetupNeverReplacesThePasswordOfAnExistingImage) {
    depo.ogeler[anahtar()] = QStringLiteral("eski");
    ortam.dosya("birim/Ombrel.gocryptfs/gocryptfs.conf", "{}");
    EXPECT_EQ(Kurulum::imajKur(ortam.yol("birim"), ayarlar, QStringLiteral("yeni"), o), std::nullopt);
    EXPECT_EQ(depo.ogeler[anahtar()], QStringLiteral("eski"));
    EXPECT_TRUE(arac.kayit.isEmpty());

    // A new image: stored first, then created with the same password.
    QDir().mkpath(ortam.yol("bos"));
    EXPECT_EQ(Kurulum::imajKur(ortam.yol("bos"), ayarlar, QStringLiteral("yeni"), o), std::nullopt);
    EXPECT_EQ(depo.ogeler[anahtar()], QStringLiteral("yeni"));
    EXPECT_EQ(arac.parolalar, QStringList{QStringLiteral("yeni")});

    // A store that fails creates nothing.
    arac.kayit.clear();
    depo.kaydetKodu = 1;
    QDir().mkpath(ortam.yol("ucuncu"));
    EXPECT_NE(Kurulum::imajKur(ortam.yol("ucuncu"), ayarlar, QStringLiteral("x"), o), std::nullopt);
    EXPECT_TRUE(arac.kayit.isEmpty());

    // A line break is refused before anything is stored.
    depo.kaydetKodu = 0;
    std::optional<QString> hata = Kurulum::imajKur(ortam.yol("ucuncu"), ayarlar, QStringLiteral("x\n"), o);
    ASSERT_TRUE(hata);
    EXPECT_TRUE(hata->contains(QStringLiteral("line break")));
    EXPECT_EQ(depo.ogeler[anahtar()], QStringLiteral("yeni"));
}

// ---- With a real keyring and real gocryptfs ----

TEST(KurulumGercekTest, KeyringRoundTrip) {
    GeciciOrtam ortam;
    AnahtarlikOturumu anahtarlik;
    ANAHTARLIK_YOKSA_ATLA(anahtarlik);
    Disk::ImajOrtami& o = Disk::sistemImajOrtami();
    Ayarlar ayarlar;
    ayarlar.anahtar = QStringLiteral("com.dravik.ombrel.deneme");
    EXPECT_EQ(Disk::parola(ayarlar, o.depo), std::nullopt);

    const QString zor = QStringLiteral("  a\"b\\c $HOME 'ü' ");
    EXPECT_TRUE(Kurulum::parolaKaydet(zor, ayarlar, o));
    EXPECT_EQ(Disk::parola(ayarlar, o.depo), zor);
    // Replaced, not added beside.
    EXPECT_TRUE(Kurulum::parolaKaydet(QStringLiteral("ikinci"), ayarlar, o));
    EXPECT_EQ(Disk::parola(ayarlar, o.depo), QStringLiteral("ikinci"));
    // Another service is another item.
    Ayarlar baska;
    baska.anahtar = QStringLiteral("com.dravik.ombrel.baska");
    EXPECT_EQ(Disk::parola(baska, o.depo), std::nullopt);
}

TEST(KurulumGercekTest, CreatedImageAttachesWithTheStoredPassword) {
    GeciciOrtam ortam;
    if (auto neden = TestImaji::kullanilamaz()) GTEST_SKIP() << neden->toStdString();
    AnahtarlikOturumu anahtarlik;
    ANAHTARLIK_YOKSA_ATLA(anahtarlik);
    Disk::ImajOrtami& o = Disk::sistemImajOrtami();
    Ayarlar ayarlar;
    const QString birim = ortam.yol("birim");
    QDir().mkpath(birim);

    ASSERT_EQ(Kurulum::imajKur(birim, ayarlar, QStringLiteral("ilk parola"), o), std::nullopt);
    const QString imaj = birim + QStringLiteral("/Ombrel.gocryptfs");
    EXPECT_TRUE(QFileInfo::exists(imaj + QStringLiteral("/gocryptfs.conf")));
    // Setting up again with another password keeps both the image and its password.
    QFile f(imaj + QStringLiteral("/gocryptfs.conf"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray onceki = f.readAll();
    f.close();
    EXPECT_EQ(Kurulum::imajKur(birim, ayarlar, QStringLiteral("baska parola"), o), std::nullopt);
    EXPECT_EQ(Disk::parola(ayarlar, o.depo), QStringLiteral("ilk parola"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), onceki);
    f.close();

    Disk::saltAcildi = false;
    ASSERT_EQ(Disk::imajiBagla(imaj, ayarlar, false, o), std::nullopt);
    EXPECT_EQ(Disk::imajDurumu(), Disk::Baglanti::yazma);
    EXPECT_EQ(Disk::imajiAyir(o), std::nullopt);
    EXPECT_EQ(Disk::imajDurumu(), Disk::Baglanti::yok);
    // Unmount anything left if an expectation above failed.
    for (const Baglama& b : Baglamalar::liste())
        if (b.kaynak == QFileInfo(imaj).canonicalFilePath()) o.arac.ayir(b.hedef, false);
}

// A FAT volume cannot hold backups: the setup refuses it before a password is stored or an image made.
TEST_F(KurulumTest, AFatVolumeIsRefusedBeforeAnythingIsStoredOrCreated) {
    if (auto neden = LoopBirim::olmazsa()) GTEST_SKIP() << neden->toStdString();
    LoopBirim fat(LoopBirim::rastgeleUuid(), QStringLiteral("OMBRELFAT"), 32, QStringLiteral("vfat"));
    if (!fat.hazir()) GTEST_SKIP() << fat.hata().toStdString();
    const auto icerik = [&] {
        return QDir(fat.baglamaNoktasi()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    };
    const QStringList once = icerik(); // fusefat shows the volume label as an entry
    for (const bool kur : {true, false}) {
        const auto hata = kur ? Kurulum::imajKur(fat.baglamaNoktasi(), ayarlar, QStringLiteral("p"), o)
                              : Kurulum::imajOlustur(fat.baglamaNoktasi(), ayarlar, QStringLiteral("p"), o);
        ASSERT_TRUE(hata) << kur;
        EXPECT_TRUE(hata->contains(QStringLiteral("formatted as FAT,"))) << hata->toStdString();
        EXPECT_TRUE(hata->contains(QStringLiteral("ext4"))) << hata->toStdString();
    }
    EXPECT_TRUE(depo.kayit.isEmpty()) << depo.kayit.join(", ").toStdString();
    EXPECT_TRUE(arac.kayit.isEmpty()) << arac.kayit.join(", ").toStdString();
    EXPECT_EQ(icerik(), once);
}
