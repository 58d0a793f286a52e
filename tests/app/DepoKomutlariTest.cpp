// The backup run and the store commands end to end, through the built executable, on a real
// loop-mounted volume with an image of either kind (fscrypt, gocryptfs) and real rsync.

#include "core/Dosya.h"
#include "core/Json.h"
#include "core/Kopyalar.h"
#include "core/Yol.h"
#include "tests/support/AnahtarlikOturumu.h"
#include "tests/support/DenemeKullanici.h"
#include "tests/support/GeciciOrtam.h"
#include "tests/support/Program.h"
#include "tests/support/TestDepo.h"
#include "tests/support/TestGrubu.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QJsonValue jsonCikti(const ProgramSonucu& s) {
    QJsonDocument d = QJsonDocument::fromJson(s.cikti);
    return d.isArray() ? QJsonValue(d.array()) : QJsonValue(d.object());
}

ino_t inode(const QString& yol) {
    struct stat st {};
    if (::lstat(yol.toLocal8Bit().constData(), &st) != 0) return 0;
    return st.st_ino;
}

class DepoKomutlariTaban : public ::testing::Test {
protected:
    GeciciOrtam ortam;
    QString kaynak = ortam.yol("ev/Belgeler");
    std::unique_ptr<TestDepo> depo;

    void kur(ImajTuru tur) {
        ortam.dosya("ev/Belgeler/degismez.txt", "aynı kalır\n");
        ortam.dosya("ev/Belgeler/degisen.txt", "ilk\n");
        ortam.dosya("ev/Belgeler/silinecek.txt", "gider\n");
        ortam.dosya("ev/Belgeler/alt/derin.txt", "derin\n");
        Ayarlar a;
        a.kaynaklar = {kaynak};
        a.otomatikCikar = false;
        a.seyrelt = false; // copies a second apart would share one hour
        depo = std::make_unique<TestDepo>(ortam, a, 256, tur);
    }
};

// The tests that hold for a store of each kind.
class DepoKomutlariTest : public DepoKomutlariTaban, public ::testing::WithParamInterface<ImajTuru> {
protected:
    void SetUp() override { kur(GetParam()); }
};
OMBREL_TEST_GRUBU(DepoKomutlariTest, "root;slow");

// The refusals, which never reach the image.
class DepoReddiTest : public DepoKomutlariTaban {
protected:
    void SetUp() override { kur(ImajTuru::gocryptfs); }
};
OMBREL_TEST_GRUBU(DepoReddiTest, "root");

} // namespace

INSTANTIATE_TEST_SUITE_P(Turler, DepoKomutlariTest, imajTurleri(), imajTuruAdi);

TEST_P(DepoKomutlariTest, TwoRunsMakeTwoCopiesSharingUnchangedFilesAndTheStoreCommandsAnswer) {
    TEST_DEPOSU_YOKSA_ATLA(*depo);

    ProgramSonucu s = ombrel({"--yedekle"});
    ASSERT_EQ(s.kod, 0) << s.cikti.toStdString() << s.hata.toStdString()
                        << Dosya::oku(Yol::gunluk())->toStdString();
    EXPECT_EQ(Disk::imajDurumu(), Disk::Baglanti::yok);
    auto sonuc = jsonDegerOku(Yol::durum() + "/sonuc.json");
    ASSERT_TRUE(sonuc) << Dosya::oku(Yol::gunluk()).value_or("no log").toStdString();
    EXPECT_EQ(sonuc->toObject().value("tur").toString(), "tamam");
    EXPECT_TRUE(QFileInfo::exists(Yol::sonYedek()));
    EXPECT_TRUE(Dosya::oku(Yol::asama())->startsWith("bosta\t"));
    EXPECT_TRUE(Dosya::oku(Yol::asama())->trimmed().endsWith("\tbitti"));
    EXPECT_TRUE(Dosya::oku(Yol::gunluk())->contains("DONE: "));

    // A change and a deletion: a manual run asks, and the test answer goes ahead.
    ortam.dosya("ev/Belgeler/degisen.txt", "ikinci sürüm, daha uzun\n");
    QFile::remove(kaynak + "/silinecek.txt");
    s = ombrel({"--yedekle"}, {{"OMBREL_CEVAP", QStringLiteral("yedekle")}});
    ASSERT_EQ(s.kod, 0) << Dosya::oku(Yol::gunluk())->toStdString();

    s = ombrel({"--ac"});
    ASSERT_EQ(s.kod, 0) << s.cikti.toStdString() << Dosya::oku(Yol::gunluk())->toStdString();
    EXPECT_EQ(QString::fromUtf8(s.cikti).trimmed(), Yol::mnt());
    EXPECT_EQ(Disk::imajDurumu(), Disk::Baglanti::okuma);

    s = ombrel({"--kopyalar"});
    QJsonArray adlar = jsonCikti(s).toArray();
    ASSERT_EQ(adlar.size(), 2) << Dosya::oku(Yol::gunluk())->toStdString();
    const QString ilk = adlar[0].toString(), ikinci = adlar[1].toString();
    const QString k1 = Yol::yedekler() + "/" + ilk + "/Belgeler",
                  k2 = Yol::yedekler() + "/" + ikinci + "/Belgeler";
    EXPECT_EQ(inode(k1 + "/degismez.txt"), inode(k2 + "/degismez.txt"));
    EXPECT_EQ(inode(k1 + "/alt/derin.txt"), inode(k2 + "/alt/derin.txt"));
    EXPECT_NE(inode(k1 + "/degisen.txt"), inode(k2 + "/degisen.txt"));
    EXPECT_TRUE(QFileInfo::exists(k1 + "/silinecek.txt"));
    EXPECT_FALSE(QFileInfo::exists(k2 + "/silinecek.txt"));
    EXPECT_EQ(Dosya::oku(Yol::mnt() + "/_son-yedek.txt"), ikinci + "\n");

    s = ombrel({"--bilgiler"});
    QJsonArray bilgiler = jsonCikti(s).toArray();
    ASSERT_EQ(bilgiler.size(), 2);
    EXPECT_EQ(bilgiler[1].toObject().value("ad").toString(), ikinci);
    EXPECT_EQ(bilgiler[1].toObject().value("silinen").toInt(), 1);
    EXPECT_GT(bilgiler[1].toObject().value("toplamBoyut").toDouble(), 0);
    // The three files; the folders Belgeler and alt/ are not files.
    EXPECT_EQ(bilgiler[1].toObject().value("dosyaSayisi").toInt(), 3);
    auto gecmis = jsonDegerOku(Yol::durum() + "/gecmis.json");
    ASSERT_TRUE(gecmis);
    EXPECT_EQ(gecmis->toArray().size(), 2);

    s = ombrel({"--surumler", "Belgeler/degisen.txt"});
    QJsonArray surumler = jsonCikti(s).toArray();
    ASSERT_EQ(surumler.size(), 2);
    EXPECT_EQ(surumler[0].toObject().value("kopya").toString(), ikinci);

    // Restore the first version in place: the current file is kept aside and recorded.
    s = ombrel({"--yerine-koy", ilk, "Belgeler/degisen.txt"});
    ASSERT_EQ(s.kod, 0) << s.hata.toStdString();
    QJsonObject kayit = jsonCikti(s).toObject();
    EXPECT_EQ(Dosya::oku(kaynak + "/degisen.txt"), QStringLiteral("ilk\n"));
    const QString damgali = kayit.value("damgali").toString();
    ASSERT_FALSE(damgali.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(damgali));
    EXPECT_EQ(jsonCikti(ombrel({"--degistirilmisler"})).toArray().size(), 1);

    s = ombrel({"--geri-al", kayit.value("id").toString()});
    ASSERT_EQ(s.kod, 0) << s.hata.toStdString();
    EXPECT_EQ(Dosya::oku(kaynak + "/degisen.txt"), QStringLiteral("ikinci sürüm, daha uzun\n"));

    s = ombrel({"--geri-al", "YOK-BOYLE-BIR-KAYIT"});
    EXPECT_EQ(s.kod, 1);
    EXPECT_FALSE(s.hata.isEmpty());

    // Save elsewhere picks a free name and never overwrites.
    QDir().mkpath(ortam.yol("hedef"));
    ortam.dosya("hedef/degisen.txt", "orada\n");
    s = ombrel({"--farkli-kaydet", ilk, "Belgeler/degisen.txt", ortam.yol("hedef")});
    ASSERT_EQ(s.kod, 0) << s.hata.toStdString();
    EXPECT_NE(QString::fromUtf8(s.cikti).trimmed(), ortam.yol("hedef/degisen.txt"));
    EXPECT_EQ(Dosya::oku(ortam.yol("hedef/degisen.txt")), QStringLiteral("orada\n"));

    EXPECT_EQ(ombrel({"--kapat"}).kod, 0);
    EXPECT_EQ(Disk::imajDurumu(), Disk::Baglanti::yok);
    EXPECT_EQ(jsonCikti(ombrel({"--kopyalar"})).toArray().size(), 0);

    // Deleting a copy: the newest is refused, an older one goes.
    for (const QString& ad : {ikinci, QStringLiteral(".devam"), QStringLiteral("../x")}) {
        s = ombrel({"--kopya-sil", ad});
        EXPECT_EQ(s.kod, 1) << ad.toStdString();
        EXPECT_TRUE(s.hata.startsWith("refused: ")) << s.hata.toStdString();
    }
    s = ombrel({"--kopya-sil", ilk});
    EXPECT_EQ(s.kod, 0) << s.cikti.toStdString() << s.hata.toStdString();
    EXPECT_TRUE(s.cikti.startsWith("silindi: " + ilk.toUtf8()));
    EXPECT_EQ(Disk::imajDurumu(), Disk::Baglanti::yok);

    s = ombrel({"--sikistir"});
    EXPECT_EQ(s.kod, 0) << s.cikti.toStdString();
    EXPECT_TRUE(s.cikti.startsWith("sıkıştırıldı"));
}

TEST_F(DepoReddiTest, RefusalsComeBeforeTheImageIsTouched) {
    TEST_DEPOSU_YOKSA_ATLA(*depo);
    // No argument: 64 and nothing on standard output.
    for (const char* bayrak : {"--surumler", "--yerine-koy", "--geri-al", "--cope-at"}) {
        ProgramSonucu s = ombrel({bayrak});
        EXPECT_EQ(s.kod, 64) << bayrak;
        EXPECT_EQ(s.hata, "missing argument\n");
        EXPECT_TRUE(s.cikti.isEmpty());
    }
    EXPECT_EQ(ombrel({"--yerine-koy", "2024-01-01_000000"}).kod, 64);

    // A backup holds the lock: the changing commands refuse with 2.
    QDir().mkpath(Yol::kilit());
    QFile pid(Yol::kilit() + "/pid");
    ASSERT_TRUE(pid.open(QIODevice::WriteOnly));
    pid.write(QByteArray::number(getpid()));
    pid.close();
    for (const char* bayrak : {"--kopya-sil", "--sikistir", "--kapat", "--cikar"}) {
        ProgramSonucu s = ombrel({bayrak, "2024-01-01_000000"});
        EXPECT_EQ(s.kod, 2) << bayrak;
    }
    QDir(Yol::kilit()).removeRecursively();

    // The disk is not connected.
    depo->ayarlar().diskUUID = "00000000-0000-0000-0000-000000000000";
    depo->ayarlariKaydet();
    for (const char* bayrak : {"--ac", "--kopya-sil", "--sikistir"}) {
        ProgramSonucu s = ombrel({bayrak, "x"});
        EXPECT_EQ(s.kod, 1) << bayrak;
        EXPECT_EQ(s.cikti, "");
        EXPECT_EQ(s.hata, "backup disk not connected\n");
    }
}

TEST_P(DepoKomutlariTest, WrongPasswordLeavesImageAndCopiesUntouched) {
    TEST_DEPOSU_YOKSA_ATLA(*depo);
    ASSERT_EQ(ombrel({"--yedekle"}).kod, 0);
    ProgramSonucu s = ombrel({"--ac"}, {{"OMBREL_TEST_PAROLA", QStringLiteral("yanlış")}});
    EXPECT_EQ(s.kod, 1);
    // Said as what it is, with the command line's own way to store the right one; only on the
    // error stream.
    const QString yol = "On the command line: dravik-ombrel --imaj-kur " + depo->birim() +
                        " with the password on standard input stores it again and keeps the backup that is "
                        "on the disk.";
    EXPECT_EQ(s.cikti, "");
    EXPECT_EQ(QString::fromUtf8(s.hata), "The password in the keyring does not open the backup on this disk. "
                                         "Choose the backup disk again in Settings and type its password. " +
                                             yol + "\n");
    EXPECT_EQ(Disk::imajDurumu(), Disk::Baglanti::yok);
    s = ombrel({"--yedekle"}, {{"OMBREL_TEST_PAROLA", QStringLiteral("yanlış")}});
    EXPECT_EQ(s.kod, 1);
    EXPECT_EQ(s.cikti, "");
    EXPECT_TRUE(QString::fromUtf8(s.hata).contains("The password in the keyring does not open the backup"))
        << s.hata.toStdString();
    EXPECT_TRUE(QString::fromUtf8(s.hata).contains(yol)) << s.hata.toStdString();
    EXPECT_EQ(jsonDegerOku(Yol::durum() + "/sonuc.json")->toObject().value("tur").toString(), "sorun");
    s = ombrel({"--ac"});
    ASSERT_EQ(s.kod, 0);
    EXPECT_EQ(jsonCikti(ombrel({"--kopyalar"})).toArray().size(), 1);
    ombrel({"--kapat"});
}

// "--ac" promises a read-only store: one left writable by "--ac --yaz" is opened again read-only, and
// one that a backup holds (its run waiting on its question) is refused, saying which run holds it.
TEST_P(DepoKomutlariTest, AReadOnlyOpenIsNeverHandedAWritableStore) {
    TEST_DEPOSU_YOKSA_ATLA(*depo);
    ASSERT_EQ(ombrel({"--yedekle"}).kod, 0);
    ASSERT_EQ(ombrel({"--ac", "--yaz"}).kod, 0);
    ASSERT_EQ(Disk::imajDurumu(), Disk::Baglanti::yazma);
    ProgramSonucu s = ombrel({"--ac"});
    ASSERT_EQ(s.kod, 0) << s.hata.toStdString();
    EXPECT_EQ(QString::fromUtf8(s.cikti).trimmed(), Yol::mnt());
    EXPECT_EQ(Disk::imajDurumu(), Disk::Baglanti::okuma);
    ASSERT_EQ(ombrel({"--kapat"}).kod, 0);

    // An automatic run that found a deletion waits on its question, the store open for writing.
    QFile::remove(kaynak + "/silinecek.txt");
    ortam.ayarla("OMBREL_CEVAP", std::nullopt);
    QFile(Yol::yenidenSor()).open(QIODevice::WriteOnly);
    const pid_t motor = arkadaBaslat({"--ajan"});
    ASSERT_GT(motor, 0);
    const auto asama = [] { return Dosya::oku(Yol::asama()).value_or(QString()).section('\t', 0, 0); };
    ASSERT_TRUE(bekleVeyaBitsin(motor, [&] { return asama() == "soru"; }))
        << Dosya::oku(Yol::gunluk()).value_or(QString()).toStdString();
    s = ombrel({"--ac"});
    EXPECT_EQ(s.kod, 2);
    EXPECT_EQ(s.cikti, "");
    EXPECT_EQ(QString::fromUtf8(s.hata),
              QStringLiteral("a backup is running: the disk backup (process %1) holds the backup store; it "
                             "waits for the answer to its question in the Dravik Ombrel window\n")
                  .arg(motor));
    EXPECT_EQ(Disk::imajDurumu(), Disk::Baglanti::yazma);
    ::kill(-motor, SIGTERM);
    int durum = 0;
    ASSERT_EQ(::waitpid(motor, &durum, 0), motor);
    EXPECT_EQ(Disk::imajDurumu(), Disk::Baglanti::yok);
}

// With the image password gone from a keyring that answers, "--ac" says how to store it again from
// the command line as well as in Settings.
TEST_P(DepoKomutlariTest, APasswordGoneFromTheKeyringIsStoredAgainWithImajKur) {
    TEST_DEPOSU_YOKSA_ATLA(*depo);
    AnahtarlikOturumu anahtarlik;
    ANAHTARLIK_YOKSA_ATLA(anahtarlik);
    const ProgramSonucu s = ombrel({"--ac"}, {{"OMBREL_TEST_PAROLA", std::nullopt}});
    EXPECT_EQ(s.kod, 1);
    EXPECT_EQ(s.cikti, "");
    EXPECT_EQ(QString::fromUtf8(s.hata),
              "The backup password is not in the keyring. Choose the backup disk again in Settings and type "
              "its password. On the command line: dravik-ombrel --imaj-kur " +
                  depo->birim() +
                  " with the password on standard input stores it again and keeps the backup that is on the "
                  "disk.\n");
    EXPECT_EQ(Disk::imajDurumu(), Disk::Baglanti::yok);
}

// A disk whose top folder other users can write (a shared disk) still gets its backup and recovery
// files, and the result and the log name the folder.
TEST_P(DepoKomutlariTest, ATopFolderOthersCanWriteIsNamedInTheResult) {
    TEST_DEPOSU_YOKSA_ATLA(*depo);
    ASSERT_EQ(::chmod(QFile::encodeName(depo->birim()).constData(), 0777), 0);
    const ProgramSonucu s = ombrel({"--yedekle"});
    ASSERT_EQ(s.kod, 0) << Dosya::oku(Yol::gunluk()).value_or("no log").toStdString();
    const QString cumle = "Other users of this computer can write the disk's top folder " + depo->birim();
    EXPECT_TRUE(
        jsonDegerOku(Yol::durum() + "/sonuc.json")->toObject().value("aciklama").toString().contains(cumle));
    EXPECT_TRUE(Dosya::oku(Yol::gunluk())->contains("WARNING: " + cumle));
    EXPECT_TRUE(QFileInfo(depo->birim() + "/RESTORE-README.txt").isFile());
    // The command line says it too, whole, on standard error with the other warnings.
    EXPECT_TRUE(QString::fromUtf8(s.hata).contains(cumle + ": they could change the recovery files there."))
        << s.hata.toStdString();
}

// Another user who can write the disk's top folder moved the store aside and put a folder of his own
// in its place: the backup writes nothing into it, and its result says whose the folder is, not
// that the keyring lost the password.
TEST_P(DepoKomutlariTest, AnotherUsersFolderInTheStoresPlaceIsNamedInTheResult) {
    TEST_DEPOSU_YOKSA_ATLA(*depo);
    DenemeKullanici baskasi;
    if (baskasi.neden()) GTEST_SKIP() << baskasi.neden()->toStdString();
    ASSERT_TRUE(QFile::rename(depo->imaj(), depo->imaj() + ".eski"));
    ASSERT_TRUE(QDir().mkdir(depo->imaj()));
    ASSERT_EQ(::chown(QFile::encodeName(depo->imaj()).constData(), baskasi.uid(), baskasi.gid()), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(depo->imaj()).constData(), 0777), 0);
    const ProgramSonucu s = ombrel({"--yedekle"});
    EXPECT_EQ(s.kod, 1) << s.cikti.toStdString();
    const QJsonObject r = jsonDegerOku(Yol::durum() + "/sonuc.json")->toObject();
    EXPECT_EQ(r.value("baslik").toString(), "The backup folder on the disk is not yours");
    EXPECT_TRUE(r.value("aciklama").toString().contains("belongs to another user")) << s.cikti.toStdString();
    EXPECT_FALSE(r.value("oneri").toString().contains("keyring"));
    EXPECT_TRUE(QDir(depo->imaj()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    ASSERT_TRUE(QDir(depo->imaj()).removeRecursively());
    ASSERT_TRUE(QFile::rename(depo->imaj() + ".eski", depo->imaj()));
}

// Thinning, the recovery README, what the locked store shows on the disk, and the eject, for each kind.
TEST_P(DepoKomutlariTest, ThinnedStoreLocksToNothingReadableAndTheDiskEjects) {
    TEST_DEPOSU_YOKSA_ATLA(*depo);
    ProgramSonucu s = ombrel({"--yedekle"});
    ASSERT_EQ(s.kod, 0) << Dosya::oku(Yol::gunluk()).value_or("no log").toStdString();

    // The README on the disk opens this kind of store.
    const std::optional<QString> beni = Dosya::oku(depo->birim() + "/RESTORE-README.txt");
    ASSERT_TRUE(beni) << Dosya::oku(Yol::gunluk()).value_or("no log").toStdString();
    if (GetParam() == ImajTuru::fscrypt) {
        EXPECT_TRUE(beni->contains("fscrypt unlock '" + depo->imaj() + "'")) << beni->toStdString();
        EXPECT_TRUE(beni->contains("fscrypt lock '" + depo->imaj() + "'"));
        EXPECT_FALSE(beni->contains("gocryptfs"));
    } else {
        EXPECT_TRUE(beni->contains("gocryptfs '" + depo->imaj() + "'")) << beni->toStdString();
        EXPECT_FALSE(beni->contains("fscrypt"));
    }

    // Two old copies of one day: thinning keeps one of them.
    ASSERT_EQ(ombrel({"--ac", "--yaz"}).kod, 0);
    for (const char* eski : {"2024-01-01_000000", "2024-01-01_120000"}) {
        ASSERT_TRUE(QDir().mkpath(Yol::yedekler() + "/" + eski + "/Belgeler"));
        QFile f(Yol::yedekler() + "/" + eski + "/Belgeler/degismez.txt");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("aynı kalır\n");
    }
    ASSERT_EQ(ombrel({"--kapat"}).kod, 0);
    depo->ayarlar().seyrelt = true;
    depo->ayarlar().saklama = Saklama{1, 2, 0, 0, 0}; // the newest hour, the two newest days
    depo->ayarlariKaydet();
    ortam.dosya("ev/Belgeler/degisen.txt", "üçüncü\n");
    s = ombrel({"--yedekle"}, {{"OMBREL_CEVAP", QStringLiteral("yedekle")}});
    ASSERT_EQ(s.kod, 0) << Dosya::oku(Yol::gunluk()).value_or("no log").toStdString();
    // The old ones share a day: the older goes. The first copy shares its hour with the second but was
    // made within the day before it, so it stays.
    EXPECT_TRUE(Dosya::oku(Yol::gunluk())->contains("Retention: deleted 1 old backup(s): 2024-01-01_000000"));
    ASSERT_EQ(ombrel({"--ac"}).kod, 0);
    const QStringList kalan = Kopyalar::liste();
    ASSERT_EQ(ombrel({"--kapat"}).kod, 0);
    EXPECT_EQ(kalan.size(), 3) << kalan.join(' ').toStdString();
    EXPECT_EQ(kalan.filter("2024-01-01_120000").size(), 1) << kalan.join(' ').toStdString();

    // Locked, the disk tells neither the names nor the contents: not the image folder as listed, not
    // the volume's bytes (the README beside the image names the backed-up folders, never a file).
    EXPECT_EQ(Disk::imajDurumu(), Disk::Baglanti::yok);
    EXPECT_FALSE(depo->testImaji().anahtarVar());
    const TestImaji::Gorunen g =
        depo->testImaji().gorunen({"degismez"}, "aynı kalır", depo->loop().gecici() + "/birim.img");
    EXPECT_GT(g.ogeler, 10);
    EXPECT_EQ(g.sizan, QStringList());

    // The manual eject: the disk goes, and only then is it called safe.
    s = ombrel({"--cikar"});
    EXPECT_EQ(s.kod, 0) << s.cikti.toStdString() << s.hata.toStdString();
    EXPECT_TRUE(s.cikti.contains("you can unplug it now")) << s.cikti.toStdString();
    EXPECT_FALSE(depo->loop().bagli());
}
