// The repository operations against real restic over a loopback sshd, in a state folder whose path
// holds blanks (as test builds' folders do): create, list, browse, restore in place with the kept
// item recorded, save a copy, and the failures that must not pass for success.

#include "server/Sunucu.h"

#include "core/Dosya.h"
#include "core/GeriYukle.h"
#include "core/Yol.h"
#include "platform/YolKodu.h"
#include "server/Restic.h"
#include "server/Ssh.h"
#include "server/SunucuDurum.h"
#include "server/SunucuYedek.h"
#include "tests/support/GeciciOrtam.h"
#include "tests/support/LoopBirim.h"
#include "tests/support/Program.h"
#include "tests/support/SunucuDeposu.h"
#include "tests/support/TestGrubu.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThread>
#include <atomic>
#include <cstring>
#include <thread>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

Snapshot snapshot(const QString& id, const QString& host, const QString& zaman = "2024-05-01T14:30:00Z") {
    Snapshot s;
    s.id = id;
    s.time = zaman;
    s.hostname = host;
    s.paths = {"/x"};
    return s;
}

QStringList dosyalar(const QString& klasor) {
    QStringList r;
    QDirIterator it(klasor, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        r << it.next();
    return r;
}

// Writes and reads files by their bytes: Qt's own calls cannot name bytes that are not UTF-8.
bool hamYaz(const QString& yol, const QByteArray& veri) {
    const int fd = ::open(YolKodu::bayt(yol).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const bool tamam = ::write(fd, veri.constData(), size_t(veri.size())) == veri.size();
    ::close(fd);
    return tamam;
}
QByteArray hamOku(const QString& yol) {
    const int fd = ::open(YolKodu::bayt(yol).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "(missing)";
    QByteArray r(4096, '\0');
    const ssize_t n = ::read(fd, r.data(), size_t(r.size()));
    ::close(fd);
    return r.left(n < 0 ? 0 : n);
}

} // namespace

TEST(SunucuSahiplenTest, AnotherComputersHostIsReportedNeverTakenOver) {
    GeciciOrtam o;
    Ayarlar a;
    a.sunucu.adres = "u@h";
    a.sunucu.host = "dizustu";
    const QString eski = a.sunucu.host;

    // Only another computer's snapshots: the host stays, the newest other host is named.
    Sunucu::Sahiplenme s =
        Sunucu::sahiplen(a, {snapshot("1", "masaustu"), snapshot("2", ""), snapshot("3", "sunucu-pc")});
    EXPECT_EQ(a.sunucu.host, eski);
    EXPECT_EQ(s.host, "dizustu");
    EXPECT_EQ(s.baskaHost, "sunucu-pc");
    ASSERT_TRUE(s.uyari());
    EXPECT_TRUE(s.uyari()->contains("“sunucu-pc”"));
    EXPECT_TRUE(SunucuDurum::oku().ilkKosuHizli);
    EXPECT_TRUE(Dosya::oku(Yol::gunluk())
                    ->contains("Server: connected to existing repository sftp:u@h:ombrel, host dizustu"));

    // This computer's snapshots are there too (an older one): nothing to report.
    s = Sunucu::sahiplen(a, {snapshot("1", "dizustu"), snapshot("2", "masaustu")});
    EXPECT_FALSE(s.baskaHost);
    EXPECT_FALSE(s.uyari());

    // An empty repository: the host setting and the fast first run as for any other.
    SunucuDurum d;
    d.yaz();
    s = Sunucu::sahiplen(a, {});
    EXPECT_FALSE(s.baskaHost);
    EXPECT_EQ(a.sunucu.host, eski);
    EXPECT_TRUE(SunucuDurum::oku().ilkKosuHizli);
}

TEST(SunucuSiraTest, SnapshotsSortByInstantAndEqualInstantsKeepTheirOrder) {
    QList<Snapshot> liste{
        snapshot("ogle-utc", "h", "2024-05-01T11:00:00Z"),
        snapshot("ogle-berlin", "h", "2024-05-01T12:00:00.5+02:00"), // 10:00:00.5 UTC
        snapshot("ayni-1", "h", "2024-05-01T09:00:00+00:00"),
        snapshot("ayni-2", "h", "2024-05-01T09:00:00.000000000Z"),
        snapshot("bozuk", "h", "dün"),
    };
    Sunucu::sirala(liste);
    QStringList idler;
    for (const Snapshot& s : liste)
        idler << s.id;
    EXPECT_EQ(idler, (QStringList{"bozuk", "ayni-1", "ayni-2", "ogle-berlin", "ogle-utc"}));
}

TEST(SunucuDesenTest, GlobCharactersAreEscaped) {
    EXPECT_EQ(Sunucu::desenKacisi("/a/b c.txt"), "/a/b c.txt");
    EXPECT_EQ(Sunucu::desenKacisi("/a/[1]*?.txt"), "/a/\\[1\\]\\*\\?.txt");
    EXPECT_EQ(Sunucu::desenKacisi("/a\\b"), "/a\\\\b");
}

TEST(SunucuUlasilamazTest, AnUnreachableServerGivesAClearMessage) {
    if (!QFileInfo(SunucuDeposu::restic).isExecutable())
        GTEST_SKIP() << "restic is not installed (Debian package restic)";
    GeciciOrtam o;
    o.ayarla("OMBREL_RESTIC", SunucuDeposu::restic);
    o.ayarla("OMBREL_PAROLA_PROGRAMI", ombrelYolu());
    o.ayarla("OMBREL_TEST_DEPO_PAROLA", QStringLiteral("parola"));
    SunucuAyari a;
    a.adres = "root@127.0.0.1";
    a.port = 1; // nothing listens there
    const Sunucu::Denetim d = Sunucu::denetle(a);
    EXPECT_NE(d.kod, 0);
    EXPECT_EQ(d.ileti, "The server could not be reached. Ombrel tries again later.");
    EXPECT_FALSE(Sunucu::snapshotlar(a));
    EXPECT_FALSE(Sunucu::icerik(a, "abc", "/"));
    EXPECT_EQ(Sunucu::olustur(a), "The server could not be reached. Ombrel tries again later.");
    EXPECT_TRUE(Dosya::oku(Yol::gunluk())
                    ->contains("ERROR: Server: creating repository at sftp:root@127.0.0.1:ombrel failed: "));

    a.adres.clear(); // not set up: restic is not run at all
    EXPECT_EQ(Sunucu::denetle(a).kod, 1);
    EXPECT_TRUE(Sunucu::denetle(a).ileti->contains("No server is set up"));
}

class SunucuTest : public ::testing::Test {
protected:
    void SetUp() override {
        SUNUCU_DEPOSU_YOKSA_ATLA(depo);
        o.ayarla("OMBREL_PAROLA_PROGRAMI", ombrelYolu());
        o.ayarla("OMBREL_TEST_DEPO_PAROLA", QStringLiteral("doğru at pil zımba"));
        depo.doldur(ayarlar.sunucu);
        ayarlar.kaynaklar = {kaynak};
        ASSERT_NO_FATAL_FAILURE(depo.guvenKur(ayarlar.sunucu));
        // Blanks in the state folder reach the known-hosts path and our key's path.
        ASSERT_TRUE(Ssh::bilinenler().contains(' '));
        ASSERT_EQ(Ssh::dene(ayarlar.sunucu), std::nullopt); // ssh's own reading of the same path
    }

    void yedekle() {
        const Sonuc s =
            Restic::calistir(ayarlar.sunucu, {"backup", "--host", "dizustu", "--tag", "tam", "--", kaynak});
        ASSERT_EQ(s.kod, 0) << s.cikti.toStdString();
    }

    // 64 MiB of unlike 4 KiB blocks: restic stores them all, so an upload or a restore of them takes
    // long enough to be cut off midway.
    static QByteArray buyukVeri() {
        QByteArray veri(64 * 1024 * 1024, Qt::Uninitialized);
        for (qsizetype i = 0; i < veri.size(); i += 4096)
            std::memcpy(veri.data() + i, &i, sizeof i);
        return veri;
    }

    // Restores `yol` of snapshot `id` into `hedef` and cuts the server's sessions once restic has
    // made the file (it is still reading then); gives what the restore gave.
    std::variant<QString, GeriYukle::Sorun> kesilenIndirme(const QString& id, const QString& yol,
                                                           const QString& hedef) {
        std::optional<std::variant<QString, GeriYukle::Sorun>> sonuc;
        std::atomic<bool> bitti = false;
        std::thread is([&] {
            sonuc = Sunucu::indir(ayarlar.sunucu, id, yol, hedef);
            bitti = true;
        });
        while (!bitti && !QFileInfo::exists(hedef + yol))
            QThread::msleep(5);
        EXPECT_GE(depo.sshd().oturumlariKes(), 1);
        is.join();
        return *sonuc;
    }

    GeciciOrtam o;
    SunucuDeposu depo{o, SunucuDeposu::Tasima::ssh};
    Ayarlar ayarlar;
    QString kaynak = o.kok() + "/ev/Belgeler";
};
OMBREL_TEST_GRUBU(SunucuTest, "slow");

TEST_F(SunucuTest, CreateListBrowseAndRestoreInPlaceKeepingTheReplacedItem) {
    ASSERT_EQ(Sunucu::olustur(ayarlar.sunucu), std::nullopt);
    EXPECT_TRUE(Dosya::oku(Yol::gunluk())->contains("Server: new repository at " + ayarlar.sunucu.depo()));
    EXPECT_EQ(Sunucu::denetle(ayarlar.sunucu).kod, 0);
    const auto bos = Sunucu::snapshotlar(ayarlar.sunucu);
    ASSERT_TRUE(bos);
    EXPECT_TRUE(bos->isEmpty());

    // A second creation names restic's fatal line in the log and points to connecting instead.
    EXPECT_EQ(Sunucu::olustur(ayarlar.sunucu),
              "There is already a repository at this address. Use “Connect to Existing” instead.");
    EXPECT_TRUE(
        Dosya::oku(Yol::gunluk())
            ->contains(QRegularExpression("ERROR: Server: creating repository at .* failed: .*Fatal")));

    o.dosya("ev/Belgeler/mektup.txt", "ilk sürüm\n");
    o.dosya("ev/Belgeler/A", "a\n");
    o.dosya("ev/Belgeler/a10", "10\n");
    o.dosya("ev/Belgeler/a9", "9\n");
    o.dosya("ev/Belgeler/b/a[1].txt", "köşeli\n");
    o.dosya("ev/Belgeler/b/a1.txt", "düz\n");
    yedekle();
    o.dosya("ev/Belgeler/mektup.txt", "ikinci sürüm\n");
    o.dosya("ev/Belgeler/b/a[1].txt", "değişti\n");
    yedekle();

    const auto liste = Sunucu::snapshotlar(ayarlar.sunucu);
    ASSERT_TRUE(liste);
    ASSERT_EQ(liste->size(), 2);
    EXPECT_LE(*liste->at(0).tarih(), *liste->at(1).tarih());
    EXPECT_EQ(Sunucu::snapshotlar(ayarlar.sunucu, QStringLiteral("yok"))->size(), 0);
    const Snapshot ilk = liste->first();

    // Folders first; names without regard to case, numbers by value; a trailing "/" is the same folder.
    for (const QString& klasor : {kaynak, kaynak + "/"}) {
        const auto ogeler = Sunucu::icerik(ayarlar.sunucu, ilk.id, klasor);
        ASSERT_TRUE(ogeler);
        QStringList adlar;
        for (const SunucuOge& og : *ogeler)
            adlar << og.name;
        EXPECT_EQ(adlar, (QStringList{"b", "A", "a9", "a10", "mektup.txt"}));
    }
    const auto kok = Sunucu::icerik(ayarlar.sunucu, ilk.id, "/");
    ASSERT_TRUE(kok);
    ASSERT_EQ(kok->size(), 1);
    EXPECT_EQ(kok->first().path, "/" + kaynak.section('/', 1, 1));

    // In place from the older snapshot: the current file is kept beside it and recorded.
    auto r = Sunucu::yerineKoy(ayarlar, ilk, "Belgeler/mektup.txt");
    ASSERT_TRUE(std::holds_alternative<GeriYukleme>(r))
        << std::get<GeriYukle::Sorun>(r).mesaj().toStdString();
    const GeriYukleme g = std::get<GeriYukleme>(r);
    EXPECT_EQ(Dosya::oku(kaynak + "/mektup.txt"), QString::fromUtf8("ilk sürüm\n"));
    ASSERT_TRUE(g.damgali);
    EXPECT_EQ(Dosya::oku(*g.damgali), QString::fromUtf8("ikinci sürüm\n"));
    EXPECT_EQ(g.kopya, "sunucu " + ilk.kisa());
    EXPECT_EQ(g.hedef, kaynak + "/mektup.txt");
    const QList<GeriYukleme> kayitlar = GeriYukle::kayitlar();
    ASSERT_EQ(kayitlar.size(), 1);
    EXPECT_EQ(kayitlar.first(), g);

    // Exactly the chosen item, not what its name matches as a pattern.
    r = Sunucu::yerineKoy(ayarlar, ilk, "Belgeler/b/a[1].txt");
    ASSERT_TRUE(std::holds_alternative<GeriYukleme>(r))
        << std::get<GeriYukle::Sorun>(r).mesaj().toStdString();
    EXPECT_EQ(Dosya::oku(kaynak + "/b/a[1].txt"), QString::fromUtf8("köşeli\n"));
    EXPECT_EQ(Dosya::oku(kaynak + "/b/a1.txt"), QString::fromUtf8("düz\n"));
    EXPECT_EQ(GeriYukle::kayitlar().size(), 2);

    // The staging folders are gone after each restore.
    EXPECT_TRUE(dosyalar(Yol::durum() + "/is/sunucu-geri").isEmpty());

    // A copy into a folder that holds the name already gets the snapshot's date, then a counter.
    const QString klasor = o.kok() + "/secilen";
    o.dosya("secilen/mektup.txt", "orada\n");
    const QString etiket = ilk.tarih()->toLocalTime().toString("yyyy-MM-dd HH.mm");
    auto f = Sunucu::farkliKaydet(ayarlar, ilk, "Belgeler/mektup.txt", klasor);
    ASSERT_TRUE(std::holds_alternative<QString>(f));
    EXPECT_EQ(std::get<QString>(f), klasor + "/mektup (" + etiket + ").txt");
    f = Sunucu::farkliKaydet(ayarlar, ilk, "Belgeler/mektup.txt", klasor);
    ASSERT_TRUE(std::holds_alternative<QString>(f));
    EXPECT_EQ(std::get<QString>(f), klasor + "/mektup (" + etiket + " 2).txt");
    EXPECT_EQ(Dosya::oku(klasor + "/mektup.txt"), "orada\n");
    EXPECT_EQ(Dosya::oku(std::get<QString>(f)), QString::fromUtf8("ilk sürüm\n"));
}

TEST_F(SunucuTest, AnItemMissingFromTheSnapshotFailsAndALeftoverNeverPassesForIt) {
    ASSERT_EQ(Sunucu::olustur(ayarlar.sunucu), std::nullopt);
    o.dosya("ev/Belgeler/var.txt", "var\n");
    yedekle();
    const Snapshot sn = Sunucu::snapshotlar(ayarlar.sunucu)->first();
    o.dosya("ev/Belgeler/sonra.txt", "sonradan\n");

    // A leftover of a cut-off restore that holds exactly the path asked for.
    const QString hedef = o.kok() + "/kalinti";
    o.dosya("kalinti" + kaynak + "/sonra.txt", "eski kalıntı\n");
    auto i = Sunucu::indir(ayarlar.sunucu, sn.id, kaynak + "/sonra.txt", hedef);
    ASSERT_TRUE(std::holds_alternative<GeriYukle::Sorun>(i));
    EXPECT_EQ(std::get<GeriYukle::Sorun>(i).hata, GeriYukle::Hata::kopyalama);

    auto r = Sunucu::yerineKoy(ayarlar, sn, "Belgeler/sonra.txt");
    ASSERT_TRUE(std::holds_alternative<GeriYukle::Sorun>(r));
    EXPECT_EQ(std::get<GeriYukle::Sorun>(r).hata, GeriYukle::Hata::kopyalama);
    EXPECT_EQ(Dosya::oku(kaynak + "/sonra.txt"), "sonradan\n");
    EXPECT_TRUE(GeriYukle::kayitlar().isEmpty());

    // An item outside the settings' sources has no place here.
    r = Sunucu::yerineKoy(ayarlar, sn, "Baska/var.txt");
    ASSERT_TRUE(std::holds_alternative<GeriYukle::Sorun>(r));
    EXPECT_EQ(std::get<GeriYukle::Sorun>(r).hata, GeriYukle::Hata::yol);
    EXPECT_TRUE(dosyalar(Yol::durum() + "/is/sunucu-geri").isEmpty());
}

// Names that are not UTF-8 reach the listing with each such byte as U+FFFD; the restore finds the
// real bytes, in place and as a copy, for a file and for a file inside such a folder, and leaves no
// staging folder behind.
TEST_F(SunucuTest, ItemsWhoseNamesAreNotUtf8AreRestoredByTheirRealBytes) {
    ASSERT_EQ(Sunucu::olustur(ayarlar.sunucu), std::nullopt);
    const QString ad = YolKodu::metin(QByteArray("k\xf6t\xfc.txt")); // Latin-1 "kötü.txt"
    const QString klasorAdi = YolKodu::metin(QByteArray("eski\xe7"));
    QDir().mkpath(kaynak);
    ASSERT_TRUE(hamYaz(kaynak + "/" + ad, "ilk\n"));
    ASSERT_EQ(::mkdir(YolKodu::bayt(kaynak + "/" + klasorAdi).constData(), 0755), 0);
    ASSERT_TRUE(hamYaz(kaynak + "/" + klasorAdi + "/" + ad, "derin ilk\n"));
    o.dosya("ev/Belgeler/kot.txt", "ascii\n");
    yedekle();
    ASSERT_TRUE(hamYaz(kaynak + "/" + ad, "sonra\n"));
    ASSERT_TRUE(hamYaz(kaynak + "/" + klasorAdi + "/" + ad, "derin sonra\n"));
    const Snapshot sn = Sunucu::snapshotlar(ayarlar.sunucu)->first();

    const auto ogeler = Sunucu::icerik(ayarlar.sunucu, sn.id, kaynak);
    ASSERT_TRUE(ogeler);
    QString listelenen, listelenenKlasor;
    for (const SunucuOge& og : *ogeler) {
        if (og.name.startsWith("k") && og.name.contains(QChar::ReplacementCharacter)) listelenen = og.name;
        if (og.name.startsWith("eski")) listelenenKlasor = og.name;
    }
    ASSERT_EQ(listelenen, QString("k\uFFFDt\uFFFD.txt"));
    ASSERT_EQ(listelenenKlasor, QString("eski\uFFFD"));

    auto r = Sunucu::yerineKoy(ayarlar, sn, "Belgeler/" + listelenen);
    ASSERT_TRUE(std::holds_alternative<GeriYukleme>(r))
        << std::get<GeriYukle::Sorun>(r).mesaj().toStdString();
    EXPECT_EQ(std::get<GeriYukleme>(r).hedef, kaynak + "/" + ad);
    EXPECT_EQ(hamOku(kaynak + "/" + ad), "ilk\n");
    ASSERT_TRUE(std::get<GeriYukleme>(r).damgali);
    EXPECT_EQ(hamOku(*std::get<GeriYukleme>(r).damgali), "sonra\n");
    EXPECT_EQ(hamOku(kaynak + "/kot.txt"), "ascii\n");

    r = Sunucu::yerineKoy(ayarlar, sn, "Belgeler/" + listelenenKlasor + "/" + listelenen);
    ASSERT_TRUE(std::holds_alternative<GeriYukleme>(r))
        << std::get<GeriYukle::Sorun>(r).mesaj().toStdString();
    EXPECT_EQ(hamOku(kaynak + "/" + klasorAdi + "/" + ad), "derin ilk\n");

    const QString secilen = o.yol("secilen");
    QDir().mkpath(secilen);
    const auto f = Sunucu::farkliKaydet(ayarlar, sn, "Belgeler/" + listelenen, secilen);
    ASSERT_TRUE(std::holds_alternative<QString>(f)) << std::get<GeriYukle::Sorun>(f).mesaj().toStdString();
    EXPECT_EQ(std::get<QString>(f), secilen + "/" + ad);
    EXPECT_EQ(hamOku(secilen + "/" + ad), "ilk\n");

    // A restored folder with such names inside is removed whole with its staging folder.
    const auto k = Sunucu::farkliKaydet(ayarlar, sn, "Belgeler/" + listelenenKlasor, secilen);
    ASSERT_TRUE(std::holds_alternative<QString>(k)) << std::get<GeriYukle::Sorun>(k).mesaj().toStdString();
    EXPECT_EQ(hamOku(secilen + "/" + klasorAdi + "/" + ad), "derin ilk\n");
    EXPECT_FALSE(QFileInfo::exists(Yol::durum() + "/is/sunucu-geri"));
}

// Listings that cannot read the repository say why.
TEST_F(SunucuTest, FailedListingsGiveTheirReason) {
    ASSERT_EQ(Sunucu::olustur(ayarlar.sunucu), std::nullopt);
    o.ayarla("OMBREL_TEST_DEPO_PAROLA", QStringLiteral("yanlış"));
    QString neden;
    EXPECT_FALSE(Sunucu::snapshotlar(ayarlar.sunucu, std::nullopt, &neden));
    EXPECT_EQ(neden, "The repository password is wrong.");
    neden.clear();
    EXPECT_FALSE(Sunucu::icerik(ayarlar.sunucu, "abcdef", "/", &neden));
    EXPECT_EQ(neden, "The repository password is wrong.");

    o.ayarla("OMBREL_TEST_DEPO_PAROLA", QStringLiteral("doğru at pil zımba"));
    neden.clear();
    EXPECT_FALSE(Sunucu::icerik(ayarlar.sunucu, "abcdef", "/", &neden));
    EXPECT_EQ(neden, "This backup is no longer on the server.");
}

// A server that goes away in the middle of a restore: the run ends at the first sign of it, not after
// restic's minutes of retries over a transport that never connects again, and says why.
TEST_F(SunucuTest, ALostConnectionEndsTheRestoreAtOnceWithItsReason) {
    ASSERT_EQ(Sunucu::olustur(ayarlar.sunucu), std::nullopt);
    o.dosya("ev/Belgeler/buyuk.bin", buyukVeri());
    yedekle();
    const Snapshot sn = Sunucu::snapshotlar(ayarlar.sunucu)->first();
    const auto sonuc = kesilenIndirme(sn.id, kaynak + "/buyuk.bin", o.yol("geri"));
    ASSERT_TRUE(std::holds_alternative<GeriYukle::Sorun>(sonuc));
    EXPECT_EQ(std::get<GeriYukle::Sorun>(sonuc).metin, "The connection to the server was lost.");
}

// restic names the snapshot's folders on its standard output before it restores: a folder named like
// a fault of the server never gives that fault's sentence when the connection is lost.
TEST_F(SunucuTest, ARestoreCutOffNeverTakesItsReasonFromAFoldersName) {
    ASSERT_EQ(Sunucu::olustur(ayarlar.sunucu), std::nullopt);
    const QByteArray veri = buyukVeri();
    for (const char* ad : {"Host key verification failed", "no space left", "Permission denied"}) {
        SCOPED_TRACE(ad);
        const QString klasor = o.kok() + "/ev/" + ad;
        o.dosya(QStringLiteral("ev/") + ad + "/buyuk.bin", veri);
        const Sonuc y = Restic::calistir(ayarlar.sunucu, {"backup", "--host", "dizustu", "--", klasor});
        ASSERT_EQ(y.kod, 0) << y.cikti.toStdString();
        const Snapshot sn = Sunucu::snapshotlar(ayarlar.sunucu)->last();
        ASSERT_EQ(sn.paths, QStringList{klasor});
        const auto sonuc = kesilenIndirme(sn.id, klasor + "/buyuk.bin", o.yol(QStringLiteral("geri-") + ad));
        ASSERT_TRUE(std::holds_alternative<GeriYukle::Sorun>(sonuc));
        EXPECT_EQ(std::get<GeriYukle::Sorun>(sonuc).metin, "The connection to the server was lost.");
        QDir(o.kok() + "/ev/" + ad).removeRecursively();
    }
}

// A second computer under the same host name, backing up the same folder, over the real ssh: the
// snapshots the first one wrote before snapshots carried a computer's tag look like its own, and its
// thinning leaves them whole.
TEST_F(SunucuTest, ASecondComputerOfTheSameNameNeverThinsSnapshotsFromBeforeTheTag) {
    ASSERT_EQ(Sunucu::olustur(ayarlar.sunucu), std::nullopt);
    o.dosya("ev/Belgeler/mektup.txt", "ilk\n");
    for (int i = 0; i < 3; ++i) {
        const Sonuc s = Restic::calistir(ayarlar.sunucu, {"backup", "--host", "dizustu", "--tag", "tam",
                                                          "--tag", "yazan:ombrel", "--", kaynak});
        ASSERT_EQ(s.kod, 0) << s.cikti.toStdString();
    }
    ayarlar.sunucu.host = "dizustu";
    ayarlar.sunucu.gunluk = 1, ayarlar.sunucu.haftalik = 0, ayarlar.sunucu.aylik = 0,
    ayarlar.sunucu.yillik = 0;
    ASSERT_FALSE(ayarlar.kaydet());
    SunucuYedek::Gerekler g;
    QStringList bildirimler;
    g.bildir = [&](const QString& m) { bildirimler << m; };
    g.kosullar.heartbeat = [](const SunucuAyari&, bool) {};
    for (int kosu = 1; kosu <= 2; ++kosu) {
        ASSERT_EQ(SunucuYedek::calistir(true, g), 0)
            << Dosya::oku(Yol::gunluk()).value_or(QString()).toStdString();
        const SunucuDurum d = SunucuDurum::oku();
        EXPECT_EQ(d.baslik, "Server backup done") << d.aciklama.toStdString();
        EXPECT_EQ(d.aciklama.contains("Older snapshots on the server without this computer's tag are kept"),
                  kosu == 1)
            << d.aciklama.toStdString();
    }
    const auto liste = Sunucu::snapshotlar(ayarlar.sunucu);
    ASSERT_TRUE(liste);
    int etiketsiz = 0, bizim = 0;
    for (const Snapshot& sn : *liste)
        ++(sn.tags.value_or(QStringList()).contains(SunucuYedek::makineEtiketi()) ? bizim : etiketsiz);
    EXPECT_EQ(etiketsiz, 3);
    EXPECT_EQ(bizim, 1); // the day's newest of its two
    EXPECT_TRUE(bildirimler.isEmpty()) << bildirimler.join('\n').toStdString();
}

// restic's reports of the files it could not read name them. Names that read like restic's or ssh's
// words about the server never give their sentence: the backup that ends well says only that some
// files could not be read, and one whose connection is lost while it uploads says that.
TEST_F(SunucuTest, UnreadableFilesNamedLikeServerFaultsNeverPassForThem) {
    ASSERT_EQ(Sunucu::olustur(ayarlar.sunucu), std::nullopt);
    // restic as root reads past file modes: it runs without that right here, as a user's restic does.
    const QString program = SunucuDeposu::kullaniciRestici(o);
    // Restic is still uploading them when the connection goes.
    const QByteArray veri = buyukVeri();

    struct Durum {
        const char* ad;
        bool kes; // the server ends the connection while restic uploads
        const char *baslik, *metin;
    } const durumlar[] = {
        {"Host key verification failed.txt", false, "Server backup done", "Some files could not be read"},
        {"Host key verification failed.txt", true, "Server backup not done",
         "The connection to the server was lost."},
        {"Permission denied.txt", false, "Server backup done", "Some files could not be read"},
        {"Permission denied.txt", true, "Server backup not done", "The connection to the server was lost."},
        {"no space left.txt", false, "Server backup done", "Some files could not be read"},
        {"no space left.txt", true, "Server backup not done", "The connection to the server was lost."},
        // restic 0.14 tells these three faults by its words alone: a file's name is none of them.
        {"repository is already locked.txt", true, "Server backup not done",
         "The connection to the server was lost."},
        {"wrong password or no key found.txt", true, "Server backup not done",
         "The connection to the server was lost."},
        {"Is there a repository at the following location?.txt", true, "Server backup not done",
         "The connection to the server was lost."},
    };
    ayarlar.sunucu.host = "dizustu";
    ASSERT_FALSE(ayarlar.kaydet());
    for (const Durum& d : durumlar) {
        SCOPED_TRACE(std::string(d.ad) + (d.kes ? " (cut)" : ""));
        QDir(kaynak).removeRecursively();
        // The unreadable file sorts before the large one: restic has reported it before it uploads.
        const QString okunamaz = kaynak + "/" + d.ad;
        o.dosya(QStringLiteral("ev/Belgeler/") + d.ad, "gizli\n");
        ASSERT_EQ(::chmod(QFile::encodeName(okunamaz).constData(), 0), 0);
        if (d.kes)
            o.dosya("ev/Belgeler/zz.bin", veri);
        else
            o.dosya("ev/Belgeler/zz.txt", "okunur\n");

        bool kesildi = false;
        QString yedekCiktisi;
        SunucuYedek::Gerekler g;
        g.bildir = [](const QString&) {};
        g.kosullar.heartbeat = [](const SunucuAyari&, bool) {};
        // An upload limit that keeps the 64 MiB on their way for minutes: the connection is cut while
        // restic uploads, however late its progress line is read.
        if (d.kes) g.kosullar.sinir = [](const SunucuAyari&, const QDateTime&) { return qint64(256); };
        g.restic = [&](const SunucuAyari& a, const QStringList& arg, const Restic::SatirIslemi& satir,
                       const Restic::DurTesti& dur) {
            Restic::SatirIslemi okuyucu = satir;
            if (d.kes && arg.value(0) == "backup")
                okuyucu = [&](const QString& l) {
                    const QJsonObject j = QJsonDocument::fromJson(l.toUtf8()).object();
                    const double yapilan = j.value("bytes_done").toDouble(),
                                 toplam = j.value("total_bytes").toDouble();
                    if (!kesildi && j.value("message_type") == "status" && yapilan > 0 && yapilan < toplam)
                        kesildi = depo.sshd().oturumlariKes() > 0;
                    satir(l);
                };
            Sonuc s = Restic::yurut(program, Restic::secenekler(a) + arg, okuyucu, dur);
            s.kod = Restic::kodDuzelt(s.kod, s.cikti, Restic::surumu(SunucuDeposu::restic));
            if (arg.value(0) == "backup") yedekCiktisi = s.cikti;
            return s;
        };
        SunucuYedek::calistir(true, g);
        const SunucuDurum durum = SunucuDurum::oku();
        EXPECT_EQ(kesildi, d.kes);
        EXPECT_EQ(durum.baslik, d.baslik) << durum.aciklama.toStdString();
        EXPECT_TRUE(durum.aciklama.contains(d.metin))
            << durum.aciklama.toStdString() << "\nrestic: " << yedekCiktisi.toStdString();
        ASSERT_EQ(::chmod(QFile::encodeName(okunamaz).constData(), 0600), 0);
    }
}

// A server whose disk fills during a backup refuses restic's uploads, which restic retries for
// minutes while it reads on, its progress nearing the end: the run ends at the first refusal (by
// the runner's interrupt, not restic's own giving up) and says that the server is full.
TEST_F(SunucuTest, AFullServerEndsTheBackupAtItsFirstRefusedUpload) {
    if (auto neden = LoopBirim::olmazsa()) GTEST_SKIP() << neden->toStdString();
    LoopBirim birim; // 32 MiB
    ASSERT_TRUE(birim.hazir()) << birim.hata().toStdString();
    ayarlar.sunucu.depoYolu = birim.baglamaNoktasi() + "/ombrel";
    ASSERT_EQ(Sunucu::olustur(ayarlar.sunucu), std::nullopt);
    ASSERT_TRUE(QDir().mkpath(kaynak));
    {
        // Data that does not compress, more than the volume holds.
        QFile f(kaynak + "/buyuk");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray blok(1 << 20, Qt::Uninitialized);
        for (int i = 0; i < 48; ++i) {
            QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(blok.data()), blok.size() / 4);
            ASSERT_EQ(f.write(blok), blok.size());
        }
    }
    const Sonuc s = Restic::calistir(ayarlar.sunucu, {"backup", "--host", "dizustu", "--", kaynak});
    EXPECT_EQ(s.kod, 130) << s.cikti.toStdString();
    EXPECT_TRUE(s.cikti.contains("returned error, retrying after")) << s.cikti.toStdString();
    EXPECT_EQ(Sunucu::anlam(ayarlar.sunucu, s), "The server is full.") << s.cikti.toStdString();
}
