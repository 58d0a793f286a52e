// The server commands through the built executable: restic's password mode against a private
// keyring, and create, list, browse, restore in place and connect against real restic over a
// loopback sshd, where restic asks the executable itself for the password (the test process sets
// OMBREL_PAROLA_PROGRAMI only around its own restic runs).

#include "core/Ayarlar.h"
#include "core/Dosya.h"
#include "core/GeriYukle.h"
#include "core/Json.h"
#include "core/Komut.h"
#include "core/Yol.h"
#include "server/DepoParola.h"
#include "server/Restic.h"
#include "server/Ssh.h"
#include "server/SunucuDurum.h"
#include "tests/support/AnahtarlikOturumu.h"
#include "tests/support/GeciciOrtam.h"
#include "tests/support/Program.h"
#include "tests/support/SunucuDeposu.h"
#include "platform/Surec.h"
#include "tests/support/DosyaUret.h"
#include "tests/support/TestGrubu.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <fcntl.h>
#include <csignal>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QString ulasilamaz = QStringLiteral("The server could not be reached. Ombrel tries again later.\n");

QJsonArray dizi(const ProgramSonucu& s) {
    return QJsonDocument::fromJson(s.cikti).array();
}

} // namespace

TEST(DepoParolasiKomutuTest, PrintsTheStoredPasswordElseSaysSoOnTheErrorStream) {
    GeciciOrtam o;
    AnahtarlikOturumu anahtarlik;
    ANAHTARLIK_YOKSA_ATLA(anahtarlik);
    const QString depo = "sftp:u@h:ombrel";
    ASSERT_TRUE(DepoParola::kaydet(depo, " boşluklu \"parola\" "));

    ProgramSonucu s = ombrel({"--depo-parolasi", depo});
    EXPECT_EQ(s.kod, 0) << s.hata.toStdString();
    EXPECT_EQ(QString::fromUtf8(s.cikti), QString::fromUtf8(" boşluklu \"parola\" \n"));
    EXPECT_EQ(s.hata, "");

    s = ombrel({"--depo-parolasi", "sftp:u@h:baska"});
    EXPECT_EQ(s.kod, 1);
    EXPECT_EQ(s.cikti, "");
    EXPECT_EQ(s.hata, "no password in the keyring\n");

    s = ombrel({"--depo-parolasi"});
    EXPECT_EQ(s.kod, 64);
    EXPECT_EQ(s.cikti, "");
    EXPECT_EQ(s.hata, "missing argument\n");
}

// With no keyring service at all the password mode says so, not that the password is missing.
TEST(DepoParolasiKomutuTest, WithoutAKeyringServiceSaysThatNoneAnswers) {
    GeciciOrtam o;
    o.ayarla("OMBREL_TEST_DEPO_PAROLA", std::nullopt);
    o.ayarla("DBUS_SESSION_BUS_ADDRESS", QStringLiteral("unix:path=/nonexistent/bus"));
    const ProgramSonucu s = ombrel({"--depo-parolasi", "sftp:u@h:ombrel"});
    EXPECT_EQ(s.kod, 1);
    EXPECT_EQ(s.cikti, "");
    EXPECT_EQ(s.hata, "no keyring service answers\n");
}

TEST(SunucuKomutlariUlasilamazTest, AnUnreachableServerIsNamedAndNothingChanges) {
    if (!QFileInfo(SunucuDeposu::restic).isExecutable())
        GTEST_SKIP() << "restic is not installed (Debian package restic)";
    GeciciOrtam o;
    o.ayarla("OMBREL_RESTIC", SunucuDeposu::restic);
    o.ayarla("OMBREL_TEST_DEPO_PAROLA", QStringLiteral("parola"));
    Ayarlar a;
    a.sunucu.adres = "root@127.0.0.1";
    a.sunucu.port = 1; // nothing listens there
    ASSERT_EQ(a.kaydet(), std::nullopt);
    const auto once = Dosya::oku(Yol::ayarlar());

    for (const char* bayrak : {"--sunucu-snapshotlar", "--sunucu-baglan", "--sunucu-olustur"}) {
        const ProgramSonucu s = ombrel({bayrak});
        EXPECT_EQ(s.kod, 1) << bayrak;
        // Only on the error stream: standard output holds a command's answer alone.
        EXPECT_EQ(s.cikti, "") << bayrak;
        EXPECT_EQ(QString::fromUtf8(s.hata), ulasilamaz) << bayrak;
    }
    EXPECT_EQ(Dosya::oku(Yol::ayarlar()), once);
    EXPECT_FALSE(QFileInfo::exists(SunucuDurum::yol()));
    EXPECT_EQ(ombrel({"--sunucu-ls", "abc"}).kod, 64);
    const ProgramSonucu ls = ombrel({"--sunucu-ls", "abc", "/"});
    EXPECT_EQ(ls.kod, 1);
    EXPECT_EQ(ls.cikti, "");
    EXPECT_EQ(QString::fromUtf8(ls.hata), ulasilamaz);
}

TEST(SunucuAnahtarKomutuTest, KeyChoiceIsCheckedStoredAbsoluteAndShown) {
    GeciciOrtam o;
    Ayarlar a;
    a.sunucu.anahtar = "/eski/anahtar";
    ASSERT_EQ(a.kaydet(), std::nullopt);

    // A public key is refused and the previous choice stays.
    const QString anahtar = o.kok() + "/anahtarlar/id_test";
    QDir().mkpath(o.kok() + "/anahtarlar");
    ASSERT_EQ(
        komut("/usr/bin/ssh-keygen", {"-q", "-t", "ed25519", "-N", "", "-C", "test", "-f", anahtar}).kod, 0);
    ProgramSonucu s = ombrel({"--sunucu-anahtar", anahtar + ".pub"});
    EXPECT_EQ(s.kod, 1);
    EXPECT_EQ(QString::fromUtf8(s.hata), "This is the public key. Choose the file without “.pub”.\n");
    EXPECT_EQ(Ayarlar::yukle().sunucu.anahtar, "/eski/anahtar");

    // A usable key, named relative to the working folder, is stored as an absolute path.
    ProgramIstegi istek;
    istek.program = "/bin/sh";
    istek.argumanlar = {"-c", "cd \"$1\" && exec \"$2\" --sunucu-anahtar id_test", "sh",
                        o.kok() + "/anahtarlar", ombrelYolu()};
    s = programCalistir(istek);
    EXPECT_EQ(s.kod, 0) << s.cikti.toStdString() << s.hata.toStdString();
    EXPECT_TRUE(s.cikti.startsWith("ssh-ed25519 ")) << s.cikti.toStdString();
    EXPECT_EQ(Ayarlar::yukle().sunucu.anahtar, anahtar);

    // Our own key, not made yet: an empty line.
    s = ombrel({"--sunucu-anahtar", "kendi"});
    EXPECT_EQ(s.kod, 0);
    EXPECT_EQ(s.cikti, "\n");
    EXPECT_FALSE(Ayarlar::yukle().sunucu.anahtar);
}

class SunucuKomutlariTest : public ::testing::Test {
protected:
    void SetUp() override {
        SUNUCU_DEPOSU_YOKSA_ATLA(depo);
        o.ayarla("OMBREL_TEST_DEPO_PAROLA", QStringLiteral("deneme parolası"));
        depo.doldur(ayarlar.sunucu);
        ayarlar.kaynaklar = {kaynak};
        ASSERT_EQ(ayarlar.kaydet(), std::nullopt);
        ASSERT_NO_FATAL_FAILURE(depo.guvenKur(ayarlar.sunucu));
    }

    // A backup by another computer's name, made here through the runner.
    void yedekle() {
        o.ayarla("OMBREL_PAROLA_PROGRAMI", ombrelYolu());
        const Sonuc s = Restic::calistir(ayarlar.sunucu, {"backup", "--host", "baska-pc", "--", kaynak});
        o.ayarla("OMBREL_PAROLA_PROGRAMI", std::nullopt);
        ASSERT_EQ(s.kod, 0) << s.cikti.toStdString();
    }

    GeciciOrtam o;
    SunucuDeposu depo{o, SunucuDeposu::Tasima::ssh};
    Ayarlar ayarlar;
    QString kaynak = o.kok() + "/ev/Belgeler";
};
OMBREL_TEST_GRUBU(SunucuKomutlariTest, "slow");

TEST_F(SunucuKomutlariTest, CreateListBrowseRestoreInPlaceAndConnect) {
    ProgramSonucu s = ombrel({"--sunucu-olustur"});
    ASSERT_EQ(s.kod, 0) << s.cikti.toStdString() << s.hata.toStdString();
    EXPECT_EQ(s.cikti, "");
    s = ombrel({"--sunucu-olustur"});
    EXPECT_EQ(s.kod, 1);
    EXPECT_EQ(QString::fromUtf8(s.hata),
              "There is already a repository at this address. Use “Connect to Existing” instead.\n");

    s = ombrel({"--sunucu-snapshotlar"});
    EXPECT_EQ(s.kod, 0) << s.cikti.toStdString();
    EXPECT_TRUE(QJsonDocument::fromJson(s.cikti).isArray());
    EXPECT_TRUE(dizi(s).isEmpty());

    o.dosya("ev/Belgeler/mektup.txt", "ilk\n");
    o.dosya("ev/Belgeler/alt/derin.txt", "derin\n");
    yedekle();
    o.dosya("ev/Belgeler/mektup.txt", "sonraki sürüm\n");

    s = ombrel({"--sunucu-snapshotlar"});
    ASSERT_EQ(s.kod, 0);
    ASSERT_EQ(dizi(s).size(), 1);
    const QJsonObject sn = dizi(s).first().toObject();
    EXPECT_EQ(sn.value("hostname").toString(), "baska-pc");
    const QString id = sn.value("id").toString();

    s = ombrel({"--sunucu-ls", id, kaynak});
    ASSERT_EQ(s.kod, 0);
    QStringList adlar;
    for (const QJsonValue& v : dizi(s))
        adlar << v.toObject().value("name").toString();
    EXPECT_EQ(adlar, (QStringList{"alt", "mektup.txt"}));

    s = ombrel({"--sunucu-yerine-koy", "ffffffff", "Belgeler/mektup.txt"});
    EXPECT_EQ(s.kod, 1);
    EXPECT_EQ(s.cikti, "");
    EXPECT_EQ(s.hata, "This backup is no longer on the server.\n");

    s = ombrel({"--sunucu-yerine-koy", id.left(6), "Belgeler/mektup.txt"});
    ASSERT_EQ(s.kod, 0) << s.cikti.toStdString() << s.hata.toStdString();
    const QJsonObject kayit = QJsonDocument::fromJson(s.cikti).object();
    EXPECT_EQ(kayit.value("kopya").toString(), "sunucu " + id.left(8));
    EXPECT_EQ(kayit.value("hedef").toString(), kaynak + "/mektup.txt");
    EXPECT_EQ(Dosya::oku(kaynak + "/mektup.txt"), "ilk\n");
    EXPECT_EQ(Dosya::oku(kayit.value("damgali").toString()), QString::fromUtf8("sonraki sürüm\n"));
    // The staging folders of restores go with them, their common parent too.
    EXPECT_FALSE(QFileInfo::exists(Yol::durum() + "/is/sunucu-geri"));
    s = ombrel({"--degistirilmisler"});
    ASSERT_EQ(dizi(s).size(), 1);
    EXPECT_EQ(dizi(s).first().toObject(), kayit);

    // The repository's snapshots come from another computer: its name is reported, not taken.
    s = ombrel({"--sunucu-baglan"});
    ASSERT_EQ(s.kod, 0) << s.cikti.toStdString();
    EXPECT_EQ(QString::fromUtf8(s.cikti), ayarlar.sunucu.hostAdi() + "\n");
    EXPECT_TRUE(QString::fromUtf8(s.hata).contains("“baska-pc”")) << s.hata.toStdString();
    EXPECT_EQ(Ayarlar::yukle().sunucu.host, "");
    EXPECT_TRUE(SunucuDurum::oku().ilkKosuHizli);
}

// A restore from the server stopped by SIGTERM deletes its staging folder as it ends; one killed
// outright leaves it, and the next start of the program deletes it. The item on this computer stays
// as it was either way.
TEST_F(SunucuKomutlariTest, AStoppedOrKilledRestoreLeavesNoStagingFolderBehind) {
    ASSERT_EQ(ombrel({"--sunucu-olustur"}).kod, 0);
    QByteArray veri(64 * 1024 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < veri.size(); i += 4096) // unlike blocks, so restic stores them all
        std::memcpy(veri.data() + i, &i, sizeof i);
    o.dosya("ev/Belgeler/buyuk.bin", veri);
    yedekle();
    o.dosya("ev/Belgeler/buyuk.bin", "current");
    const ProgramSonucu liste = ombrel({"--sunucu-snapshotlar"});
    ASSERT_EQ(dizi(liste).size(), 1);
    const QString id = dizi(liste).first().toObject().value("id").toString();
    const QString kok = Yol::durum() + "/is/sunucu-geri";
    // restic creates the file before its first block arrives: it is still reading then.
    auto indiriyor = [&] {
        QDirIterator it(kok, QDir::Files, QDirIterator::Subdirectories);
        return it.hasNext();
    };

    for (const int sinyal : {SIGTERM, SIGKILL}) {
        SCOPED_TRACE(sinyal == SIGTERM ? "SIGTERM" : "SIGKILL");
        const pid_t pid = arkadaBaslat({"--sunucu-yerine-koy", id, "Belgeler/buyuk.bin"});
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(bekleVeyaBitsin(pid, indiriyor)) << "the restore ended before restic wrote anything";
        const pid_t restic = cocukSurec(pid, "restic");
        ASSERT_GT(restic, 0);
        ::kill(pid, sinyal);
        int durum = 0;
        ASSERT_EQ(::waitpid(pid, &durum, 0), pid);
        // restic dies with the program; what it wrote is complete once it is gone.
        while (::kill(restic, 0) == 0 && QFileInfo::exists(QStringLiteral("/proc/%1/exe").arg(restic)))
            QThread::msleep(1);
        if (sinyal == SIGTERM) {
            EXPECT_TRUE(WIFEXITED(durum) && WEXITSTATUS(durum) == 1) << durum;
            EXPECT_FALSE(QFileInfo::exists(kok));
        } else {
            EXPECT_TRUE(indiriyor());
            const ProgramSonucu s = ombrel({"--degistirilmisler"});
            EXPECT_EQ(s.kod, 0);
            EXPECT_FALSE(QFileInfo::exists(kok));
            EXPECT_TRUE(
                Dosya::oku(Yol::gunluk())->contains("Server: deleted the staging folder " + kok + "/geri-"))
                << Dosya::oku(Yol::gunluk())->toStdString();
        }
        EXPECT_EQ(Dosya::oku(kaynak + "/buyuk.bin"), "current");
        EXPECT_EQ(QDir(kaynak).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{"buyuk.bin"});
        EXPECT_TRUE(GeriYukle::kayitlar().isEmpty());
    }
}

TEST_F(SunucuKomutlariTest, ManualServerBackupThroughTheExecutableMakesTaggedSnapshotsOfThisComputer) {
    ayarlar.sunucu.etkin = true;
    ASSERT_EQ(ayarlar.kaydet(), std::nullopt);
    ASSERT_EQ(ombrel({"--sunucu-olustur"}).kod, 0);
    o.dosya("ev/Belgeler/mektup.txt", "bir\n");
    o.dosya("ev/Belgeler/alt/derin.txt", "iki\n");

    ProgramSonucu s = ombrel({"--sunucu-yedekle"});
    ASSERT_EQ(s.kod, 0) << s.cikti.toStdString() << s.hata.toStdString()
                        << Dosya::oku(Yol::gunluk()).value_or(QString()).toStdString();

    s = ombrel({"--sunucu-snapshotlar"});
    ASSERT_EQ(s.kod, 0);
    const QJsonArray snapshotlar = dizi(s);
    ASSERT_FALSE(snapshotlar.isEmpty());
    for (const QJsonValue& v : snapshotlar) {
        const QJsonObject sn = v.toObject();
        EXPECT_EQ(sn.value("hostname").toString(), ayarlar.sunucu.hostAdi());
        EXPECT_TRUE(sn.value("tags").toArray().contains(QJsonValue("yazan:ombrel")));
    }
    s = ombrel({"--sunucu-ls", snapshotlar.last().toObject().value("id").toString(), kaynak});
    ASSERT_EQ(s.kod, 0);
    EXPECT_EQ(dizi(s).size(), 2);

    s = ombrel({"--sunucu-durum"});
    ASSERT_EQ(s.kod, 0);
    EXPECT_TRUE(QJsonDocument::fromJson(s.cikti).object().contains("sonBasari")) << s.cikti.toStdString();
}

// Every command refuses the folders that the backup refuses, with the reason: a repository that
// could be created and listed but never backed up to helps no one.
TEST_F(SunucuKomutlariTest, EveryCommandRefusesTheSameFoldersWithTheirReason) {
    const QString neden = "The folder on the server must not start with “-” nor contain blanks, quotes, "
                          "backslashes or control characters.\n";
    for (const QString& klasor : {o.kok() + "/yedek klasörü", QStringLiteral("-yedek"), o.kok() + "/a\\b"}) {
        SCOPED_TRACE(klasor.toStdString());
        ayarlar.sunucu.depoYolu = klasor;
        ASSERT_EQ(ayarlar.kaydet(), std::nullopt);
        for (const QStringList& komut : QList<QStringList>{{"--sunucu-olustur"},
                                                           {"--sunucu-snapshotlar"},
                                                           {"--sunucu-baglan"},
                                                           {"--sunucu-yerine-koy", "abc", "Belgeler/x"}}) {
            const ProgramSonucu s = ombrel(komut);
            EXPECT_EQ(s.kod, 1) << komut.join(' ').toStdString();
            EXPECT_EQ(QString::fromUtf8(s.hata), neden) << komut.join(' ').toStdString();
        }
        EXPECT_FALSE(QFileInfo::exists(klasor));
        EXPECT_EQ(ombrel({"--sunucu-yedekle"}).kod, 1);
        EXPECT_EQ(SunucuDurum::oku().aciklama + "\n", neden);
    }
}

TEST_F(SunucuKomutlariTest, AMissingPasswordAndANeverTrustedServerAreNamed) {
    ASSERT_EQ(ombrel({"--sunucu-olustur"}).kod, 0);
    o.dosya("ev/Belgeler/mektup.txt", "bir\n");
    std::optional<AnahtarlikOturumu> anahtarlik;
    struct Durum {
        const char* ad;
        std::function<void()> hazirla;
        QString metin;
    } const durumlar[] = {
        {"no password",
         [&] {
             // No test password, and a keyring that answers but holds none.
             o.ayarla("OMBREL_TEST_DEPO_PAROLA", std::nullopt);
             anahtarlik.emplace();
             ASSERT_FALSE(anahtarlik->hata()) << anahtarlik->hata()->toStdString();
         },
         "The repository password is missing from the keyring. Enter it again in Settings › Server."},
        {"no keyring service",
         [&] {
             anahtarlik.reset();
             o.ayarla("DBUS_SESSION_BUS_ADDRESS", QStringLiteral("unix:path=/nonexistent/bus"));
         },
         "No keyring service answers, so the repository password cannot be read. Start the desktop's "
         "keyring (GNOME Keyring, or KWallet with its Secret Service) and try again."},
        {"never trusted",
         [&] {
             o.ayarla("OMBREL_TEST_DEPO_PAROLA", QStringLiteral("deneme parolası"));
             ASSERT_TRUE(QFile::remove(Ssh::bilinenler()));
         },
         "This server's identity is not trusted yet. Check the server in Settings › Server and trust its "
         "identity; backups start after that."},
    };
    for (const Durum& d : durumlar) {
        SCOPED_TRACE(d.ad);
        ASSERT_NO_FATAL_FAILURE(d.hazirla());
        for (const char* komut : {"--sunucu-snapshotlar", "--sunucu-olustur"}) {
            const ProgramSonucu s = ombrel({komut});
            EXPECT_EQ(s.kod, 1) << komut;
            EXPECT_EQ(QString::fromUtf8(s.hata), d.metin + "\n") << komut;
        }
        EXPECT_EQ(ombrel({"--sunucu-yedekle"}).kod, 1);
        EXPECT_EQ(SunucuDurum::oku().aciklama, d.metin);
    }
}

// A restore and a folder listing that cannot reach the repository say why, as the backup run does,
// never "snapshot not found" or nothing.
// A folder of the snapshot named relative is refused with what restic needs, an absolute path.
TEST_F(SunucuKomutlariTest, ARelativeFolderToListIsAskedForAsAnAbsolutePath) {
    ASSERT_EQ(ombrel({"--sunucu-olustur"}).kod, 0);
    o.dosya("ev/Belgeler/doc/mektup.txt", "bir\n");
    yedekle();
    const ProgramSonucu liste = ombrel({"--sunucu-snapshotlar"});
    ASSERT_EQ(dizi(liste).size(), 1);
    const QString id = dizi(liste).first().toObject().value("id").toString();
    const ProgramSonucu s = ombrel({"--sunucu-ls", id, "doc"});
    EXPECT_EQ(s.kod, 1);
    EXPECT_EQ(QString::fromUtf8(s.hata),
              "The folder inside the backup must be an absolute path, starting with “/”, for example "
              "“/doc”.\n");
    EXPECT_EQ(ombrel({"--sunucu-ls", id, kaynak + "/doc"}).kod, 0);
}

TEST_F(SunucuKomutlariTest, RestoreAndListingNameWhatKeepsThemFromTheRepository) {
    ASSERT_EQ(ombrel({"--sunucu-olustur"}).kod, 0);
    o.dosya("ev/Belgeler/mektup.txt", "bir\n");
    yedekle();
    const ProgramSonucu liste = ombrel({"--sunucu-snapshotlar"});
    ASSERT_EQ(dizi(liste).size(), 1);
    const QString id = dizi(liste).first().toObject().value("id").toString();

    // Another server's identity under this address: a fresh key of the same type.
    const QString yeniAnahtar = o.yol("baska-host");
    ASSERT_EQ(komut("/usr/bin/ssh-keygen", {"-q", "-t", "ed25519", "-N", "", "-f", yeniAnahtar}).kod, 0);
    const QString baskaSatir = QStringLiteral("[127.0.0.1]:%1 ").arg(depo.sshd().port()) +
                               Dosya::oku(yeniAnahtar + ".pub")->section(' ', 0, 1);
    struct Durum {
        const char* ad;
        std::function<void()> hazirla;
        QString metin;
    } const durumlar[] = {
        {"wrong password", [&] { o.ayarla("OMBREL_TEST_DEPO_PAROLA", QStringLiteral("yanlış parola")); },
         "The repository password is wrong."},
        {"changed server identity",
         [&] {
             o.ayarla("OMBREL_TEST_DEPO_PAROLA", QStringLiteral("deneme parolası"));
             ASSERT_EQ(Ssh::sunucuyuOnayla(baskaSatir), std::nullopt);
         },
         "The server's identity has changed. Backups are stopped until you check it in Settings › Server."},
        {"server down", [&] { depo.durdur(); }, ulasilamaz.trimmed()},
    };
    for (const Durum& d : durumlar) {
        SCOPED_TRACE(d.ad);
        d.hazirla();
        for (const QStringList& arg : {QStringList{"--sunucu-yerine-koy", id, "Belgeler/mektup.txt"},
                                       QStringList{"--sunucu-ls", id, kaynak}}) {
            const ProgramSonucu s = ombrel(arg);
            EXPECT_EQ(s.kod, 1) << arg.first().toStdString();
            EXPECT_EQ(QString::fromUtf8(s.hata), d.metin + "\n") << arg.first().toStdString();
        }
    }
    EXPECT_EQ(Dosya::oku(kaynak + "/mektup.txt"), "bir\n");
}

// The agent killed outright while restic uploads: restic hears of it as SIGINT, removes its lock and
// ends, instead of uploading on with no one to stop it or record its result.
TEST_F(SunucuKomutlariTest, ResticEndsWithTheAgentAndLeavesNoLock) {
    ASSERT_EQ(ombrel({"--sunucu-olustur"}).kod, 0);
    DosyaUret::rastgele(kaynak + "/buyuk.bin", 300);
    // Orphans become this process's children, so restic's end can be waited for and its status read.
    const bool oncekiSahip = Surec::yetimSahibi(true);
    SurecIstegi istek;
    istek.program = ombrelYolu();
    istek.argumanlar = {"--sunucu-yedekle"};
    int bos = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    istek.girdi = istek.cikti = istek.hata = bos;
    const auto r = Surec::baslat(istek);
    ::close(bos);
    ASSERT_TRUE(std::holds_alternative<pid_t>(r));
    const pid_t ajan = std::get<pid_t>(r);

    // restic, once its first pack is on the server.
    pid_t restic = -1;
    while (restic < 0 && Surec::var(ajan)) {
        if (DosyaUret::doluVar(ayarlar.sunucu.depoYolu + "/data")) restic = cocukSurec(ajan, "restic");
        if (restic < 0) QThread::msleep(20);
    }
    ASSERT_GT(restic, 0) << Dosya::oku(Yol::gunluk()).value_or(QString()).toStdString();
    ASSERT_TRUE(Surec::sinyal(ajan, SIGKILL));
    EXPECT_EQ(Surec::topla(ajan), 128 + SIGKILL);

    int durum = 0;
    ASSERT_EQ(::waitpid(restic, &durum, 0), restic);
    Surec::grubuTopla(restic); // its ssh
    Surec::yetimSahibi(oncekiSahip);
    EXPECT_TRUE(WIFEXITED(durum) && WEXITSTATUS(durum) == 130) << durum;
    EXPECT_FALSE(DosyaUret::doluVar(ayarlar.sunucu.depoYolu + "/locks"));
}

// OpenSSH's SFTP server answers a full disk with its generic failure, which alone would read as a
// folder Ombrel cannot write to. The server's repository folder here is a small tmpfs.
TEST_F(SunucuKomutlariTest, AFullServerDiskReadsAsFull) {
    const QString disk = o.kok() + "/sunucu-diski";
    QDir().mkpath(disk);
    const Sonuc bagla = komut("/bin/mount", {"-t", "tmpfs", "-o", "size=12m", "tmpfs", disk});
    if (bagla.kod != 0) GTEST_SKIP() << "cannot mount a tmpfs: " << bagla.cikti.toStdString();
    struct Ayir {
        QString yol;
        ~Ayir() { komut("/bin/umount", {yol}); }
    } ayir{disk};
    ayarlar.sunucu.depoYolu = disk + "/depo";
    ayarlar.oncelikKlasorler.clear();
    ASSERT_EQ(ayarlar.kaydet(), std::nullopt);
    ASSERT_EQ(ombrel({"--sunucu-olustur"}).kod, 0);
    DosyaUret::rastgele(kaynak + "/buyuk.bin", 40);

    // restic retries each refused write for about a minute before it gives up.
    EXPECT_EQ(ombrel({"--sunucu-yedekle"}).kod, 1);
    const SunucuDurum d = SunucuDurum::oku();
    EXPECT_EQ(d.aciklama, "The server is full.")
        << Dosya::oku(Yol::gunluk()).value_or(QString()).toStdString();
    EXPECT_EQ(d.sunucuToplam, 12.0 * 1024 * 1024);
}
