// The thinning rule and the recovery files as a script reaches them: "--gfs" on names given on
// standard input, and "--kurtulus-yaz" and "--ac" on a real loop-mounted store, through the built
// executable.

#include "core/Disk.h"
#include "core/Dosya.h"
#include "core/Yol.h"
#include "engine/Kurtulus.h"
#include "tests/support/GeciciOrtam.h"
#include "tests/support/Program.h"
#include "tests/support/TestDepo.h"
#include "tests/support/TestGrubu.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

// The rule itself, as written: two copies in the same hour keep only the newer one here, whatever
// the backup run protects; the names come out sorted, a name given twice twice, and a count list
// that is not five numbers ends with 64 and prints nothing.
TEST(KurtulusKomutlariTest, TheThinningRulePrintsTheKeptNamesOfStandardInput) {
    GeciciOrtam o;
    const struct {
        const char* ad;
        const char* sayilar;
        const char* girdi;
        int kod;
        const char* cikti;
    } durumlar[] = {
        {"the newest of each hour", "1,0,0,0,0", "2024-03-05_143000\n2024-03-05_140000\n", 0,
         "2024-03-05_143000\n"},
        {"two hours, out of order, a blank line and a name twice", "2,0,0,0,0",
         "2024-03-05_150000\n\n2024-03-05_140000\n2024-03-05_143000\n2024-03-05_150000\n", 0,
         "2024-03-05_143000\n2024-03-05_150000\n2024-03-05_150000\n"},
        {"names without a date are never kept", "1,1,1,1,1", ".devam\nnotlar.txt\n2024-03-05_140000\n", 0,
         "2024-03-05_140000\n"},
        {"a line end without a last newline", "1,1,1,1,1", "2024-03-04_120000\n2024-03-05_120000", 0,
         "2024-03-05_120000\n"},
        {"empty pieces are dropped", "1,,1,1,,1,1", "2024-03-05_140000\n", 0, "2024-03-05_140000\n"},
        {"nothing read keeps nothing", "1,1,1,1,1", "", 0, ""},
        {"four counts", "1,1,1,1", "2024-03-05_140000\n", 64, ""},
        {"six counts", "1,1,1,1,1,1", "2024-03-05_140000\n", 64, ""},
        {"a piece that is no number is dropped", "1,1,x,1,1", "2024-03-05_140000\n", 64, ""},
        {"no count list", nullptr, "2024-03-05_140000\n", 64, ""},
    };
    for (const auto& d : durumlar) {
        ProgramIstegi istek;
        istek.argumanlar = {QStringLiteral("--gfs")};
        if (d.sayilar) istek.argumanlar << QString::fromUtf8(d.sayilar);
        istek.girdi = d.girdi;
        const ProgramSonucu s = programCalistir(istek);
        EXPECT_EQ(s.kod, d.kod) << d.ad << ": " << s.hata.toStdString();
        EXPECT_EQ(s.cikti, QByteArray(d.cikti)) << d.ad;
    }
}

namespace {

class KurtulusDepoTest : public ::testing::Test {
protected:
    GeciciOrtam ortam;
    std::unique_ptr<TestDepo> depo;

    void SetUp() override {
        ortam.dosya("ev/Belgeler/mektup.txt", "merhaba\n");
        Ayarlar a;
        a.kaynaklar = {ortam.yol("ev/Belgeler")};
        a.otomatikCikar = false;
        depo = std::make_unique<TestDepo>(ortam, a, 256, ImajTuru::gocryptfs);
    }
};
OMBREL_TEST_GRUBU(KurtulusDepoTest, "root;slow");

} // namespace

// On request the recovery files are written for the newest copy: into the image's meta folder and,
// once the image is detached again, onto the disk's root; an image without copies says so, and the
// image is detached in both cases.
TEST_F(KurtulusDepoTest, TheRecoveryFilesAreWrittenOnRequestAndTheImageIsDetachedAgain) {
    TEST_DEPOSU_YOKSA_ATLA(*depo);
    ProgramSonucu s = ombrel({"--kurtulus-yaz"});
    EXPECT_EQ(s.kod, 1) << s.cikti.toStdString();
    EXPECT_EQ(s.hata, "no backup in the image\n");
    EXPECT_EQ(Disk::imajDurumu(), Disk::Baglanti::yok);

    s = ombrel({"--yedekle"});
    ASSERT_EQ(s.kod, 0) << s.cikti.toStdString() << Dosya::oku(Yol::gunluk()).value_or("").toStdString();
    // What the run wrote goes, so that only the command can bring it back.
    const QString kok = depo->birim();
    const QStringList kokDosyalari = {kok + "/" + Kurtulus::dmgAdi(),
                                      kok + "/" + Kurtulus::dmgAdi() + ".sha256",
                                      kok + "/" + Kurtulus::okuAdi()};
    for (const QString& f : kokDosyalari)
        QFile::remove(f);

    s = ombrel({"--kurtulus-yaz"});
    ASSERT_EQ(s.kod, 0) << s.cikti.toStdString() << s.hata.toStdString();
    EXPECT_EQ(QString::fromUtf8(s.cikti), "yazıldı: " + kok + "/" + Kurtulus::dmgAdi() + ", .sha256, " +
                                              Kurtulus::okuAdi() + "; imajda meta/tarif.json\n");
    EXPECT_EQ(Disk::imajDurumu(), Disk::Baglanti::yok);
    for (const QString& f : kokDosyalari)
        EXPECT_TRUE(QFileInfo(f).size() > 0) << f.toStdString();

    // "--yaz" anywhere after the flag attaches writable; without it, read-only.
    s = ombrel({"--ac", "--yaz"});
    ASSERT_EQ(s.kod, 0) << s.cikti.toStdString();
    EXPECT_EQ(Disk::imajDurumu(), Disk::Baglanti::yazma);
    EXPECT_TRUE(QFileInfo(Yol::mnt() + "/meta/tarif.json").size() > 0);
    ASSERT_EQ(ombrel({"--kapat"}).kod, 0);
    s = ombrel({"--ac", "baska", "--yaz"});
    ASSERT_EQ(s.kod, 0) << s.cikti.toStdString();
    EXPECT_EQ(Disk::imajDurumu(), Disk::Baglanti::yazma);
    ASSERT_EQ(ombrel({"--kapat"}).kod, 0);
    s = ombrel({"--ac", "--yazma"});
    ASSERT_EQ(s.kod, 0) << s.cikti.toStdString();
    EXPECT_EQ(Disk::imajDurumu(), Disk::Baglanti::okuma);
    EXPECT_EQ(ombrel({"--kapat"}).kod, 0);
}

// The README on the disk follows the recipe of the run that wrote it: a Turkish run whose inventory
// has a Homebrew formula names the image's Brewfile, the next run without one drops the line.
TEST_F(KurtulusDepoTest, TheReadmeNamesTheBrewfileOnlyAfterARunThatWroteOne) {
    TEST_DEPOSU_YOKSA_ATLA(*depo);
    const QString brew = ortam.dosya(
        "brew.json",
        R"({"formulae":[{"full_name":"wget","installed":[{"version":"1.21","installed_on_request":true}]}],)"
        R"("casks":[]})");
    const QString bos = ortam.dosya("bos.json", R"({"formulae":[],"casks":[]})");
    const QString oku = depo->birim() + "/KURTULUS-OKU.txt";
    const struct {
        const QString& json;
        bool brewSatiri;
    } kosular[] = {{brew, true}, {bos, false}};
    for (const auto& k : kosular) {
        SCOPED_TRACE(k.json.toStdString());
        const ProgramSonucu s = ombrel({"--yedekle"}, {{"OMBREL_BREW_JSON", k.json}, {"LANGUAGE", "tr"}});
        ASSERT_EQ(s.kod, 0) << s.cikti.toStdString() << Dosya::oku(Yol::gunluk()).value_or("").toStdString();
        const QString metin = Dosya::oku(oku).value_or("");
        ASSERT_TRUE(metin.contains("BU DİSKTE NE VAR")) << metin.toStdString();
        EXPECT_EQ(metin.contains("brew bundle --file "), k.brewSatiri) << metin.toStdString();
    }
}

// The window's browsing holds the image attached read-only and a file in it open: compacting first
// detaches, and when that fails it prints the detach error, compacts nothing and leaves the image
// as it was; once the file is closed the same command compacts.
TEST_F(KurtulusDepoTest, CompactingStopsAtAFailedDetach) {
    TEST_DEPOSU_YOKSA_ATLA(*depo);
    ASSERT_EQ(ombrel({"--yedekle"}).kod, 0) << Dosya::oku(Yol::gunluk()).value_or("").toStdString();
    ProgramSonucu s = ombrel({"--ac"});
    ASSERT_EQ(s.kod, 0) << s.cikti.toStdString();
    ASSERT_EQ(Disk::imajDurumu(), Disk::Baglanti::okuma);
    auto acik = std::make_unique<QFile>(Yol::mnt() + "/_son-yedek.txt");
    ASSERT_TRUE(acik->open(QIODevice::ReadOnly));

    s = ombrel({"--sikistir"});
    EXPECT_EQ(s.kod, 1) << s.cikti.toStdString();
    EXPECT_FALSE(s.cikti.startsWith("sıkıştırıldı")) << s.cikti.toStdString();
    EXPECT_FALSE(s.hata.trimmed().isEmpty()) << "the detach error is printed";
    EXPECT_EQ(Disk::imajDurumu(), Disk::Baglanti::okuma);
    EXPECT_TRUE(Dosya::oku(Yol::gunluk()).value_or("").contains("UYARI: imaj ayrılamadı: "));

    acik.reset();
    s = ombrel({"--sikistir"});
    EXPECT_EQ(s.kod, 0) << s.cikti.toStdString();
    EXPECT_TRUE(s.cikti.startsWith("sıkıştırıldı")) << s.cikti.toStdString();
    EXPECT_EQ(Disk::imajDurumu(), Disk::Baglanti::yok);
}

// A backup holds the lock: the command refuses before it touches the image.
TEST_F(KurtulusDepoTest, ARunningBackupRefusesTheRecoveryFiles) {
    TEST_DEPOSU_YOKSA_ATLA(*depo);
    QDir().mkpath(Yol::kilit());
    QFile pid(Yol::kilit() + "/pid");
    ASSERT_TRUE(pid.open(QIODevice::WriteOnly));
    pid.write(QByteArray::number(getpid()));
    pid.close();
    const ProgramSonucu s = ombrel({"--kurtulus-yaz"});
    EXPECT_EQ(s.kod, 2);
    EXPECT_EQ(s.hata, "a backup is running\n");
    EXPECT_EQ(Disk::imajDurumu(), Disk::Baglanti::yok);
    QDir(Yol::kilit()).removeRecursively();
}
