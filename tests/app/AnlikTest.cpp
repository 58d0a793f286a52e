// Reading one backup-state snapshot from a state folder: the stage, the engine, the postponement,
// the byte counts and the tails of the log, each from real files; the volume from a fake list.

#include "app/model/Anlik.h"

#include "engine/Esitleme.h"

#include "core/Dosya.h"
#include "core/Yol.h"
#include "platform/Surec.h"
#include "platform/fake/SahteBirimler.h"
#include "tests/support/GeciciOrtam.h"

#include <QDir>
#include <QFile>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>

namespace {

// A fixed clock, later than the times of about 1.7e9 in the files, so a time taken from a file
// cannot be confused with the moment of reading.
constexpr double simdi = 1.8e9;
const QString uuid = QStringLiteral("1111-2222");

// The mount path is made from the temporary environment, which therefore has to be declared first.
// The callbacks capture the fixture, so a test changes the plain members below and the next
// reading sees it.
class AnlikTest : public ::testing::Test {
protected:
    GeciciOrtam ortam;
    SahteBirimler birimler;
    AnlikOrtami o;
    Ayarlar ayarlar;
    QString birim = ortam.yol("medya/Yedek");

    // What the fakes answer.
    Disk::Baglanti imaj = Disk::Baglanti::yok;
    double dolu = 0;
    std::optional<pid_t> pid;
    bool durdu = false;

    void SetUp() override {
        QDir().mkpath(ortam.durum());
        QDir().mkpath(birim);
        o.birimler = &birimler;
        o.imajDurumu = [this] { return imaj; };
        o.doluYer = [this](const QString&) { return dolu; };
        o.calisanPid = [this] { return pid; };
        o.durdurulmus = [this](pid_t) { return durdu; };
        o.simdi = [] { return simdi; };
        // The disk counts as connected only when a mounted partition carries this identifier, the
        // one diskTak() hands out.
        ayarlar.diskUUID = uuid;
        ayarlar.imajAdi = QStringLiteral("Ombrel.gocryptfs");
    }

    // Three tables have to agree on the device path: the disk with its partition, the partition's
    // identifier and label, and the mount. Tests that do not call this run with the disk away.
    void diskTak() {
        birimler.diskEkle(QStringLiteral("sdb"), {QStringLiteral("sdb1")});
        birimler.kimlikler.insert(QStringLiteral("/dev/sdb1"), {uuid, QStringLiteral("Yedek Diski")});
        birimler.baglar.push_back(
            {QStringLiteral("/dev/sdb1"), birim, QStringLiteral("ext4"), QStringLiteral("/"), false, 8, 17});
    }

    void yaz(const QString& ad, const QByteArray& icerik) { ortam.dosya("durum/" + ad, icerik); }

    // Drops the summary that comes with the snapshot; tests that need it call the reader directly.
    Anlik oku() { return Anliklar::oku(ayarlar, o).anlik; }
};

} // namespace

TEST_F(AnlikTest, EmptyStateFolderGivesTheIdleDefault) {
    const Anlik a = oku();
    EXPECT_FALSE(a.diskBagli);
    EXPECT_EQ(a.asama, Yedekleme::Asama::bosta);
    EXPECT_FALSE(a.sonuc);
    // With no stage file there is no recorded time, so the moment of reading takes its place. That
    // alone makes the two readings below differ.
    EXPECT_EQ(a.asamaZamani, simdi);
    EXPECT_TRUE(a.gunluk.isEmpty());
    EXPECT_FALSE(a.bekleyen());
    // Two readings at different moments differ, so each is published.
    o.simdi = [] { return simdi + 1; };
    EXPECT_FALSE(oku() == a);
}

TEST_F(AnlikTest, StageFileReadsAgainstTheLiveEngine) {
    // The third field of the file is the outcome when the stage is idle and a process number
    // otherwise. A working stage needs a live engine: "esitleme" at 1700000000 with no process
    // reads as idle, without an outcome, but keeps its time. An unknown word follows the same
    // rule, so it shows as unknown only while an engine lives.
    struct Durum {
        const char* ad;
        QByteArray dosya;
        std::optional<pid_t> pid;
        Yedekleme::Asama asama;
        std::optional<Yedekleme::KosuSonucu> sonuc;
        double zaman;
    } const durumlar[] = {
        {"copying, engine alive", "esitleme\t1700000000\t77\n", 77, Yedekleme::Asama::esitleme, std::nullopt,
         1700000000},
        {"copying left by a dead engine", "esitleme\t1700000000\t77\n", std::nullopt, Yedekleme::Asama::bosta,
         std::nullopt, 1700000000},
        {"idle with its outcome", "bosta\t1700000001\tbitti\n", std::nullopt, Yedekleme::Asama::bosta,
         Yedekleme::KosuSonucu::bitti, 1700000001},
        {"idle while a server run holds the lock", "bosta\t1700000002\tiptal\n", 91, Yedekleme::Asama::bosta,
         Yedekleme::KosuSonucu::iptal, 1700000002},
        {"idle with the stage and the time only", "bosta\t1700000003\n", std::nullopt,
         Yedekleme::Asama::bosta, std::nullopt, 1700000003},
        // Field by field: only the time falls back to the moment of reading.
        {"a time that is no number", "esitleme\tdun\t77\n", 77, Yedekleme::Asama::esitleme, std::nullopt,
         simdi},
        {"the stage word alone", "prova\n", 77, Yedekleme::Asama::prova, std::nullopt, simdi},
        {"a fourth field of a newer version", "esitleme\t1700000004\t77\tyeni\n", 77,
         Yedekleme::Asama::esitleme, std::nullopt, 1700000004},
        {"an unknown stage word", "dans\t1700000000\t77\n", 77, Yedekleme::Asama::bilinmeyen, std::nullopt,
         1700000000},
        {"an unknown stage word left by a dead engine", "dans\t1700000000\t77\n", std::nullopt,
         Yedekleme::Asama::bosta, std::nullopt, 1700000000},
        {"an unknown outcome word", "bosta\t1700000005\tyeni-son\n", std::nullopt, Yedekleme::Asama::bosta,
         std::nullopt, 1700000005},
    };
    for (const Durum& d : durumlar) {
        yaz("asama", d.dosya);
        pid = d.pid;
        const Anlik a = oku();
        EXPECT_EQ(a.asama, d.asama) << d.ad;
        EXPECT_EQ(a.sonuc, d.sonuc) << d.ad;
        EXPECT_EQ(a.asamaZamani, d.zaman) << d.ad;
        // Follows the live process and not the stage, so the idle row with process 91 still reads
        // as running.
        EXPECT_EQ(a.calisiyor, d.pid.has_value()) << d.ad;
        EXPECT_EQ(a.pid, d.pid.value_or(0)) << d.ad;
    }
}

// The copy's folder pass is told by its marker in the work folder, while the copy stage runs.
TEST_F(AnlikTest, TheFolderPassIsToldOnlyDuringTheCopy) {
    pid = 77;
    yaz("asama", "esitleme\t1700000000\t77\n");
    EXPECT_FALSE(oku().klasorGecisi);
    // An empty file: its existence is the whole message.
    yaz("is/klasorler", "");
    // Ties the name written by this test to the one the engine's code uses, so a rename there
    // cannot leave this test checking a dead path.
    ASSERT_EQ(Yedekleme::klasorGecisiIsareti(), Yol::isKlasoru() + "/klasorler");
    EXPECT_TRUE(oku().klasorGecisi);
    yaz("asama", "budama\t1700000000\t77\n");
    // The marker is still in place; only the stage has changed, so a leftover marker does no harm
    // after the copy.
    EXPECT_FALSE(oku().klasorGecisi);
}

TEST_F(AnlikTest, PostponementCountsOnlyWithTheDiskAndNoEngine) {
    // The file needs two fields separated by a tab, with the time in the second. A lone field is
    // no postponement, even when it is a valid time.
    struct Durum {
        const char* ad;
        bool disk;
        std::optional<pid_t> pid;
        QByteArray dosya;
        std::optional<double> erteleme;
    } const durumlar[] = {
        {"waiting", true, std::nullopt, "U 123\t1700000000\n", 1700000000},
        {"disk away", false, std::nullopt, "U 123\t1700000000\n", std::nullopt},
        {"an engine runs", true, 5, "U 123\t1700000000\n", std::nullopt},
        {"a single field", true, std::nullopt, "1700000000\n", std::nullopt},
        {"a time that is no number", true, std::nullopt, "U 123\tdun\n", std::nullopt},
    };
    for (const Durum& d : durumlar) {
        // Assigned over in place, so the pointer handed over in SetUp stays valid while the disk
        // of an earlier row disappears.
        birimler = SahteBirimler();
        if (d.disk) diskTak();
        pid = d.pid;
        yaz("ertelendi", d.dosya);
        const Anlik a = oku();
        EXPECT_EQ(a.erteleme, d.erteleme) << d.ad;
        EXPECT_EQ(a.bekleyen(), d.erteleme.has_value()) << d.ad;
        EXPECT_EQ(a.diskBagli, d.disk) << d.ad;
    }
}

TEST_F(AnlikTest, VolumeNameAndImageFollowTheDisk) {
    diskTak();
    Anlik a = oku();
    EXPECT_TRUE(a.diskBagli);
    EXPECT_EQ(a.diskAdi, QStringLiteral("Yedek Diski"));
    // A connected disk alone does not mean that there is an image on it.
    EXPECT_FALSE(a.imajVar);
    // The image is a folder (a cipher folder or a sparse bundle).
    QDir().mkpath(birim + "/Ombrel.gocryptfs");
    imaj = Disk::Baglanti::okuma;
    a = oku();
    EXPECT_TRUE(a.imajVar);
    EXPECT_EQ(a.imaj, Disk::Baglanti::okuma);
    // Without a label the name is the mount path's last component.
    birimler.kimlikler[QStringLiteral("/dev/sdb1")].etiket.reset();
    // The label is gone, so "medya/Yedek" gives "Yedek".
    EXPECT_EQ(oku().diskAdi, QStringLiteral("Yedek"));
}

TEST_F(AnlikTest, ByteCountsOnlyWhileCopyingIntoTheWritableImage) {
    // AKTAR is replaced by each row's number of bytes to copy.
    const QByteArray ozet = R"({"silinen":[],"silinenKlasor":[],"silinenBayt":0,"yeni":1,"degisen":0,
        "aktarilacakBayt":AKTAR,"oge":1,"enCok":[],"esik":false,"elle":false})";
    // Progress is the space used now less the space used at the start, held between 0 and the
    // total. Half way: 5500 - 5000 = 500 of 1000. At 4000 the difference is negative and becomes
    // 0; at 9000 it is 4000 and is cut to 1000. A total of 0 is raised to 1, so a share of it can
    // still be worked out.
    struct Durum {
        const char* ad;
        QByteArray asama;
        Disk::Baglanti imaj;
        double aktarilacak;
        std::optional<QByteArray> baslangic;
        double dolu;
        double toplam, biten;
    } const durumlar[] = {
        {"half way", "esitleme", Disk::Baglanti::yazma, 1000, "5000\n", 5500, 1000, 500},
        {"nothing to copy counts as one byte", "esitleme", Disk::Baglanti::yazma, 0, "5000\n", 5000, 1, 0},
        {"used below the start", "esitleme", Disk::Baglanti::yazma, 1000, "5000\n", 4000, 1000, 0},
        {"used past the total", "esitleme", Disk::Baglanti::yazma, 1000, "5000\n", 9000, 1000, 1000},
        {"read-only image", "esitleme", Disk::Baglanti::okuma, 1000, "5000\n", 5500, 0, 0},
        {"no start file", "esitleme", Disk::Baglanti::yazma, 1000, std::nullopt, 5500, 0, 0},
        {"start is no number", "esitleme", Disk::Baglanti::yazma, 1000, "bes\n", 5500, 0, 0},
        {"thinning", "budama", Disk::Baglanti::yazma, 1000, "5000\n", 5500, 0, 0},
    };
    // A live engine is needed throughout, or the copy stage would read as idle and the counts
    // would be 0 for the wrong reason.
    pid = 42;
    for (const Durum& d : durumlar) {
        yaz("asama", d.asama + "\t1700000000\t42\n");
        yaz("is/ozet.json", QByteArray(ozet).replace("AKTAR", QByteArray::number(d.aktarilacak)));
        // The row without a start file must not find the one written by the row before.
        QFile::remove(ortam.durum() + "/is/baslangic");
        if (d.baslangic) yaz("is/baslangic", *d.baslangic);
        imaj = d.imaj;
        dolu = d.dolu;
        const AnlikOkumasi r = Anliklar::oku(ayarlar, o);
        // The summary is read in every row, so the zeros expected below come from the image, the
        // start file or the stage.
        ASSERT_TRUE(r.ozet) << d.ad;
        EXPECT_EQ(r.anlik.toplamBayt, d.toplam) << d.ad;
        EXPECT_EQ(r.anlik.bitenBayt, d.biten) << d.ad;
    }
    // Without a summary nothing is counted.
    QFile::remove(ortam.durum() + "/is/ozet.json");
    // Everything else is as in the rows that do count, so the missing summary is the only reason
    // for the 0.
    yaz("is/baslangic", "5000\n");
    imaj = Disk::Baglanti::yazma;
    yaz("asama", "esitleme\t1700000000\t42\n");
    const AnlikOkumasi r = Anliklar::oku(ayarlar, o);
    EXPECT_FALSE(r.ozet);
    EXPECT_EQ(r.anlik.toplamBayt, 0);
}

TEST_F(AnlikTest, LogTailsKeepTheLastFiveHundredNonEmptyLines) {
    QByteArray gunluk;
    // One line more than the limit, so exactly the first has to go. The blank lines and the lone
    // carriage return added at each hundred must not take up places among the 500.
    for (int i = 1; i <= 501; ++i) {
        gunluk += "satır " + QByteArray::number(i) + "\n";
        if (i % 100 == 0) gunluk += "\n\r\n";
    }
    yaz("gunluk.log", gunluk);
    // Covers a carriage return before the line feed, an empty line, and a last line that has no
    // line feed.
    yaz("son-hatalar.txt", "rsync: bir\r\n\nrsync: iki");
    const Anlik a = oku();
    ASSERT_EQ(a.gunluk.size(), 500);
    EXPECT_EQ(a.gunluk.front(), QStringLiteral("satır 2"));
    EXPECT_EQ(a.gunluk.back(), QStringLiteral("satır 501"));
    EXPECT_EQ(a.hatalar, (QStringList{"rsync: bir", "rsync: iki"}));
    // One more line makes a different snapshot.
    ortam.dosya("durum/gunluk.log", gunluk + "satır 502\n");
    // The clock stands still in this test, so the log is all that differs between the two
    // snapshots.
    EXPECT_FALSE(oku() == a);
}

TEST(SonSatirlarTest, ReadsBackwardsAcrossBlocksWithoutTheWholeFile) {
    GeciciOrtam ortam;
    // Lines longer than a read block, multi-byte characters split by block edges, bytes that are no
    // UTF-8, and a last line without its line feed.
    const QByteArray uzun(100 * 1024, 'x');
    struct Durum {
        const char* ad;
        QByteArray icerik;
        int adet;
        QStringList beklenen;
    } const durumlar[] = {
        {"long lines", "a\n" + uzun + "\nb\n", 2, {QString::fromLatin1(uzun), "b"}},
        {"all of a short file", "a\n\nb\nc", 10, {"a", "b", "c"}},
        {"only the last", "a\nb\nc\n", 1, {"c"}},
        {"invalid bytes replaced", "a\n\xff\xfe\n", 5, {"a", QString::fromUtf8("\xff\xfe")}},
        {"empty", "", 5, {}},
        {"none wanted", "a\n", 0, {}},
    };
    for (const Durum& d : durumlar) {
        const QString yol = ortam.dosya("f.txt", d.icerik);
        EXPECT_EQ(Dosya::sonSatirlar(yol, d.adet), d.beklenen) << d.ad;
    }
    // Characters of several bytes that straddle the 64 KiB block edges come out whole.
    QByteArray turkce;
    // Each line takes 47 bytes, an odd length, so block edges fall at changing places within the
    // line. The loop ends at 6537 lines, well under the 10000 asked for below, so all of them must
    // come back.
    while (turkce.size() < 300 * 1024)
        turkce += "ığüşöç İĞÜŞÖÇ çok uzun bir satır\n";
    const QString yol = ortam.dosya("t.txt", turkce);
    const QStringList son = Dosya::sonSatirlar(yol, 10000);
    EXPECT_EQ(son.size(), turkce.count('\n'));
    for (const QString& s : son)
        ASSERT_EQ(s, QStringLiteral("ığüşöç İĞÜŞÖÇ çok uzun bir satır"));
    // A missing file gives no lines and no error.
    EXPECT_TRUE(Dosya::sonSatirlar(ortam.yol("yok.txt"), 5).isEmpty());
}

TEST_F(AnlikTest, VanishedStateFolderGivesTheIdleSnapshot) {
    diskTak();
    yaz("asama", "esitleme\t1700000000\t42\n");
    yaz("gunluk.log", "bir\n");
    yaz("ertelendi", "U 1\t1700000000\n");
    ASSERT_TRUE(QDir(ortam.durum()).removeRecursively());
    const Anlik a = oku();
    // The volume comes from the fake list and not from the folder, so the disk stays connected
    // while everything read from files falls back to its default.
    EXPECT_TRUE(a.diskBagli);
    EXPECT_EQ(a.asama, Yedekleme::Asama::bosta);
    EXPECT_TRUE(a.gunluk.isEmpty());
    EXPECT_FALSE(a.bekleyen());
}

// The pause is the kernel's own state of the engine's process: a real child, stopped and resumed.
TEST_F(AnlikTest, StoppedEngineReadsAsPausedFromTheKernel) {
    SurecIstegi istek;
    istek.program = QStringLiteral("/bin/sleep");
    // Long enough to outlive the test, which ends the child itself.
    istek.argumanlar = {QStringLiteral("600")};
    auto baslat = Surec::baslat(istek);
    ASSERT_TRUE(std::holds_alternative<pid_t>(baslat));
    const pid_t cocuk = std::get<pid_t>(baslat);
    // With the fake answer taken away, the reading has to ask the system about the process.
    o.durdurulmus = nullptr;
    pid = cocuk;
    // The number in the file is not the child's. The engine counts as alive through the callback,
    // and the pause is looked up for that process.
    yaz("asama", "esitleme\t1700000000\t1\n");

    EXPECT_FALSE(oku().duraklatildi);
    ::kill(cocuk, SIGSTOP);
    int durum = 0;
    // A signal is delivered with some delay. Waiting with WUNTRACED returns once the child has
    // really stopped; without it the next reading could come too early.
    ASSERT_EQ(::waitpid(cocuk, &durum, WUNTRACED), cocuk);
    EXPECT_TRUE(oku().duraklatildi);
    ::kill(cocuk, SIGCONT);
    // The same wait for the way back, with WCONTINUED reporting that the child runs again.
    ASSERT_EQ(::waitpid(cocuk, &durum, WCONTINUED), cocuk);
    EXPECT_FALSE(oku().duraklatildi);

    ::kill(cocuk, SIGKILL);
    ::waitpid(cocuk, &durum, 0);
    // The child has been killed and reaped, so the process no longer exists, and that reads as not
    // paused.
    EXPECT_FALSE(Surec::durdurulmus(cocuk));
}
