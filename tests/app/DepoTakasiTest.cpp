// Another user of the computer who can write the backup disk's top folder (mode 0777) swaps the
// store for a folder of his own while a real backup runs on a real volume (an fscrypt store, and a
// gocryptfs one): the user's files never land in his folder, the run writes into her real store or
// stops with a clear error, and the store recorded as proved for the disk is never his.

#include "core/Dosya.h"
#include "core/Json.h"
#include "core/Kopyalar.h"
#include "core/Yol.h"
#include "engine/Asama.h"
#include "engine/Karar.h"
#include "tests/support/DenemeKullanici.h"
#include "tests/support/GeciciOrtam.h"
#include "tests/support/Program.h"
#include "tests/support/TestDepo.h"
#include "tests/support/TestGrubu.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

const QByteArray gizli = "changed secret 9 (victim)\n";

QString gunluk() {
    return Dosya::oku(Yol::gunluk()).value_or(QString());
}

// A text as one word of the POSIX shell.
QString kelime(const QString& metin) {
    QString ic = metin;
    ic.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + ic + QLatin1Char('\'');
}

// The policy of the store recorded as proved for the disk `uuid`; empty when none is recorded.
QString kayitliPolitika(const QString& uuid) {
    const auto k = jsonDegerOku(Yol::durum() + QStringLiteral("/imaj-kimlikleri.json"));
    if (!k) return {};
    return k->toObject().value(uuid).toObject().value(QStringLiteral("politika")).toString();
}

// The files below `klasor` (read as root) whose bytes hold the user's secret.
QStringList sizanlar(const QString& klasor) {
    QStringList r;
    for (QDirIterator it(klasor, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
         it.hasNext();) {
        const QString yol = it.next();
        QFile f(yol);
        if (f.open(QIODevice::ReadOnly) && f.readAll().contains("secret 9")) r << yol;
    }
    return r;
}

// The files below `klasor` but `birak` (read as root).
QStringList dosyalar(const QString& klasor, const QStringList& birak = {}) {
    QStringList r;
    for (QDirIterator it(klasor, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
         it.hasNext();) {
        const QString yol = it.next();
        if (!birak.contains(QFileInfo(yol).fileName())) r << yol;
    }
    return r;
}

// Another user exchanging two names of one folder (RENAME_EXCHANGE, atomic: neither name is ever
// missing) every few milliseconds, from a process of his own, until told to stop; he leaves both
// names as he found them.
class AdTakasi {
public:
    AdTakasi(const QString& klasor, const QString& a, const QString& b, uid_t uid, gid_t gid) {
        const QByteArray k = QFile::encodeName(klasor), ya = QFile::encodeName(a), yb = QFile::encodeName(b);
        dur_ = k + "/dur-" + QByteArray::number(::getpid());
        ::unlink(dur_.constData());
        const QByteArray dur = dur_;
        pid_ = ::fork();
        if (pid_ != 0) return;
        // The child: only system calls from here on (the test process has threads).
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::setgroups(0, nullptr) != 0 || ::setresgid(gid, gid, gid) != 0 ||
            ::setresuid(uid, uid, uid) != 0 || ::chdir(k.constData()) != 0)
            ::_exit(3);
        bool takasli = false;
        const timespec bekle{0, 2'000'000};
        while (::access(dur.constData(), F_OK) != 0) {
            if (::syscall(SYS_renameat2, AT_FDCWD, ya.constData(), AT_FDCWD, yb.constData(),
                          RENAME_EXCHANGE) == 0)
                takasli = !takasli;
            ::nanosleep(&bekle, nullptr);
        }
        if (takasli)
            ::syscall(SYS_renameat2, AT_FDCWD, ya.constData(), AT_FDCWD, yb.constData(), RENAME_EXCHANGE);
        ::_exit(0);
    }
    ~AdTakasi() { durdur(); }

    // Tells him to stop and waits until he has given the names back. True when he ran to the end.
    bool durdur() {
        if (pid_ <= 0) return bitti_;
        QFile f(QFile::decodeName(dur_));
        (void)f.open(QIODevice::WriteOnly);
        f.close();
        int durum = 0;
        bitti_ = ::waitpid(pid_, &durum, 0) == pid_ && WIFEXITED(durum) && WEXITSTATUS(durum) == 0;
        pid_ = -1;
        ::unlink(dur_.constData());
        return bitti_;
    }

private:
    QByteArray dur_;
    pid_t pid_ = -1;
    bool bitti_ = false;
};

// A store of the kind `tur` on a disk whose top folder every user can write, as a shared disk's, with
// a first backup made, and a second real user beside its owner.
class PaylasilanDiskTest : public ::testing::Test {
protected:
    GeciciOrtam ortam;
    QString kaynak = ortam.yol("ev/Belgeler");
    std::unique_ptr<TestDepo> depo;
    DenemeKullanici baskasi;

    void kur(ImajTuru tur) {
        if (baskasi.neden()) GTEST_SKIP() << baskasi.neden()->toStdString();
        ortam.dosya("ev/Belgeler/a.txt", "a\n");
        Ayarlar a;
        a.kaynaklar = {kaynak};
        a.otomatikCikar = false;
        a.seyrelt = false;
        depo = std::make_unique<TestDepo>(ortam, a, 256, tur);
        TEST_DEPOSU_YOKSA_ATLA(*depo);
        // The first backup proves the store (and gives an fscrypt one its daily key).
        ASSERT_EQ(ombrel({"--yedekle"}).kod, 0) << gunluk().toStdString();
        ASSERT_EQ(::chmod(QFile::encodeName(depo->loop().gecici()).constData(), 0755), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(depo->birim()).constData(), 0777), 0);
    }
};

class DepoTakasiTest : public PaylasilanDiskTest {
protected:
    void SetUp() override {
        ortam.dosya("ev/Belgeler/b.txt", "b\n");
        kur(ImajTuru::fscrypt);
    }

    QString ad() const { return QFileInfo(depo->imaj()).fileName(); }
    QStringList ayar() const { return {QStringLiteral("FSCRYPT_CONF=") + TestImaji::ucuzAyarDosyasi()}; }
};
OMBREL_TEST_GRUBU(DepoTakasiTest, "root;slow");

} // namespace

// The swap comes while the run waits for the user's answer, after the store was opened and checked:
// from then on, a run that looked the store up by its name would write into the other user's folder.
TEST_F(DepoTakasiTest, AFolderPutInTheStoresPlaceAfterTheUnlockNeverGetsTheUsersFiles) {
    struct Satir {
        const char* ad;
        const char* koy; // the other user's shell text, in the top folder, with $A the store's name
        const char* kaldir;
    };
    const Satir satirlar[] = {
        {"a plain folder open to all", "mv \"$A\" \"$A.x\" && mkdir \"$A\" && chmod 0777 \"$A\"",
         "rm -rf \"$A\" && mv \"$A.x\" \"$A\""},
        {"his own fscrypt folder, unlocked and open to all",
         "mv \"$A\" \"$A.x\" && mkdir \"$A\" && fscrypt encrypt \"$A\" --source=custom_passphrase "
         "--name=baskasi --quiet && chmod 0777 \"$A\"",
         "fscrypt lock \"$A\" --quiet; rm -rf \"$A\" && mv \"$A.x\" \"$A\""},
    };
    const QString politika = kayitliPolitika(depo->ayarlar().diskUUID.value_or(QString()));
    ASSERT_FALSE(politika.isEmpty());
    int sayi = 1;
    for (const Satir& satir : satirlar) {
        SCOPED_TRACE(satir.ad);
        // A file deleted since the last copy makes the manual run ask, and the question is where the
        // swap comes.
        ortam.dosya("ev/Belgeler/silinecek.txt", "s\n");
        ASSERT_EQ(ombrel({"--yedekle"}).kod, 0) << gunluk().toStdString();
        QFile::remove(kaynak + "/silinecek.txt");
        ortam.dosya(QStringLiteral("ev/Belgeler/gizli-%1.txt").arg(sayi), gizli);
        QFile::remove(Yol::gunluk());
        const pid_t pid = arkadaBaslat({"--yedekle"});
        ASSERT_GT(pid, 0);
        const bool soruda = bekleVeyaBitsin(pid, [] {
            const auto a = Yedekleme::asamaOku();
            return a && a->asama == Yedekleme::Asama::soru;
        });
        ASSERT_TRUE(soruda) << gunluk().toStdString();
        const QString kabuk = QStringLiteral("cd %1 && A=%2 && ").arg(kelime(depo->birim()), kelime(ad()));
        const Sonuc koy = baskasi.calistir(kabuk + QString::fromLatin1(satir.koy), ayar(),
                                           QStringLiteral("his password\n"));
        ASSERT_EQ(koy.kod, 0) << koy.cikti.toStdString();
        ASSERT_EQ(Yedekleme::kararYaz(Karar{KararIslemi::yedekle, {}}), std::nullopt);
        int durum = 0;
        ASSERT_EQ(::waitpid(pid, &durum, 0), pid);

        EXPECT_EQ(sizanlar(depo->imaj()), QStringList()) << gunluk().toStdString();
        // Her store, wherever it was moved, is locked again at the end of the run.
        const ProgramSonucu kilit = programCalistir({"/usr/bin/fscrypt", {"status", depo->imaj() + ".x"}});
        EXPECT_TRUE(kilit.cikti.contains("\nUnlocked: No"))
            << kilit.cikti.toStdString() << gunluk().toStdString();
        EXPECT_EQ(kayitliPolitika(depo->ayarlar().diskUUID.value_or(QString())), politika);
        const auto son = Yedekleme::asamaOku();
        ASSERT_TRUE(son);
        const QString sonuc = Dosya::oku(Yol::durum() + "/sonuc.json").value_or(QString());
        const bool bitti = son->sonuc == Yedekleme::KosuSonucu::bitti;
        if (!bitti) {
            // A stop says so: never "complete", never a copy counted.
            EXPECT_TRUE(sonuc.contains("\"sorun\"")) << sonuc.toStdString();
            EXPECT_FALSE(gunluk().contains("DONE: ")) << gunluk().toStdString();
        }

        const Sonuc kaldir = baskasi.calistir(kabuk + QString::fromLatin1(satir.kaldir), ayar());
        ASSERT_EQ(kaldir.kod, 0) << kaldir.cikti.toStdString();
        // Her own store holds the new copy exactly when the run said it was done.
        ASSERT_EQ(ombrel({"--ac"}).kod, 0) << gunluk().toStdString();
        const QStringList kopyalar = Kopyalar::liste();
        ASSERT_FALSE(kopyalar.isEmpty());
        EXPECT_EQ(QFileInfo::exists(Yol::yedekler() + "/" + kopyalar.last() +
                                    QStringLiteral("/Belgeler/gizli-%1.txt").arg(sayi)),
                  bitti)
            << gunluk().toStdString();
        EXPECT_EQ(ombrel({"--kapat"}).kod, 0);
        ++sayi;
    }
}

// The other user swaps the store's name back and forth in a bounded loop while backups run: whatever
// moment the swap hits, his folder never gets her files and the proved store stays hers.
TEST_F(DepoTakasiTest, ARacingSwapOfTheStoresNameNeverMakesHisFolderTheProvedStore) {
    const QString politika = kayitliPolitika(depo->ayarlar().diskUUID.value_or(QString()));
    ASSERT_FALSE(politika.isEmpty());
    const QString kabuk = QStringLiteral("cd %1 && A=%2 && ").arg(kelime(depo->birim()), kelime(ad()));
    const Sonuc hazir = baskasi.calistir(kabuk + "mkdir onun && chmod 0777 onun", ayar());
    ASSERT_EQ(hazir.kod, 0) << hazir.cikti.toStdString();
    for (int tur = 1; tur <= 3; ++tur) {
        SCOPED_TRACE(tur);
        ortam.dosya(QStringLiteral("ev/Belgeler/gizli-%1.txt").arg(tur), gizli);
        // A bounded loop: each round puts his folder under the store's name and gives the name back.
        const QString dongu = kabuk + "for i in $(seq 1 400); do mv \"$A\" \"$A.x\" 2>/dev/null && "
                                      "mv onun \"$A\" && mv \"$A\" onun && mv \"$A.x\" \"$A\"; done; true";
        std::thread yaris([&] { (void)baskasi.calistir(dongu); });
        const ProgramSonucu r = ombrel({"--yedekle"});
        yaris.join();
        // The loop always ends with the names as they were.
        ASSERT_TRUE(QFileInfo(depo->imaj()).isDir());
        EXPECT_EQ(sizanlar(depo->birim() + "/onun"), QStringList()) << gunluk().toStdString();
        EXPECT_EQ(kayitliPolitika(depo->ayarlar().diskUUID.value_or(QString())), politika)
            << gunluk().toStdString();
        (void)r;
    }
    // Her store still opens by its daily key, as the store proved for the disk.
    ASSERT_EQ(ombrel({"--ac"}).kod, 0) << gunluk().toStdString();
    EXPECT_FALSE(gunluk().contains("another store than before")) << gunluk().toStdString();
    EXPECT_EQ(ombrel({"--kapat"}).kod, 0);
}

namespace {

// The same disk with a gocryptfs store: its daemon would look the cipher folder up by name again
// for every operation.
class GocryptfsDepoTakasiTest : public PaylasilanDiskTest {
protected:
    void SetUp() override { kur(ImajTuru::gocryptfs); }
};
OMBREL_TEST_GRUBU(GocryptfsDepoTakasiTest, "root;slow");

} // namespace

// He swaps a folder of his own holding a gocryptfs.diriv with the store, atomically and over and
// over: through whole runs (whose attach may meet his folder at the name and refuse it), and from
// the moment a run that already opened the store asks its question. Every run that says it is done
// has its copy in her store, and nothing of hers is ever written into his folder.
TEST_F(GocryptfsDepoTakasiTest, ASwapLoopNeverGetsHisFolderAnythingAndADoneRunHasItsCopy) {
    const QString onun = depo->birim() + "/onun";
    const QString kabuk = QStringLiteral("cd %1 && ").arg(kelime(depo->birim()));
    const Sonuc hazir =
        baskasi.calistir(kabuk + "mkdir onun && head -c 16 /dev/urandom > onun/gocryptfs.diriv && "
                                 "chmod 0777 onun && chmod 0444 onun/gocryptfs.diriv");
    ASSERT_EQ(hazir.kod, 0) << hazir.cikti.toStdString();
    for (int tur = 1; tur <= 4; ++tur) {
        SCOPED_TRACE(tur);
        const bool soruda = tur > 2; // the swap starts once the store is open
        const QString ad = QStringLiteral("gizli-%1.txt").arg(tur);
        if (soruda) {
            // A file deleted since the last copy makes the manual run ask.
            ortam.dosya("ev/Belgeler/silinecek.txt", "s\n");
            ASSERT_EQ(ombrel({"--yedekle"}).kod, 0) << gunluk().toStdString();
            QFile::remove(kaynak + "/silinecek.txt");
        }
        ortam.dosya("ev/Belgeler/" + ad, gizli);
        QFile::remove(Yol::gunluk());
        std::unique_ptr<AdTakasi> takas;
        const auto takasBaslat = [&] {
            takas = std::make_unique<AdTakasi>(depo->birim(), "onun", QFileInfo(depo->imaj()).fileName(),
                                               baskasi.uid(), baskasi.gid());
        };
        int kod = -1;
        if (soruda) {
            const pid_t pid = arkadaBaslat({"--yedekle"});
            ASSERT_GT(pid, 0);
            ASSERT_TRUE(bekleVeyaBitsin(pid, [] {
                const auto a = Yedekleme::asamaOku();
                return a && a->asama == Yedekleme::Asama::soru;
            })) << gunluk().toStdString();
            takasBaslat();
            ASSERT_EQ(Yedekleme::kararYaz(Karar{KararIslemi::yedekle, {}}), std::nullopt);
            int durum = 0;
            ASSERT_EQ(::waitpid(pid, &durum, 0), pid);
            kod = WIFEXITED(durum) ? WEXITSTATUS(durum) : -1;
        } else {
            takasBaslat();
            kod = ombrel({"--yedekle"}).kod;
        }
        ASSERT_TRUE(takas->durdur());
        EXPECT_EQ(dosyalar(onun, {"gocryptfs.diriv"}), QStringList()) << gunluk().toStdString();
        const auto son = Yedekleme::asamaOku();
        ASSERT_TRUE(son);
        const bool bitti = son->sonuc == Yedekleme::KosuSonucu::bitti;
        const QString sonuc = Dosya::oku(Yol::durum() + "/sonuc.json").value_or(QString());
        // A store already open is written through, whatever stands at its name meanwhile.
        if (soruda) {
            EXPECT_TRUE(bitti) << sonuc.toStdString() << gunluk().toStdString();
        }
        if (bitti) {
            EXPECT_EQ(kod, 0);
        } else {
            // A refusal says why: the folder at the store's name is not hers.
            EXPECT_TRUE(sonuc.contains("is not your backup")) << sonuc.toStdString();
            EXPECT_FALSE(gunluk().contains("DONE: ")) << gunluk().toStdString();
        }
        ASSERT_EQ(ombrel({"--ac"}).kod, 0) << gunluk().toStdString();
        const QStringList kopyalar = Kopyalar::liste();
        ASSERT_FALSE(kopyalar.isEmpty());
        const QString kopyada = Yol::yedekler() + "/" + kopyalar.last() + "/Belgeler/" + ad;
        EXPECT_EQ(QFileInfo::exists(kopyada), bitti) << gunluk().toStdString();
        if (bitti) {
            EXPECT_EQ(Dosya::oku(kopyada), QString::fromUtf8(gizli));
        }
        EXPECT_EQ(ombrel({"--kapat"}).kod, 0);
    }
}
