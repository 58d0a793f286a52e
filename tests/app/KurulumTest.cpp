#include "app/model/Kurulum.h"

#include "core/Dosya.h"
#include "core/Komut.h"
#include "core/Yol.h"
#include "platform/Baglamalar.h"
#include "platform/fake/KayitCalistirici.h"
#include "platform/fake/KayitImajAraci.h"
#include "platform/fake/KayitParolaDeposu.h"
#include "tests/support/AnahtarlikOturumu.h"
#include "tests/support/GeciciOrtam.h"
#include "tests/support/LoopBirim.h"
#include "tests/support/Program.h"
#include "tests/support/TestImaji.h"
#include "tests/support/TestGrubu.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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
    const QString imaj = ortam.yol("birim/Ombrel.gocryptfs");
    // The existing image is tried with the typed password, read-only, and closed again; a password
    // it refuses is never stored.
    arac.baglaSonuclari = {{12, QStringLiteral("Password incorrect.")}};
    EXPECT_EQ(Kurulum::imajKur(ortam.yol("birim"), ayarlar, QStringLiteral("yeni"), o),
              Kurulum::parolaAcmiyor());
    EXPECT_EQ(depo.ogeler[anahtar()], QStringLiteral("eski"));
    EXPECT_EQ(arac.kayit, QStringList{QStringLiteral("bagla %1 %2 ro").arg(imaj, Yol::mnt())});
    EXPECT_EQ(arac.parolalar, QStringList{QStringLiteral("yeni")});
    // A failure of the tool is told in its words, and stores nothing either.
    arac.kayit.clear();
    arac.baglaSonuclari = {{1, QStringLiteral("fuse: device not found")}};
    EXPECT_EQ(Kurulum::imajKur(ortam.yol("birim"), ayarlar, QStringLiteral("yeni"), o),
              QStringLiteral("fuse: device not found"));
    EXPECT_EQ(depo.ogeler[anahtar()], QStringLiteral("eski"));
    // The one that opens it is kept; the try leaves nothing attached.
    arac.kayit.clear();
    arac.parolalar.clear();
    EXPECT_EQ(Kurulum::imajKur(ortam.yol("birim"), ayarlar, QStringLiteral("dogru"), o), std::nullopt);
    EXPECT_EQ(depo.ogeler[anahtar()], QStringLiteral("dogru"));
    EXPECT_EQ(arac.kayit, (QStringList{QStringLiteral("bagla %1 %2 ro").arg(imaj, Yol::mnt()),
                                       QStringLiteral("ayir ") + Yol::mnt()}));
    EXPECT_EQ(arac.hal, KayitImajAraci::Hal::yok);
    arac.kayit.clear();
    arac.parolalar.clear();

    // A new image: stored first, then created with the same password.
    QDir().mkpath(ortam.yol("bos"));
    EXPECT_EQ(Kurulum::imajKur(ortam.yol("bos"), ayarlar, QStringLiteral("yeni"), o), std::nullopt);
    EXPECT_EQ(depo.ogeler[anahtar()], QStringLiteral("yeni"));
    EXPECT_EQ(arac.parolalar, QStringList{QStringLiteral("yeni")});

    // A store that fails creates nothing.
    arac.kayit.clear();
    depo.kaydetKodu = 1;
    QDir().mkpath(ortam.yol("ucuncu"));
    EXPECT_EQ(Kurulum::imajKur(ortam.yol("ucuncu"), ayarlar, QStringLiteral("x"), o),
              QStringLiteral("The password could not be saved in the keyring."));
    EXPECT_TRUE(arac.kayit.isEmpty());

    // A line break is refused before anything is stored.
    depo.kaydetKodu = 0;
    std::optional<QString> hata = Kurulum::imajKur(ortam.yol("ucuncu"), ayarlar, QStringLiteral("x\n"), o);
    ASSERT_TRUE(hata);
    EXPECT_TRUE(hata->contains(QStringLiteral("line break")));
    EXPECT_EQ(depo.ogeler[anahtar()], QStringLiteral("yeni"));
}

// The keyring item serves whichever disk the settings name: setting up another disk must not take
// the password of the image in use unless the new image is made.
TEST_F(KurulumTest, AFailedCreationPutsBackThePasswordOfTheImageInUse) {
    const struct {
        const char* ad;
        int olusturKodu;
        QString kalan;
    } durumlar[] = {
        {"creation fails", 1, QStringLiteral("eski")},
        {"creation succeeds", 0, QStringLiteral("yeni")},
    };
    for (const auto& d : durumlar) {
        const QString birim = ortam.yol(QStringLiteral("birim-%1").arg(d.olusturKodu));
        QDir().mkpath(birim);
        depo.ogeler[anahtar()] = QStringLiteral("eski");
        arac.olusturSonuclari = {{d.olusturKodu, QStringLiteral("there is already a protector")}};
        const std::optional<QString> hata = Kurulum::imajKur(birim, ayarlar, QStringLiteral("yeni"), o);
        EXPECT_EQ(hata.has_value(), d.olusturKodu != 0) << d.ad;
        EXPECT_EQ(depo.ogeler[anahtar()], d.kalan) << d.ad;
    }
}

// What the volume offers decides what setup does before anything is stored or created.
TEST_F(KurulumTest, VolumeStateTable) {
    using H = BirimDestegi::Hal;
    const std::vector<QStringList> tune2fs{{"/usr/sbin/tune2fs", "-O", "encrypt", "/dev/sdb1"}};
    const std::vector<QStringList> hazirlik{
        {"/usr/bin/fscrypt", "setup", "/media/u/Disk 1", "--all-users", "--quiet"}};
    const struct Durum {
        const char* ad;
        BirimDestegi destek;
        std::optional<Sonuc> hazirla; // the result of preparing; none: never asked
        QStringList kayit;            // the image tool's calls after the volume question
        const char* hataIcinde;       // empty: succeeds
        const char* varsayilanAd;
    } durumlar[] = {
        {"gocryptfs", {H::gocryptfs, {}}, std::nullopt, {"olustur BIRIM/Ombrel"}, "", "Ombrel.gocryptfs"},
        {"fscrypt", {H::fscrypt, {}}, std::nullopt, {"olustur BIRIM/Ombrel"}, "", "Ombrel"},
        // As root the feature is turned on as part of the one preparation, then the image is made.
        {"kapali",
         {H::kapali, tune2fs},
         Sonuc{0, {}},
         {"hazirla BIRIM", "olustur BIRIM/Ombrel"},
         "",
         "Ombrel"},
        {"kapali, busy",
         {H::kapali, tune2fs},
         Sonuc{1, "unmount: umount: target is busy\n"},
         {"hazirla BIRIM"},
         "unmount: umount: target is busy",
         "Ombrel"},
        {"hazirlik",
         {H::hazirlik, hazirlik},
         Sonuc{0, {}},
         {"hazirla BIRIM", "olustur BIRIM/Ombrel"},
         "",
         "Ombrel"},
        {"hazirlik fails",
         {H::hazirlik, hazirlik},
         Sonuc{1, "[ERROR] fscrypt setup: read-only file system\n"},
         {"hazirla BIRIM"},
         "[ERROR] fscrypt setup: read-only file system",
         "Ombrel"},
    };
    if (::geteuid() != 0) GTEST_SKIP() << "the volume is prepared only by root";
    for (const Durum& d : durumlar) {
        SCOPED_TRACE(d.ad);
        KayitImajAraci yeni;
        KayitParolaDeposu bos;
        Disk::ImajOrtami io{yeni, bos, sistemCalistiricisi()};
        yeni.destegi = d.destek;
        if (d.hazirla) yeni.hazirlaSonuclari.push_back(*d.hazirla);
        const QString birim = ortam.yol(QStringLiteral("birim-") + QString::fromLatin1(d.ad));
        QDir().mkpath(birim);
        EXPECT_EQ(Kurulum::varsayilanImajAdi(birim, io), QString::fromLatin1(d.varsayilanAd));
        Ayarlar a;
        a.imajAdi = QStringLiteral("Ombrel");
        std::optional<QString> hata = Kurulum::imajKur(birim, a, QStringLiteral("p"), io);
        QStringList beklenen;
        for (const QString& k : d.kayit)
            beklenen << QString(k).replace(QStringLiteral("BIRIM"), birim);
        EXPECT_EQ(yeni.kayit, beklenen);
        if (*d.hataIcinde) {
            ASSERT_TRUE(hata);
            EXPECT_TRUE(hata->contains(QString::fromUtf8(d.hataIcinde))) << hata->toStdString();
            EXPECT_TRUE(bos.ogeler.empty()); // the keyring is left as it was
        } else {
            EXPECT_EQ(hata, std::nullopt) << hata->toStdString();
            EXPECT_EQ(bos.ogeler.size(), 1u);
        }
    }
}

// The administrator's step is one pkexec call of the program's own helper mode, so the password is
// asked once for every step; pkexec's own refusals mean it never ran, the helper's failure names its
// step, and no raw words reach the sentence shown.
TEST(KurulumMetinTest, PreparationRunsThroughPkexecOnceAndNamesTheStepThatFailed) {
    // A program of root's alone, as an installed one is.
    const QString program = QStringLiteral("/usr/bin/env");
    if (!Kurulum::yoneticiSorulabilir(program)) {
        KayitCalistirici c;
        const auto h = Kurulum::yoneticiOlarakHazirla(QStringLiteral("/media/u/Disk 1"), c, program);
        ASSERT_TRUE(h.has_value());
        EXPECT_TRUE(h->calismadi); // no pkexec on this machine: nothing is run
        EXPECT_TRUE(c.cagrilar.isEmpty());
        // The sentence says which: no one could be asked, as pkexec is missing.
        EXPECT_EQ(
            Kurulum::hazirlikMetni(*h),
            "The disk could not be prepared: pkexec, which asks for an administrator's password, is not "
            "installed here (Debian package pkexec).");
        GTEST_SKIP() << "no pkexec here: only its absence is tried";
    }
    struct Kayit final : Calistirici {
        QStringList cagrilar;
        std::deque<Sonuc> sonuclar;
        Sonuc calistir(const QString& program, const QStringList& a, const std::optional<QString>&,
                       const std::optional<QString>&, const std::optional<QString>&) override {
            cagrilar << (QStringList{program} + a).join(QLatin1Char('|'));
            Sonuc s = sonuclar.empty() ? Sonuc{} : sonuclar.front();
            if (!sonuclar.empty()) sonuclar.pop_front();
            return s;
        }
    };
    const QString birim = QStringLiteral("/media/u/Disk 1");
    Kayit c;
    EXPECT_EQ(Kurulum::yoneticiOlarakHazirla(birim, c, program), std::nullopt);
    EXPECT_EQ(c.cagrilar, QStringList{"/usr/bin/pkexec|/usr/bin/env|--birim-hazirla|/media/u/Disk 1"});
    const struct {
        Sonuc sonuc;
        bool calismadi;
        const char* adim;
        bool bagliDegil = false; // the sentence says the disk stays unmounted, never that it is back
    } durumlar[] = {
        {{126, "Error executing command as another user: Not authorized\n"}, true, ""},
        {{127, "Error executing command as another user: No authentication agent found.\n"}, true, ""},
        {{1, "check: /media/u/Disk 1 is not a volume mounted for you\n"}, false, "check"},
        {{1, "unmount: umount: /media/u/Disk 1: target is busy.\n"}, false, "unmount"},
        {{1, "encrypt: tune2fs: Bad magic number\n"}, false, "encrypt"},
        {{1, "encrypt: tune2fs: Permission denied\nmount: mount: /media/u/Disk 1: Permission denied\n"},
         false,
         "encrypt",
         true},
        {{1, "setup: fscrypt: permission denied\n"}, false, "setup"},
    };
    for (const auto& d : durumlar) {
        Kayit k;
        k.sonuclar = {d.sonuc};
        const auto h = Kurulum::yoneticiOlarakHazirla(birim, k, program);
        ASSERT_TRUE(h.has_value()) << d.sonuc.cikti.toStdString();
        EXPECT_EQ(h->calismadi, d.calismadi) << d.sonuc.cikti.toStdString();
        EXPECT_EQ(h->adim, QString::fromLatin1(d.adim));
        EXPECT_EQ(h->bagliDegil, d.bagliDegil) << d.sonuc.cikti.toStdString();
        const QString metin = Kurulum::hazirlikMetni(*h);
        if (d.calismadi) {
            EXPECT_TRUE(metin.contains("the administrator's password was not given")) << metin.toStdString();
        }
        EXPECT_EQ(metin.contains(QStringLiteral("mounted again as it was")),
                  d.adim == std::string("encrypt") && !d.bagliDegil)
            << metin.toStdString();
        EXPECT_EQ(metin.contains(QStringLiteral("stays unmounted")), d.bagliDegil) << metin.toStdString();
        EXPECT_FALSE(metin.contains(QStringLiteral("umount:")) || metin.contains(QStringLiteral("tune2fs")) ||
                     metin.contains(QStringLiteral("Error executing")))
            << metin.toStdString();
    }
}

// The helper's words read back as the step that failed; a refused remount after a failed feature is
// told as the disk staying unmounted, never as mounted again as it was (the sheet's and root's own
// window text alike).
TEST(KurulumMetinTest, ARemountRefusedAfterAFailedFeatureIsNeverToldAsMountedAgain) {
    const struct {
        const char* cikti;
        const char* adim;
        bool bagliDegil;
    } durumlar[] = {
        {"encrypt: tune2fs: Bad magic number", "encrypt", false},
        {"encrypt: tune2fs: Permission denied\nCouldn't find valid filesystem superblock.\n"
         "mount: mount: /media/u/Disk 1: Permission denied",
         "encrypt", true},
        {"mount: mount: /media/u/Disk 1: Permission denied", "mount", false},
        {"check: /media/u/Disk 1 is not a volume mounted for you", "check", false},
    };
    for (const auto& d : durumlar) {
        SCOPED_TRACE(d.cikti);
        const Kurulum::HazirlikHatasi h = Kurulum::hazirlikHatasi(QString::fromUtf8(d.cikti));
        EXPECT_FALSE(h.calismadi);
        EXPECT_EQ(h.adim, QString::fromLatin1(d.adim));
        EXPECT_EQ(h.bagliDegil, d.bagliDegil);
        for (const QString& metin : {Kurulum::hazirlikMetni(h),
                                     Kurulum::penceredeHata(QString::fromUtf8(d.cikti), "/media/u/Disk 1")}) {
            EXPECT_EQ(metin.contains(QStringLiteral("mounted again as it was")),
                      d.adim == std::string("encrypt") && !d.bagliDegil)
                << metin.toStdString();
            EXPECT_EQ(metin.contains(QStringLiteral("stays unmounted")), d.bagliDegil) << metin.toStdString();
        }
    }
}

// pkexec is asked only for a program that root owns and no one else can change, up to "/": a copy in
// a prefix a user owns (which the updater keeps writable) would let that user swap the file the
// administrator lets run as root. Such a program is never run; the administrator's commands are
// shown instead.
OMBREL_TEST_GRUBU(KurulumMetinTest.OnlyAProgramThatIsRootsAloneIsRunThroughPkexec, "root");
TEST(KurulumMetinTest, OnlyAProgramThatIsRootsAloneIsRunThroughPkexec) {
    if (::geteuid() != 0) GTEST_SKIP() << "making files of root's and of another user needs root";
    // Beside the build, outside the world-writable temporary folder.
    QTemporaryDir kok(QStringLiteral(OMBREL_INSA_KOKU) + QStringLiteral("/yetki-XXXXXX"));
    ASSERT_TRUE(kok.isValid());
    const QString onek = kok.filePath(QStringLiteral("onek")), bin = onek + QStringLiteral("/bin"),
                  program = bin + QStringLiteral("/dravik-ombrel"), bag = kok.filePath(QStringLiteral("bag"));
    ASSERT_TRUE(QDir().mkpath(bin));
    ASSERT_TRUE(QFile::copy(QStringLiteral("/usr/bin/env"), program));
    const auto kip = [](const QString& yol, mode_t m) {
        return ::chmod(QFile::encodeName(yol).constData(), m) == 0;
    };
    ASSERT_TRUE(kip(kok.path(), 0755) && kip(onek, 0755) && kip(bin, 0755) && kip(program, 0755));
    if (!Kurulum::rootunDegistirilemez(program))
        GTEST_SKIP() << "the build folder lies where others than root may write";
    ASSERT_TRUE(QFile::link(program, bag));
    const struct {
        const char* ad;
        std::function<bool()> degistir; // the change; false when it could not be made
        QString yol;
    } durumlar[] = {
        {"a relative path", [] { return true; }, QStringLiteral("onek/bin/dravik-ombrel")},
        {"a symbolic link to it", [] { return true; }, bag},
        {"a copy in the temporary folder", [] { return true; }, QStringLiteral("/tmp/dravik-ombrel")},
        {"the program writable by its group", [&] { return kip(program, 0775); }, program},
        {"its folder writable by others", [&] { return kip(program, 0755) && kip(bin, 0757); }, program},
        {"the prefix a user's",
         [&] { return kip(bin, 0755) && ::chown(QFile::encodeName(onek).constData(), 65534, 65534) == 0; },
         program},
    };
    for (const auto& d : durumlar) {
        ASSERT_TRUE(d.degistir()) << d.ad;
        EXPECT_FALSE(Kurulum::rootunDegistirilemez(d.yol)) << d.ad;
        KayitCalistirici c;
        const auto h = Kurulum::yoneticiOlarakHazirla(QStringLiteral("/media/u/Disk"), c, d.yol);
        ASSERT_TRUE(h.has_value()) << d.ad;
        EXPECT_TRUE(h->calismadi) << d.ad;
        EXPECT_TRUE(c.cagrilar.isEmpty()) << d.ad;
        // Where pkexec is there, the sentence names the program as what stands in the way.
        if (QFileInfo(QStringLiteral("/usr/bin/pkexec")).isExecutable()) {
            EXPECT_TRUE(Kurulum::hazirlikMetni(*h).contains("this copy of Dravik Ombrel is not one")) << d.ad;
        }
    }
}

TEST(KurulumMetinTest, AdministratorCommandsAreLinesAShellTakes) {
    BirimDestegi d{BirimDestegi::Hal::hazirlik,
                   {{"/usr/bin/fscrypt", "setup", "--quiet"},
                    {"/usr/bin/fscrypt", "setup", "/media/u/Disk 'A' $x", "--all-users", "--quiet"}}};
    EXPECT_EQ(Kurulum::yoneticiKomutlari(d),
              QStringLiteral("/usr/bin/fscrypt setup --quiet\n"
                             "/usr/bin/fscrypt setup '/media/u/Disk '\\''A'\\'' $x' "
                             "--all-users --quiet"));
    // Each line, run by a shell, gives the program exactly the arguments.
    const QString satir = Kurulum::yoneticiKomutlari(d).section(QLatin1Char('\n'), 1, 1);
    Sonuc s =
        komut(QStringLiteral("/bin/sh"),
              {QStringLiteral("-c"), QStringLiteral("printf '%s\\n' ") + satir.section(QLatin1Char(' '), 1)});
    EXPECT_EQ(s.cikti, QStringLiteral("setup\n/media/u/Disk 'A' $x\n--all-users\n--quiet\n"));
}

// An image waits for an administrator only where the volume must be prepared for fscrypt and this
// process cannot do it itself; a gocryptfs image never does.
TEST_F(KurulumTest, AdministratorIsNeededOnlyForAnUnpreparedNativeVolumeWithoutRoot) {
    using H = BirimDestegi::Hal;
    const std::vector<QStringList> komutlar{{"/usr/sbin/tune2fs", "-O", "encrypt", "/dev/sdz1"},
                                            {"/usr/bin/fscrypt", "setup", "/media/u/Disk", "--quiet"}};
    const struct {
        const char* imaj;
        H hal;
        bool root;
        bool gerekir;
    } durumlar[] = {
        {"Ombrel", H::kapali, false, true},
        {"Ombrel", H::hazirlik, false, true},
        {"Ombrel", H::fscrypt, false, false},
        {"Ombrel", H::gocryptfs, false, false},
        {"Ombrel", H::kapali, true, false},
        {"Ombrel", H::hazirlik, true, false},
        {"Ombrel.gocryptfs", H::kapali, false, false},
        {"Ombrel.gocryptfs", H::hazirlik, false, false},
    };
    for (const auto& d : durumlar) {
        SCOPED_TRACE(std::string(d.imaj) + " hal " + std::to_string(int(d.hal)) + (d.root ? " root" : ""));
        EXPECT_EQ(Kurulum::yoneticiGerekir(d.imaj, d.hal, d.root), d.gerekir);
        arac.destegi = BirimDestegi{d.hal, komutlar};
        const QStringList satirlar = Kurulum::yoneticiKomutSatirlari("/media/u/Disk", d.imaj, d.root, o);
        EXPECT_EQ(satirlar, d.gerekir ? Kurulum::yoneticiKomutlari(arac.destegi).split('\n') : QStringList());
        EXPECT_EQ(satirlar.size(), d.gerekir ? 2 : 0);
    }
    // A volume whose tool names no commands asks for nothing it could show.
    arac.destegi = BirimDestegi{H::hazirlik, {}};
    EXPECT_EQ(Kurulum::yoneticiKomutSatirlari("/media/u/Disk", "Ombrel", false, o), QStringList());
}

// ---- With a real keyring and real gocryptfs ----

OMBREL_TEST_GRUBU(KurulumGercekTest, "root");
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
    // Setting up again with another password is refused and keeps both the image and its password.
    QFile f(imaj + QStringLiteral("/gocryptfs.conf"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray onceki = f.readAll();
    f.close();
    EXPECT_EQ(Kurulum::imajKur(birim, ayarlar, QStringLiteral("baska parola"), o), Kurulum::parolaAcmiyor());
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

// The command line's setup as root on a real volume of each kind: one that encrypts, and one whose
// feature is off (unmounted, turned on, mounted again in its place), are prepared and get an fscrypt
// image named "Ombrel" that attaches.
TEST(KurulumGercekTest, ImageCommandPreparesANativeVolumeOrPrintsTheFeatureCommand) {
    GeciciOrtam ortam;
    if (auto neden = LoopBirim::olmazsa()) GTEST_SKIP() << neden->toStdString();
    if (auto neden = TestImaji::kullanilamaz(ImajTuru::fscrypt)) GTEST_SKIP() << neden->toStdString();
    AnahtarlikOturumu anahtarlik;
    ANAHTARLIK_YOKSA_ATLA(anahtarlik);
    const QString parola = QStringLiteral("kurulum parolası");
    ortam.ayarla("OMBREL_TEST_PAROLA", parola);

    LoopBirim kapali(LoopBirim::rastgeleUuid(), QStringLiteral("OMBRELTEST"), 32, QStringLiteral("ext4"),
                     false);
    ASSERT_TRUE(kapali.hazir()) << kapali.hata().toStdString();
    struct Kilitle {
        QString yol;
        ~Kilitle() {
            komut(QStringLiteral("/usr/bin/fscrypt"),
                  {QStringLiteral("lock"), yol, QStringLiteral("--all-users"), QStringLiteral("--quiet")});
        }
    } kilitleKapali{kapali.baglamaNoktasi() + QStringLiteral("/Ombrel")};
    ProgramIstegi istek{{}, {"--imaj-kur", kapali.baglamaNoktasi()}, {}, parola.toUtf8() + "\n"};
    ProgramSonucu s = programCalistir(istek);
    EXPECT_EQ(s.kod, 0) << s.cikti.toStdString() << s.hata.toStdString();
    EXPECT_TRUE(kapali.bagli());
    QStringList icerik =
        QDir(kapali.baglamaNoktasi()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden);
    icerik.sort();
    EXPECT_EQ(icerik, (QStringList{".fscrypt", "Ombrel", "lost+found"}));

    LoopBirim birim;
    ASSERT_TRUE(birim.hazir()) << birim.hata().toStdString();
    const QString imaj = birim.baglamaNoktasi() + QStringLiteral("/Ombrel");
    Kilitle kilitle{imaj};
    istek.argumanlar = {"--imaj-kur", birim.baglamaNoktasi()};
    s = programCalistir(istek);
    ASSERT_EQ(s.kod, 0) << s.cikti.toStdString() << s.hata.toStdString();
    EXPECT_EQ(QString::fromUtf8(s.cikti).trimmed(), imaj);
    std::unique_ptr<ImajAraci> arac = ImajAraclari::sistem(sistemCalistiricisi());
    EXPECT_EQ(arac->tur(imaj), ImajTuru::fscrypt);
    const Ayarlar kayitli = Ayarlar::yukle();
    EXPECT_EQ(kayitli.imajAdi, QStringLiteral("Ombrel"));
    EXPECT_EQ(kayitli.diskUUID.value_or(QString()).toUpper(), birim.uuid());

    s = ombrel({"--ac", "--yaz"});
    ASSERT_EQ(s.kod, 0) << s.cikti.toStdString();
    EXPECT_EQ(Disk::imajDurumu(), Disk::Baglanti::yazma);
    EXPECT_EQ(ombrel({"--kapat"}).kod, 0);
    EXPECT_EQ(Disk::imajDurumu(), Disk::Baglanti::yok);
}

// The command line's setup refuses what would leave an image no backup finds or one a guess opens,
// before anything is stored, created or recorded.
TEST(KurulumGercekTest, ImageCommandRefusesAFolderBelowTheMountPointAndAShortPassword) {
    GeciciOrtam ortam;
    if (auto neden = LoopBirim::olmazsa()) GTEST_SKIP() << neden->toStdString();
    AnahtarlikOturumu anahtarlik;
    ANAHTARLIK_YOKSA_ATLA(anahtarlik);
    LoopBirim birim;
    ASSERT_TRUE(birim.hazir()) << birim.hata().toStdString();
    const QString alt = birim.baglamaNoktasi() + QStringLiteral("/Yedekler");
    QDir().mkpath(alt);
    const QString uzun = QStringLiteral("sekiz karakter");
    const struct {
        const char* ad;
        QString yol;
        QString parola;
        QString cikti;
    } durumlar[] = {
        {"a folder below the mount point", alt, uzun,
         alt + " is a folder on the volume mounted at " + birim.baglamaNoktasi() +
             "; give the mount point\n"},
        {"no password", birim.baglamaNoktasi(), QString(), "the password needs at least 8 characters\n"},
        {"seven characters", birim.baglamaNoktasi(), QStringLiteral("yedi ka"),
         "the password needs at least 8 characters\n"},
        // Fourteen UTF-16 units, seven characters as the user sees them.
        {"seven accented characters", birim.baglamaNoktasi(), QStringLiteral("e\u0301").repeated(7),
         "the password needs at least 8 characters\n"},
        {"a folder that is no volume", ortam.yol("ev"), uzun,
         "no volume is mounted at " + ortam.yol("ev") + "\n"},
    };
    QDir().mkpath(ortam.yol("ev"));
    for (const auto& d : durumlar) {
        ProgramIstegi istek{{}, {"--imaj-kur", d.yol}, {}, d.parola.toUtf8() + "\n"};
        const ProgramSonucu s = programCalistir(istek);
        EXPECT_EQ(s.kod, 1) << d.ad;
        EXPECT_EQ(s.hata.toStdString(), d.cikti.toStdString()) << d.ad;
        EXPECT_TRUE(s.cikti.isEmpty()) << d.ad;
        EXPECT_EQ(
            QDir(birim.baglamaNoktasi()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
            (QStringList{"lost+found", "Yedekler"}))
            << d.ad;
        EXPECT_TRUE(QDir(alt).isEmpty()) << d.ad;
        EXPECT_FALSE(QFileInfo::exists(Yol::ayarlar())) << d.ad;
        const Sonuc bulunan = komut(QStringLiteral("/usr/bin/secret-tool"),
                                    {QStringLiteral("lookup"), QStringLiteral("service"), Ayarlar().anahtar});
        EXPECT_NE(bulunan.kod, 0) << d.ad << ": a password was stored";
    }
    EXPECT_EQ(Kurulum::parolaUzunlugu(QStringLiteral("sekiz ka")), 8);
}

// A FAT volume cannot hold backups: the setup refuses it before a password is stored or an image made.
OMBREL_TEST_GRUBU(KurulumTest.AFatVolumeIsRefusedBeforeAnythingIsStoredOrCreated, "root");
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

namespace {

// Runs `program` as the ordinary user 65534 with the test's environment and `ek` variables.
ProgramSonucu kullaniciOlarak(const QString& program, const QStringList& argumanlar,
                              QHash<QString, std::optional<QString>> ek = {}, const QByteArray& girdi = {}) {
    ProgramIstegi istek;
    istek.program = QStringLiteral("/usr/bin/setpriv");
    istek.argumanlar = QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                   QStringLiteral("--clear-groups"), program} +
                       argumanlar;
    istek.ortam = std::move(ek);
    istek.girdi = girdi;
    return programCalistir(istek);
}

bool kilitli(const QString& klasor) {
    return komut(QStringLiteral("/usr/bin/fscrypt"), {QStringLiteral("status"), klasor})
        .cikti.contains(QStringLiteral("\nUnlocked: No"));
}

} // namespace

// An ordinary user's store on a volume prepared once by the administrator: the user makes it, and
// the program running as that user attaches it writable and read-only, writes and reads it and
// locks it again, with no root at any step. A file held open keeps the key: that user's --kapat then
// fails, and the next --kapat (another process) finishes the lock.
TEST(KurulumGercekTest, AnOrdinaryUserAttachesWritesReadsAndLocksTheirStoreWithoutRoot) {
    GeciciOrtam ortam;
    if (auto neden = LoopBirim::olmazsa()) GTEST_SKIP() << neden->toStdString();
    if (auto neden = TestImaji::kullanilamaz(ImajTuru::fscrypt)) GTEST_SKIP() << neden->toStdString();
    // An ordinary ext4 disk, its encryption feature off, mounted where a desktop mounts it.
    LoopBirim birim(LoopBirim::rastgeleUuid(), QStringLiteral("OMBRELTEST"), 32, QStringLiteral("ext4"),
                    false);
    ASSERT_TRUE(birim.hazir()) << birim.hata().toStdString();
    std::unique_ptr<ImajAraci> arac = ImajAraclari::sistem(sistemCalistiricisi());
    ASSERT_EQ(arac->destek(birim.baglamaNoktasi()).hal, BirimDestegi::Hal::kapali);
    // The administrator's one step, as pkexec runs it: the program's helper mode, as root.
    ProgramSonucu s = ombrel({QStringLiteral("--birim-hazirla"), birim.baglamaNoktasi()});
    ASSERT_EQ(s.kod, 0) << s.cikti.toStdString() << s.hata.toStdString();
    ASSERT_TRUE(birim.bagli());
    ASSERT_EQ(arac->destek(birim.baglamaNoktasi()).hal, BirimDestegi::Hal::fscrypt);
    // The helper refuses an ordinary user.
    EXPECT_EQ(kullaniciOlarak(ombrelYolu(), {QStringLiteral("--birim-hazirla"), birim.baglamaNoktasi()}).kod,
              1);

    // The user's own store, made with cheap hashing (the machine's costs are for people).
    const QString imaj = birim.baglamaNoktasi() + QStringLiteral("/Ombrel");
    struct Kilitle {
        QString yol;
        ~Kilitle() {
            komut(QStringLiteral("/usr/bin/fscrypt"),
                  {QStringLiteral("lock"), yol, QStringLiteral("--all-users"), QStringLiteral("--quiet")});
        }
    } kilitle{imaj};
    Ayarlar ayarlar;
    ayarlar.diskUUID = birim.uuid();
    ayarlar.imajAdi = QStringLiteral("Ombrel");
    ASSERT_EQ(ayarlar.kaydet(), std::nullopt);
    const QString parola = QStringLiteral("kullanici parolasi");
    // The folders above the volume and the state folder are open to the user, as a home folder and
    // /media/USER are; the device reads as udev's links would tell its UUID (blkid probes it here).
    ::chmod(QFile::encodeName(birim.gecici()).constData(), 0755);
    struct AygitIzni {
        QByteArray aygit;
        struct stat once {};
        explicit AygitIzni(const QString& a) : aygit(QFile::encodeName(a)) {
            ::stat(aygit.constData(), &once);
            ::chmod(aygit.constData(), (once.st_mode & 07777) | 0004);
        }
        ~AygitIzni() { ::chmod(aygit.constData(), once.st_mode & 07777); }
    } aygitIzni(birim.aygit());
    ASSERT_EQ(komut(QStringLiteral("/usr/bin/chown"), {QStringLiteral("-R"), QStringLiteral("65534:65534"),
                                                       ortam.kok(), birim.baglamaNoktasi()})
                  .kod,
              0);
    ASSERT_EQ(
        kullaniciOlarak(QStringLiteral("/usr/bin/mkdir"), {QStringLiteral("-m"), QStringLiteral("700"), imaj})
            .kod,
        0);
    s = kullaniciOlarak(
        QStringLiteral("/usr/bin/fscrypt"),
        {QStringLiteral("encrypt"), imaj, QStringLiteral("--source=custom_passphrase"),
         QStringLiteral("--name=Dravik Ombrel"), QStringLiteral("--skip-unlock"), QStringLiteral("--quiet")},
        {{QStringLiteral("FSCRYPT_CONF"), TestImaji::ucuzAyarDosyasi()}}, parola.toUtf8() + "\n");
    ASSERT_EQ(s.kod, 0) << s.cikti.toStdString() << s.hata.toStdString();

    const QHash<QString, std::optional<QString>> gizli{{QStringLiteral("OMBREL_TEST_PAROLA"), parola}};
    s = kullaniciOlarak(ombrelYolu(), {QStringLiteral("--ac"), QStringLiteral("--yaz")}, gizli);
    ASSERT_EQ(s.kod, 0) << s.cikti.toStdString() << s.hata.toStdString();
    EXPECT_EQ(Disk::imajDurumu(), Disk::Baglanti::yazma);
    const QString dosya = Yol::mnt() + QStringLiteral("/deneme.txt");
    s = kullaniciOlarak(
        QStringLiteral("/bin/sh"),
        {QStringLiteral("-c"), QStringLiteral("echo veri > \"$1\""), QStringLiteral("sh"), dosya});
    ASSERT_EQ(s.kod, 0) << s.hata.toStdString();
    EXPECT_EQ(kullaniciOlarak(ombrelYolu(), {QStringLiteral("--kapat")}, gizli).kod, 0);
    EXPECT_EQ(Disk::imajDurumu(), Disk::Baglanti::yok);
    EXPECT_TRUE(kilitli(imaj));

    s = kullaniciOlarak(ombrelYolu(), {QStringLiteral("--ac")}, gizli);
    ASSERT_EQ(s.kod, 0) << s.cikti.toStdString() << s.hata.toStdString();
    EXPECT_EQ(Disk::imajDurumu(), Disk::Baglanti::okuma);
    s = kullaniciOlarak(QStringLiteral("/bin/cat"), {dosya});
    EXPECT_EQ(s.cikti, QByteArrayLiteral("veri\n"));
    {
        QFile acik(dosya);
        ASSERT_TRUE(acik.open(QIODevice::ReadOnly));
        s = kullaniciOlarak(ombrelYolu(), {QStringLiteral("--kapat")}, gizli);
        EXPECT_EQ(s.kod, 1) << s.cikti.toStdString();
        EXPECT_FALSE(kilitli(imaj));
        EXPECT_EQ(Disk::imajDurumu(), Disk::Baglanti::okuma); // the lock is owed, and says so
    }
    EXPECT_EQ(kullaniciOlarak(ombrelYolu(), {QStringLiteral("--kapat")}, gizli).kod, 0);
    EXPECT_TRUE(kilitli(imaj));
    EXPECT_EQ(Disk::imajDurumu(), Disk::Baglanti::yok);
}

// The sheet shows this program's own sentences as they are; a program's raw words become a sentence
// saying what failed, and go to the log.
TEST(KurulumMetinTest, AWindowGetsSentencesAndTheLogGetsTheToolsWords) {
    GeciciOrtam ortam;
    const QString birim = ortam.yol("birim");
    QDir().mkpath(birim);
    const QString kendi = QStringLiteral("The password could not be saved in the keyring.");
    EXPECT_EQ(Kurulum::penceredeHata(kendi, birim), kendi);
    const struct {
        QString ham;
        QString icinde;
    } hamlar[] = {
        {QStringLiteral("[ERROR] fscrypt encrypt: open /x: permission denied"),
         QStringLiteral("could not be made")},
        {QStringLiteral("unmount: umount: /media/u/D: target is busy."),
         QStringLiteral("could not be unmounted")},
    };
    for (const auto& h : hamlar) {
        const QString metin = Kurulum::penceredeHata(h.ham, birim);
        EXPECT_TRUE(metin.contains(h.icinde)) << metin.toStdString();
        EXPECT_FALSE(metin.contains(QStringLiteral("[ERROR]")) || metin.contains(QStringLiteral("umount:")));
        EXPECT_TRUE(Dosya::oku(Yol::gunluk()).value_or(QString()).contains(h.ham));
    }
}

// A disk that holds a backup already (made on another computer, or the keyring item lost): the
// command line joins it with its own password and stores nothing for any other.
class KurulumKatilmaTest : public ::testing::TestWithParam<ImajTuru> {};

INSTANTIATE_TEST_SUITE_P(Turler, KurulumKatilmaTest, imajTurleri(), imajTuruAdi);

OMBREL_TEST_GRUBU(KurulumKatilmaTest, "root");
TEST_P(KurulumKatilmaTest, TheImageCommandJoinsAnExistingBackupOnlyWithItsPassword) {
    GeciciOrtam ortam;
    if (auto neden = LoopBirim::olmazsa()) GTEST_SKIP() << neden->toStdString();
    if (auto neden = TestImaji::kullanilamaz(GetParam())) GTEST_SKIP() << neden->toStdString();
    AnahtarlikOturumu anahtarlik;
    ANAHTARLIK_YOKSA_ATLA(anahtarlik);
    LoopBirim birim;
    ASSERT_TRUE(birim.hazir()) << birim.hata().toStdString();
    const QString parola = QStringLiteral("öteki bilgisayarın parolası");
    TestImaji imaj(birim.baglamaNoktasi(), parola, TestImaji::varsayilanAd(GetParam()), GetParam());
    TEST_IMAJI_YOKSA_ATLA(imaj);
    const auto anahtarlikta = [](const QString& servis) {
        return komut(QStringLiteral("/usr/bin/secret-tool"),
                     {QStringLiteral("lookup"), QStringLiteral("service"), servis, QStringLiteral("account"),
                      ParolaDepolari::hesapAdi()});
    };
    const QString servis = Ayarlar().anahtar;

    for (const char* yanlis : {"yanlış parola", "öteki bilgisayarın parolası "}) {
        ProgramIstegi istek{{}, {"--imaj-kur", birim.baglamaNoktasi()}, {}, QByteArray(yanlis) + "\n"};
        const ProgramSonucu s = programCalistir(istek);
        EXPECT_EQ(s.kod, 1) << yanlis << s.cikti.toStdString();
        EXPECT_EQ(s.hata.toStdString(), "The password does not open the backup on this disk.\n") << yanlis;
        EXPECT_NE(anahtarlikta(servis).kod, 0) << yanlis << ": a password was stored";
        EXPECT_FALSE(QFileInfo::exists(Yol::ayarlar())) << yanlis;
        EXPECT_EQ(Disk::imajDurumu(), Disk::Baglanti::yok) << yanlis;
        EXPECT_FALSE(imaj.anahtarVar()) << yanlis;
        // The disk is plugged in; what is missing is a disk set up on this computer.
        const ProgramSonucu ac = ombrel({"--ac"});
        EXPECT_EQ(ac.kod, 1) << yanlis;
        EXPECT_EQ(ac.hata.toStdString(), "no backup disk chosen: set one up with --imaj-kur VOLUME\n")
            << yanlis;
    }

    ProgramIstegi istek{{}, {"--imaj-kur", birim.baglamaNoktasi()}, {}, parola.toUtf8() + "\n"};
    ProgramSonucu s = programCalistir(istek);
    ASSERT_EQ(s.kod, 0) << s.cikti.toStdString() << s.hata.toStdString();
    EXPECT_EQ(QString::fromUtf8(s.cikti),
              imaj.yol() +
                  ": the backup already on this disk was joined; its password is kept in the keyring\n");
    EXPECT_EQ(anahtarlikta(servis).cikti, parola);
    // The daily key of an fscrypt store, made as on its first attach.
    EXPECT_EQ(anahtarlikta(servis + QStringLiteral(".imaj-anahtari")).kod == 0,
              GetParam() == ImajTuru::fscrypt);
    EXPECT_EQ(Disk::imajDurumu(), Disk::Baglanti::yok);
    EXPECT_FALSE(imaj.anahtarVar());
    const Ayarlar kayitli = Ayarlar::yukle();
    EXPECT_EQ(kayitli.imajAdi, TestImaji::varsayilanAd(GetParam()));
    EXPECT_EQ(kayitli.diskUUID.value_or(QString()).toUpper(), birim.uuid());

    // Backups open it now, without the test's help.
    s = ombrel({"--ac", "--yaz"});
    EXPECT_EQ(s.kod, 0) << s.cikti.toStdString();
    EXPECT_EQ(Disk::imajDurumu(), Disk::Baglanti::yazma);
    EXPECT_EQ(ombrel({"--kapat"}).kod, 0);
    EXPECT_EQ(Disk::imajDurumu(), Disk::Baglanti::yok);
}

// A setup whose preparation could not run goes on with a gocryptfs folder and succeeds: what it
// says begins with that, not with the preparation's failure.
TEST(KurulumMetinTest, AGocryptfsSetupSaysWhatItMadeBeforeWhyNotTheDisksOwn) {
    using S = Kurulum::HazirlikHatasi::Sorulmadi;
    for (const S sorulmadi : {S::pkexecYok, S::program, S::hayir}) {
        Kurulum::HazirlikHatasi h;
        h.calismadi = true;
        h.sorulmadi = sorulmadi;
        const QString metin = Kurulum::gocryptfsIleKuruldu(h);
        EXPECT_TRUE(metin.startsWith("The backup is a gocryptfs folder, as the disk's own encryption could "
                                     "not be turned on. "))
            << metin.toStdString();
        EXPECT_TRUE(metin.contains(Kurulum::hazirlikMetni(h)));
        EXPECT_TRUE(metin.endsWith(Kurulum::gocryptfsSecimi()));
    }
}
