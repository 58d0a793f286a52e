// One server backup run: the argument builders, then whole runs with real restic against a
// repository in a temporary folder (reached through a local sftp-server): two stages with their
// tags and host, retention, the weekly check, a stop by SIGTERM, an unreachable server.

#include "server/SunucuYedek.h"

#include "core/Dosya.h"
#include "core/Durdurma.h"
#include "core/Json.h"
#include "core/Kilit.h"
#include "core/Komut.h"
#include "core/Yol.h"
#include "server/Snapshot.h"
#include "server/Sunucu.h"
#include "tests/support/GeciciOrtam.h"
#include "tests/support/SunucuDeposu.h"
#include "tests/support/OzelVeriYolu.h"
#include "tests/support/DosyaUret.h"
#include "tests/support/TestGrubu.h"

#include <QDBusConnection>
#include <QLoggingCategory>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QDBusVirtualObject>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QThread>
#include <csignal>
#include <map>
#include <mutex>
#include <poll.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

QString gunluk() {
    return Dosya::oku(Yol::gunluk()).value_or(QString());
}

} // namespace

TEST(SunucuYedekTest, ExclusionFileText) {
    EXPECT_EQ(SunucuYedek::haricMetni({}), "\n");
    EXPECT_EQ(SunucuYedek::haricMetni({"build/", "*.tmp", "a//"}), "build\n*.tmp\na/\n");
}

TEST(SunucuYedekTest, CommonBackupArguments) {
    GeciciOrtam o;
    SunucuAyari a;
    a.host = "deneme";
    const QStringList temel{"--host",
                            "deneme",
                            "--tag",
                            "yazan:ombrel",
                            "--tag",
                            SunucuYedek::makineEtiketi(),
                            "--exclude-file",
                            o.durum() + "/is/sunucu-haric.txt",
                            "--one-file-system",
                            "--json"};
    EXPECT_EQ(SunucuYedek::ortakArgumanlar(a, 0, false), temel);
    EXPECT_EQ(SunucuYedek::ortakArgumanlar(a, 4096, true),
              temel + (QStringList{"--limit-upload", "4096", "--ignore-inode", "--ignore-ctime"}));
}

// This computer's tag: the same on every call, 16 hexadecimal digits that are not the machine id
// itself; the test setting stands for the digits.
TEST(SunucuYedekTest, TheComputersTagIsStableAndHidesTheMachineId) {
    GeciciOrtam o;
    const QString etiket = SunucuYedek::makineEtiketi();
    EXPECT_TRUE(QRegularExpression("^makine:[0-9a-f]{16}$").match(etiket).hasMatch()) << etiket.toStdString();
    EXPECT_EQ(SunucuYedek::makineEtiketi(), etiket);
    QFile id("/etc/machine-id");
    if (id.open(QIODevice::ReadOnly)) {
        EXPECT_FALSE(QString::fromLatin1(id.readAll()).contains(etiket.mid(7)));
    }
    o.ayarla("OMBREL_TEST_MAKINE", QStringLiteral("dizustu"));
    EXPECT_EQ(SunucuYedek::makineEtiketi(), "makine:dizustu");
}

TEST(SunucuYedekTest, KeepArgumentsOnlyForCountsAboveZero) {
    SunucuAyari a;
    a.gunluk = 14, a.haftalik = 8, a.aylik = 12, a.yillik = 0;
    EXPECT_EQ(SunucuYedek::tutmaArgumanlari(a),
              (QStringList{"--keep-daily", "14", "--keep-weekly", "8", "--keep-monthly", "12"}));
    a.gunluk = a.haftalik = a.aylik = 0, a.yillik = 3;
    EXPECT_EQ(SunucuYedek::tutmaArgumanlari(a), (QStringList{"--keep-yearly", "3"}));
    a.yillik = 0;
    EXPECT_TRUE(SunucuYedek::tutmaArgumanlari(a).isEmpty());
}

TEST(SunucuYedekTest, WeeklyCheckSubsetFollowsTheIsoWeek) {
    struct Durum {
        QDate gun;
        int hafta, altKume;
    } durumlar[] = {
        {QDate(2026, 1, 1), 1, 2},  {QDate(2026, 1, 8), 2, 3},    {QDate(2026, 1, 15), 3, 4},
        {QDate(2026, 1, 22), 4, 1}, {QDate(2025, 12, 24), 52, 1}, {QDate(2026, 12, 31), 53, 2},
    };
    for (const Durum& d : durumlar) {
        ASSERT_EQ(d.gun.weekNumber(), d.hafta) << d.gun.toString().toStdString();
        EXPECT_EQ(SunucuYedek::checkAltKumesi(d.gun), d.altKume) << d.gun.toString().toStdString();
    }
}

namespace {

// The recorded restic calls whose first argument is `komut`, in order.
QList<QStringList> komutlari(const QList<QStringList>& cagrilar, const QString& komut) {
    QList<QStringList> l;
    for (const QStringList& c : cagrilar)
        if (c.value(0) == komut) l << c;
    return l;
}

// Whole runs against a real repository. restic gets its password from a script that answers only
// for the expected repository; every restic call of the run is recorded.
class SunucuYedekDepoTest : public ::testing::Test {
protected:
    void SetUp() override {
        SUNUCU_DEPOSU_YOKSA_ATLA(depo);
        ayarlar.kaynaklar = {o.yol("ev/Belgeler")};
        ayarlar.oncelikKlasorler = {o.yol("ev/Belgeler/onemli")};
        ayarlar.haric = {"*.gecici", "cop/"};
        depo.doldur(ayarlar.sunucu);
        ayarlar.sunucu.host = "deneme-makine";
        o.dosya("ev/Belgeler/a.txt", "a\n");
        o.dosya("ev/Belgeler/b.gecici", "b\n");
        o.dosya("ev/Belgeler/cop/c.txt", "c\n");
        o.dosya("ev/Belgeler/onemli/d.txt", "d\n");
        parolaProgrami = depo.parolaKomutu(ayarlar.sunucu, "deneme parolası");
        surum = depo.surum();
        ASSERT_TRUE(surum);
        g.restic = [this](const SunucuAyari& a, const QStringList& arg, const Restic::SatirIslemi& satir,
                          const Restic::DurTesti& dur) {
            cagrilar << arg;
            Restic::SatirIslemi okuyucu = satir;
            if (satir && satirArasi)
                okuyucu = [&](const QString& l) {
                    satirArasi(arg, l);
                    satir(l);
                };
            return depo.calistir(a, parolaProgrami, arg, okuyucu, dur);
        };
        g.bildir = [this](const QString& m) { bildirimler << m; };
        g.kosullar.heartbeat = [this](const SunucuAyari&, bool basarili) { kalpAtislari << basarili; };
        g.saat = [this] { return saat; };
    }

    void kaydet() { ASSERT_FALSE(ayarlar.kaydet()); }

    void olustur() {
        const Sonuc s = g.restic(ayarlar.sunucu, {"init"}, {}, {});
        ASSERT_EQ(s.kod, 0) << s.cikti.toStdString();
        cagrilar.clear();
    }

    std::vector<Snapshot> snapshotlar() {
        QStringList satirlar;
        g.restic(ayarlar.sunucu, {"snapshots", "--no-lock", "--json"},
                 [&](const QString& l) { satirlar << l; }, {});
        std::vector<Snapshot> l;
        for (const QJsonValue& v : QJsonDocument::fromJson(satirlar.join('\n').toUtf8()).array())
            if (auto s = Snapshot::fromJson(v)) l.push_back(*s);
        return l;
    }

    QStringList kilitler() {
        const Sonuc s = g.restic(ayarlar.sunucu, {"list", "locks", "--no-lock"}, {}, {});
        return s.cikti.split('\n', Qt::SkipEmptyParts);
    }

    // The recorded calls whose first argument is `komut`.
    QList<QStringList> cagri(const QString& komut) const { return komutlari(cagrilar, komut); }

    GeciciOrtam o;
    SunucuDeposu depo{o, SunucuDeposu::Tasima::sftp};
    Ayarlar ayarlar;
    QString parolaProgrami;
    std::optional<Restic::ProgramSurumu> surum;
    SunucuYedek::Gerekler g;
    // The run's clock (restic stamps its snapshots with the real time, which only their order
    // depends on): a Wednesday of week 10, so the check reads subset 3.
    QDateTime saat = QDateTime(QDate(2026, 3, 4), QTime(14, 0, 0));
    QList<QStringList> cagrilar;
    QStringList bildirimler;
    QList<bool> kalpAtislari;
    std::function<void(const QStringList&, const QString&)> satirArasi;
};
OMBREL_TEST_GRUBU(SunucuYedekDepoTest, "slow");

} // namespace

TEST_F(SunucuYedekDepoTest, TwoStagesWithTagsHostRetentionPruneAndCheck) {
    olustur();
    ayarlar.sunucu.gunluk = 1, ayarlar.sunucu.haftalik = 0, ayarlar.sunucu.aylik = 0,
    ayarlar.sunucu.yillik = 0;
    kaydet();

    ASSERT_EQ(SunucuYedek::calistir(true, g), 0) << gunluk().toStdString();
    SunucuDurum d = SunucuDurum::oku();
    EXPECT_EQ(d.tur, SonucTuru::tamam) << d.aciklama.toStdString();
    EXPECT_EQ(d.baslik, "Server backup done");
    EXPECT_TRUE(d.sonBasari && d.sonDeneme && d.sonPrune && d.sonCheck && d.depoBoyutu);
    EXPECT_EQ(d.checkTamam, true);
    EXPECT_EQ(d.dosya, 2); // a.txt and onemli/d.txt; the excluded ones are left out
    EXPECT_GT(d.eklenen.value_or(0), 0);
    EXPECT_EQ(kalpAtislari, QList<bool>{true});
    EXPECT_TRUE(bildirimler.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(Yol::kilit()));
    EXPECT_FALSE(QFileInfo::exists(SunucuIlerleme::yol()));
    EXPECT_EQ(Dosya::oku(SunucuYedek::haricDosyasi()), "*.gecici\ncop\n");

    const auto ilk = snapshotlar();
    ASSERT_EQ(ilk.size(), 2u);
    const QString makine = SunucuYedek::makineEtiketi();
    EXPECT_EQ(ilk[0].tags, (std::optional<QStringList>{{"calisma", "yazan:ombrel", makine}}));
    EXPECT_EQ(ilk[0].paths, QStringList{o.yol("ev/Belgeler/onemli")});
    EXPECT_EQ(ilk[1].tags, (std::optional<QStringList>{{"tam", "yazan:ombrel", makine}}));
    for (const Snapshot& s : ilk)
        EXPECT_EQ(s.hostname, "deneme-makine");

    // Forget per tag with the one keep count that is set; prune and check once in the week.
    const auto unutma = cagri("forget");
    ASSERT_EQ(unutma.size(), 2);
    EXPECT_EQ(unutma[0], (QStringList{"forget", "--tag", "calisma," + makine, "--group-by", "host", "--host",
                                      "deneme-makine", "--keep-daily", "1"}));
    EXPECT_EQ(unutma[1].value(2), "tam," + makine);
    ASSERT_EQ(cagri("check").size(), 1);
    EXPECT_EQ(cagri("check")[0], (QStringList{"check", QStringLiteral("--read-data-subset=3/4")}));
    EXPECT_EQ(cagri("prune").size(), 1);
    const QString log = gunluk();
    EXPECT_TRUE(log.contains("Server backup started (yedek@sunucu.example:" + ayarlar.sunucu.depoYolu + ")"));
    EXPECT_TRUE(log.contains("Server: snapshot calisma done"));
    EXPECT_TRUE(log.contains("Server: snapshot tam done"));

    // A second run the same day: retention keeps one snapshot per tag, and the weekly prune and
    // check are not due again.
    o.dosya("ev/Belgeler/yeni.txt", "yeni\n");
    cagrilar.clear();
    ASSERT_EQ(SunucuYedek::calistir(true, g), 0);
    const auto sonra = snapshotlar();
    ASSERT_EQ(sonra.size(), 2u);
    for (const Snapshot& s : sonra)
        EXPECT_TRUE(s.id != ilk[0].id && s.id != ilk[1].id);
    EXPECT_TRUE(cagri("check").isEmpty());
    EXPECT_TRUE(cagri("prune").isEmpty());
    EXPECT_EQ(SunucuDurum::oku().dosya, 3);
}

// Two computers back up the same folders under one host name. This computer's thinning removes only
// what carries its tag: the other computer's tagged snapshots, and every one from before the tag
// (whichever computer wrote it: they look alike), stay whole, and the status says so once.
TEST_F(SunucuYedekDepoTest, ThinningNeverDeletesAnotherComputersSnapshotsOfTheSameHostName) {
    olustur();
    ayarlar.sunucu.gunluk = 1, ayarlar.sunucu.haftalik = 0, ayarlar.sunucu.aylik = 0,
    ayarlar.sunucu.yillik = 0;
    ayarlar.oncelikKlasorler.clear();
    kaydet();
    auto elle = [&](const QStringList& etiketler) {
        QStringList arg{"backup", "--host", "deneme-makine"};
        for (const QString& e : etiketler)
            arg << "--tag" << e;
        arg << "--" << o.yol("ev/Belgeler");
        const Sonuc s = g.restic(ayarlar.sunucu, arg, {}, {});
        ASSERT_EQ(s.kod, 0) << s.cikti.toStdString();
    };
    // The other computer: three of a newer release with its own tag, four of an older one without.
    for (int i = 0; i < 3; ++i)
        elle({"tam", "yazan:ombrel", "makine:baska"});
    for (int i = 0; i < 4; ++i)
        elle({"tam", "yazan:ombrel"});
    ASSERT_EQ(snapshotlar().size(), 7u);
    const QString makine = SunucuYedek::makineEtiketi();
    const auto say = [&] {
        std::map<QString, int> n;
        for (const Snapshot& sn : snapshotlar()) {
            const QStringList t = sn.tags.value_or(QStringList());
            ++n[t.contains(makine) ? "bizim" : t.contains("makine:baska") ? "oteki" : "etiketsiz"];
        }
        return n;
    };
    const QString not_ = "Older snapshots on the server without this computer's tag are kept; they are "
                         "never thinned.";

    for (int kosu = 1; kosu <= 2; ++kosu) {
        cagrilar.clear();
        ASSERT_EQ(SunucuYedek::calistir(true, g), 0) << gunluk().toStdString();
        const SunucuDurum d = SunucuDurum::oku();
        EXPECT_EQ(d.tur, SonucTuru::tamam) << d.aciklama.toStdString();
        // Said in the first run's status, not in every one after.
        EXPECT_EQ(d.aciklama.count(not_), kosu == 1 ? 1 : 0) << d.aciklama.toStdString();
        EXPECT_EQ(say(), (std::map<QString, int>{{"bizim", 1}, {"etiketsiz", 4}, {"oteki", 3}})) << kosu;
        EXPECT_TRUE(cagri("tag").isEmpty());
    }
    EXPECT_TRUE(gunluk().contains("Server: 4 older snapshots without a computer's tag are kept"));
}

// A file restic cannot read whose name holds restic's words for a broken connection: restic's error
// line about it names it, and the backup goes on to its snapshots, saying only that some files could
// not be read.
TEST_F(SunucuYedekDepoTest, AnUnreadableFileNamedLikeALostConnectionStopsNothing) {
    olustur();
    ayarlar.oncelikKlasorler.clear();
    kaydet();
    const QString okunamaz = o.yol("ev/Belgeler/a connection lost.txt");
    o.dosya("ev/Belgeler/a connection lost.txt", "gizli\n");
    ASSERT_EQ(::chmod(QFile::encodeName(okunamaz).constData(), 0), 0);
    // restic as root reads past file modes: it runs without that right here, as a user's restic does.
    const QString program = SunucuDeposu::kullaniciRestici(o);
    g.restic = [&](const SunucuAyari& a, const QStringList& arg, const Restic::SatirIslemi& satir,
                   const Restic::DurTesti& dur) {
        cagrilar << arg;
        Sonuc s = Restic::yurut(program, Restic::secenekler(a, parolaProgrami, surum) + arg, satir, dur);
        s.kod = Restic::kodDuzelt(s.kod, s.cikti, surum);
        return s;
    };
    ASSERT_EQ(SunucuYedek::calistir(true, g), 0) << gunluk().toStdString();
    const SunucuDurum d = SunucuDurum::oku();
    EXPECT_EQ(d.baslik, "Server backup done") << d.aciklama.toStdString();
    EXPECT_TRUE(d.aciklama.contains("Some files could not be read")) << d.aciklama.toStdString();
    EXPECT_EQ(snapshotlar().size(), 1u);
}

TEST_F(SunucuYedekDepoTest, NoKeepCountsForgetNothingAndFirstFastRunIsCleared) {
    olustur();
    ayarlar.sunucu.gunluk = ayarlar.sunucu.haftalik = ayarlar.sunucu.aylik = ayarlar.sunucu.yillik = 0;
    ayarlar.oncelikKlasorler.clear();
    kaydet();
    SunucuDurum d;
    d.ilkKosuHizli = true;
    d.yaz();
    ASSERT_EQ(SunucuYedek::calistir(true, g), 0) << gunluk().toStdString();
    EXPECT_TRUE(cagri("forget").isEmpty());
    ASSERT_EQ(cagri("backup").size(), 1); // no working set: stage "tam" alone
    EXPECT_EQ(cagri("backup")[0].mid(0, 3), (QStringList{"backup", "--tag", "tam"}));
    EXPECT_TRUE(cagri("backup")[0].contains("--ignore-inode"));
    EXPECT_FALSE(SunucuDurum::oku().ilkKosuHizli);
}

TEST_F(SunucuYedekDepoTest, SigtermDuringABackupStopsCleanly) {
    olustur();
    // Enough data that the stage is still running when the signals arrive.
    DosyaUret::rastgele(o.yol("ev/Belgeler/buyuk.bin"), 200);
    SunucuDurum once;
    once.sonBasari = 1000;
    once.ilkKosuHizli = true;
    once.yaz();
    kaydet();

    // The run's stop handling as the command line arms it.
    Durdurma::kur();
    g.dur = [] { return Durdurma::durduruldu(); };
    bool gonderildi = false;
    satirArasi = [&](const QStringList& arg, const QString&) {
        if (gonderildi || !arg.contains("tam")) return;
        for (const QFileInfo& k : QDir(ayarlar.sunucu.depoYolu + "/locks").entryInfoList(QDir::Files))
            if (k.size() > 0) {
                gonderildi = true;
                ::kill(::getpid(), SIGTERM);
                ::kill(::getpid(), SIGTERM);
                return;
            }
    };
    EXPECT_EQ(SunucuYedek::calistir(true, g), 0);
    ASSERT_TRUE(gonderildi);

    const SunucuDurum d = SunucuDurum::oku();
    EXPECT_EQ(d.tur, SonucTuru::dikkat);
    EXPECT_EQ(d.baslik, "Server backup stopped");
    EXPECT_EQ(d.sonBasari, 1000);
    EXPECT_TRUE(d.ilkKosuHizli);
    EXPECT_EQ(kalpAtislari, QList<bool>{false});
    EXPECT_EQ(gunluk().count("Stopped by user"), 1);
    EXPECT_TRUE(kilitler().isEmpty());
    EXPECT_TRUE(cagri("forget").isEmpty());
    EXPECT_FALSE(QFileInfo::exists(Yol::kilit()));
    EXPECT_FALSE(QFileInfo::exists(SunucuIlerleme::yol()));
    // A stopped process starts no further server run.
    cagrilar.clear();
    EXPECT_EQ(SunucuYedek::calistir(true, g), 0);
    EXPECT_TRUE(cagrilar.isEmpty());
}

TEST_F(SunucuYedekDepoTest, MissingSourcesEndTheRunBeforeAnyBackup) {
    olustur();
    ayarlar.kaynaklar = {o.yol("yok")};
    kaydet();
    EXPECT_EQ(SunucuYedek::calistir(true, g), 1);
    SunucuDurum d = SunucuDurum::oku();
    EXPECT_EQ(d.tur, SonucTuru::sorun);
    EXPECT_EQ(d.aciklama, "The folders to back up were not found.");
    EXPECT_EQ(bildirimler, QStringList{"Server backup not done. The folders to back up were not found."});
    EXPECT_TRUE(cagri("backup").isEmpty());
    EXPECT_FALSE(d.sonBasari);
}

// An exclusive lock whose owner died (an agent killed outright during its weekly check) refuses
// every backup. restic's unlock removes such a lock (never a live one); without it each later run
// would fail as "locked" before it ever reached the maintenance that runs unlock.
TEST_F(SunucuYedekDepoTest, StaleExclusiveLockDoesNotBlockLaterBackups) {
    olustur();
    DosyaUret::rastgele(o.yol("ev/Belgeler/buyuk.bin"), 100);
    ASSERT_EQ(g.restic(ayarlar.sunucu, {"backup", "--", o.yol("ev/Belgeler")}, {}, {}).kod, 0);
    auto kilitDosyasiVar = [&] {
        for (const QFileInfo& k : QDir(ayarlar.sunucu.depoYolu + "/locks").entryInfoList(QDir::Files))
            if (k.size() > 0) return true;
        return false;
    };
    const Sonuc s = g.restic(ayarlar.sunucu, {"check", "--read-data", "--limit-download", "8192"}, {}, [&] {
        if (kilitDosyasiVar())
            for (const auto& c : Cocuklar::calisanlar())
                if (c->istek().program == SunucuDeposu::restic) c->sinyal(SIGKILL);
        return false;
    });
    ASSERT_EQ(s.kod, 128 + SIGKILL) << s.cikti.toStdString();
    ASSERT_EQ(kilitler().size(), 1);
    SunucuDurum once;
    once.sonPrune = once.sonCheck = double(saat.toSecsSinceEpoch());
    once.checkTamam = true;
    once.yaz();
    kaydet();
    cagrilar.clear();

    EXPECT_EQ(SunucuYedek::calistir(true, g), 0) << gunluk().toStdString();
    const SunucuDurum d = SunucuDurum::oku();
    EXPECT_EQ(d.tur, SonucTuru::tamam) << d.aciklama.toStdString();
    EXPECT_EQ(cagri("backup").size(), 3); // "calisma" refused once, then both stages
    EXPECT_TRUE(kilitler().isEmpty());
}

// A backup cut off (the connection lost, the agent killed) leaves its lock. It does not stop later
// backups, which share locks, but forget needs the repository alone: without removing the stale lock
// old snapshots would stay unthinned until the weekly maintenance.
TEST_F(SunucuYedekDepoTest, LockOfABackupCutOffDoesNotKeepOldSnapshotsFromBeingThinned) {
    olustur();
    DosyaUret::rastgele(o.yol("ev/Belgeler/buyuk.bin"), 100);
    const Sonuc s = g.restic(ayarlar.sunucu, {"backup", "--", o.yol("ev/Belgeler")}, {}, [&] {
        if (DosyaUret::doluVar(ayarlar.sunucu.depoYolu + "/locks"))
            for (const auto& c : Cocuklar::calisanlar())
                if (c->istek().program == SunucuDeposu::restic) c->sinyal(SIGKILL);
        return false;
    });
    ASSERT_EQ(s.kod, 128 + SIGKILL) << s.cikti.toStdString();
    ASSERT_EQ(kilitler().size(), 1);
    QFile::remove(o.yol("ev/Belgeler/buyuk.bin"));
    ayarlar.sunucu.gunluk = 1, ayarlar.sunucu.haftalik = ayarlar.sunucu.aylik = ayarlar.sunucu.yillik = 0;
    kaydet();
    SunucuDurum once;
    once.sonPrune = once.sonCheck = double(saat.toSecsSinceEpoch()); // not due this week
    once.checkTamam = true;
    once.yaz();

    for (int kosu = 0; kosu < 2; ++kosu) {
        SCOPED_TRACE(kosu);
        o.dosya("ev/Belgeler/yeni.txt", QByteArray::number(kosu));
        cagrilar.clear();
        EXPECT_EQ(SunucuYedek::calistir(true, g), 0) << gunluk().toStdString();
        const SunucuDurum d = SunucuDurum::oku();
        EXPECT_EQ(d.tur, SonucTuru::tamam) << d.aciklama.toStdString();
        EXPECT_TRUE(kilitler().isEmpty());
    }
    EXPECT_FALSE(gunluk().contains("WARNING: forget"));
    // One snapshot a day per tag is kept: the first run's were thinned by the second.
    EXPECT_EQ(snapshotlar().size(), 2u);
}

// A lock of a program that still runs (here a backup waiting for its input) outlasts the removal of
// stale locks: forget is refused again, and the run says so rather than "done".
TEST_F(SunucuYedekDepoTest, LiveLockKeepsForgetFromRunningAndTheResultSaysSo) {
    olustur();
    ayarlar.sunucu.gunluk = 1, ayarlar.sunucu.haftalik = ayarlar.sunucu.aylik = ayarlar.sunucu.yillik = 0;
    kaydet();
    SunucuDurum once;
    once.sonPrune = once.sonCheck = double(saat.toSecsSinceEpoch());
    once.checkTamam = true;
    once.yaz();

    int boru[2];
    ASSERT_EQ(::pipe2(boru, O_CLOEXEC), 0);
    SurecIstegi istek;
    istek.program = SunucuDeposu::restic;
    istek.argumanlar = Restic::secenekler(ayarlar.sunucu, parolaProgrami, surum) +
                       QStringList{"backup", "--stdin", "--stdin-filename", "akis"};
    istek.girdi = boru[0];
    auto tutan = std::make_shared<Cocuk>(istek);
    auto bekle = bitisBekleyici(tutan);
    ASSERT_FALSE(tutan->baslat());
    ::close(boru[0]);
    while (!DosyaUret::doluVar(ayarlar.sunucu.depoYolu + "/locks") && tutan->calisiyor())
        QThread::msleep(20);
    ASSERT_TRUE(tutan->calisiyor());

    EXPECT_EQ(SunucuYedek::calistir(true, g), 0) << gunluk().toStdString();
    const SunucuDurum d = SunucuDurum::oku();
    EXPECT_EQ(d.tur, SonucTuru::dikkat);
    EXPECT_EQ(d.baslik, "Server backup done");
    EXPECT_TRUE(d.aciklama.contains("Old snapshots on the server were not thinned."))
        << d.aciklama.toStdString();
    EXPECT_EQ(cagri("unlock").size(), 2); // once for each tag's forget
    EXPECT_EQ(cagri("forget").size(), 4);
    EXPECT_EQ(kalpAtislari, QList<bool>{false});

    ::close(boru[1]); // the holder ends with its input
    bekle();
}

// restic keeps nothing of a backup that ended before its snapshot: the next run uploads it all again,
// so the text after a stop must not promise otherwise.
TEST_F(SunucuYedekDepoTest, AfterAStopTheNextRunUploadsAgainAndTheTextSaysSo) {
    olustur();
    ayarlar.oncelikKlasorler.clear();
    // The first run uploads at 1 MiB/s, so that the stop at its first pack comes long before restic
    // could end its snapshot, however fast or loaded the machine is.
    ayarlar.sunucu.gunduzSiniri = ayarlar.sunucu.geceSiniri = 1024;
    kaydet();
    constexpr int mib = 48;
    DosyaUret::rastgele(o.yol("ev/Belgeler/buyuk.bin"), mib);
    bool dur = false;
    g.dur = [&] { return dur; };
    satirArasi = [&](const QStringList&, const QString&) {
        if (!dur && DosyaUret::doluVar(ayarlar.sunucu.depoYolu + "/data"))
            dur = true; // a pack is on the server
    };
    EXPECT_EQ(SunucuYedek::calistir(true, g), 0);
    ASSERT_TRUE(dur);
    const SunucuDurum durdu = SunucuDurum::oku();
    EXPECT_EQ(durdu.baslik, "Server backup stopped");
    EXPECT_EQ(durdu.aciklama,
              "Earlier server backups are unchanged. What this run had uploaded is sent again next time.");

    // The next run, measured, at full speed.
    ayarlar.sunucu.gunduzSiniri = ayarlar.sunucu.geceSiniri = 0;
    kaydet();
    dur = false;
    satirArasi = {};
    g.dur = {};
    EXPECT_EQ(SunucuYedek::calistir(true, g), 0) << gunluk().toStdString();
    const SunucuDurum sonra = SunucuDurum::oku();
    EXPECT_EQ(sonra.tur, SonucTuru::tamam) << sonra.aciklama.toStdString();
    EXPECT_GE(sonra.eklenen.value_or(0), 0.9 * mib * 1024 * 1024);
}

// A stop that comes once restic has saved the snapshot: the backup is on the server, so the run is
// done and says that its upkeep waits, never that what it uploaded is sent again.
TEST_F(SunucuYedekDepoTest, AStopAfterTheSnapshotIsSavedIsADoneBackup) {
    olustur();
    ayarlar.oncelikKlasorler.clear();
    kaydet();
    DosyaUret::rastgele(o.yol("ev/Belgeler/a.bin"), 1);
    bool dur = false;
    g.dur = [&] { return dur; };
    satirArasi = [&](const QStringList& arg, const QString& l) {
        if (arg.value(0) == "backup" && l.contains("\"summary\"")) dur = true;
    };
    EXPECT_EQ(SunucuYedek::calistir(true, g), 0);
    ASSERT_TRUE(dur);
    const SunucuDurum d = SunucuDurum::oku();
    EXPECT_EQ(d.baslik, "Server backup done") << d.aciklama.toStdString();
    EXPECT_TRUE(d.aciklama.contains("stopped after the backup was saved")) << d.aciklama.toStdString();
    EXPECT_TRUE(d.sonBasari.has_value());
    EXPECT_EQ(snapshotlar().size(), 1u);
}

// A stop that comes while old snapshots are thinned reaches restic's forget at once and ends the
// upkeep there; the backup is on the server, so the run is done and says what waits for next time.
TEST_F(SunucuYedekDepoTest, AStopDuringTheThinningEndsItAndTheResultSaysSo) {
    olustur();
    ayarlar.oncelikKlasorler.clear();
    ayarlar.sunucu.gunluk = 1, ayarlar.sunucu.haftalik = ayarlar.sunucu.aylik = ayarlar.sunucu.yillik = 0;
    kaydet();
    bool dur = false, forgetDurdurulabilir = false;
    g.dur = [&] { return dur; };
    const auto asil = g.restic;
    g.restic = [&](const SunucuAyari& a, const QStringList& arg, const Restic::SatirIslemi& satir,
                   const Restic::DurTesti& d) {
        // The stop arrives as the first forget begins.
        if (arg.value(0) == "forget" && !dur) {
            dur = true;
            forgetDurdurulabilir = bool(d);
        }
        return asil(a, arg, satir, d);
    };
    EXPECT_EQ(SunucuYedek::calistir(true, g), 0);
    ASSERT_TRUE(dur);
    EXPECT_TRUE(forgetDurdurulabilir);
    EXPECT_EQ(cagri("forget").size(), 1);
    EXPECT_TRUE(cagri("prune").isEmpty());
    EXPECT_TRUE(cagri("check").isEmpty());
    const SunucuDurum d = SunucuDurum::oku();
    EXPECT_EQ(d.baslik, "Server backup done") << d.aciklama.toStdString();
    EXPECT_TRUE(d.aciklama.contains("stopped after the backup was saved")) << d.aciklama.toStdString();
    EXPECT_FALSE(d.aciklama.contains("were not thinned")) << d.aciklama.toStdString();
    EXPECT_TRUE(kilitler().isEmpty());
}

TEST(SunucuYedekTest, UnreachableServerIsAProblem) {
    GeciciOrtam o;
    o.ayarla("OMBREL_SFTP_KOMUT", std::nullopt);
    // A port that was free a moment ago: the connection is refused.
    QTcpServer s;
    ASSERT_TRUE(s.listen(QHostAddress::LocalHost));
    const int port = s.serverPort();
    s.close();
    Ayarlar a;
    a.kaynaklar = {o.kok()};
    a.sunucu.adres = "root@127.0.0.1";
    a.sunucu.port = port;
    ASSERT_FALSE(a.kaydet());
    SunucuYedek::Gerekler g;
    QStringList bildirimler;
    g.bildir = [&](const QString& m) { bildirimler << m; };
    bool resticCalisti = false;
    g.restic = [&](const SunucuAyari&, const QStringList&, const Restic::SatirIslemi&,
                   const Restic::DurTesti&) {
        resticCalisti = true;
        return Sonuc{1, {}};
    };
    EXPECT_EQ(SunucuYedek::calistir(true, g), 1);
    const SunucuDurum d = SunucuDurum::oku();
    EXPECT_EQ(d.tur, SonucTuru::sorun);
    EXPECT_EQ(d.baslik, "Server backup not done");
    EXPECT_FALSE(d.aciklama.isEmpty());
    EXPECT_TRUE(d.sonDeneme);
    ASSERT_EQ(bildirimler.size(), 1);
    EXPECT_EQ(bildirimler[0], "Server backup not done. " + d.aciklama);
    EXPECT_FALSE(resticCalisti);
    EXPECT_FALSE(QFileInfo::exists(Yol::kilit()));
}

TEST(SunucuYedekTest, ConditionsBeforeTheLock) {
    GeciciOrtam o;
    Ayarlar a;
    a.kaynaklar = {o.kok()};
    a.sunucu.adres = "u@h";
    a.sunucu.etkin = true;
    ASSERT_FALSE(a.kaydet());
    SunucuYedek::Gerekler g;
    int baglanti = 0;
    g.baglantiDene = [&](const SunucuAyari&) {
        ++baglanti;
        return std::optional<QString>("yok");
    };
    g.bildir = [](const QString&) {};
    g.kosullar.heartbeat = [](const SunucuAyari&, bool) {};
    g.kosullar.zamaniGeldi = [](const SunucuAyari&, const SunucuDurum&, double) { return true; };
    g.kosullar.gucUygun = [](const SunucuAyari&) { return false; };
    g.kosullar.olculu = [] { return false; };

    // On battery: an automatic run waits, a manual one goes ahead.
    EXPECT_EQ(SunucuYedek::calistir(false, g), 0);
    EXPECT_EQ(baglanti, 0);
    EXPECT_EQ(gunluk().count("Server backup waits: on battery"), 1);
    EXPECT_FALSE(QFileInfo::exists(SunucuDurum::yol()));
    EXPECT_EQ(SunucuYedek::calistir(true, g), 1);
    EXPECT_EQ(baglanti, 1);

    // A live holder of the shared lock: no run, and its lock stays.
    ASSERT_TRUE(Kilit::al());
    EXPECT_EQ(SunucuYedek::calistir(true, g), 0);
    EXPECT_EQ(baglanti, 1);
    EXPECT_EQ(gunluk().count("Server backup waits: another backup is running"), 1);
    EXPECT_EQ(Kilit::sahibi(), ::getpid());
    Kilit::birak();
}

namespace {

// A run whose restic is scripted per command: the exit code and the JSON lines each call gives.
// Nothing reaches a server; the clock is fixed.
class SunucuYedekSahteTest : public ::testing::Test {
protected:
    void SetUp() override {
        ayarlar.kaynaklar = {o.kok()};
        ayarlar.oncelikKlasorler = {o.durum()};
        ayarlar.sunucu.adres = "u@h";
        ayarlar.sunucu.host = "mak";
        ASSERT_FALSE(ayarlar.kaydet());
        g.baglantiDene = [](const SunucuAyari&) { return std::nullopt; };
        g.bildir = [this](const QString& m) { bildirimler << m; };
        g.kosullar.heartbeat = [this](const SunucuAyari&, bool b) { kalpAtislari << b; };
        g.kosullar.doluluk = [](const SunucuAyari&, SunucuDurum&) {};
        g.saat = [this] { return saat; };
        g.restic = [this](const SunucuAyari&, const QStringList& arg, const Restic::SatirIslemi& satir,
                          const Restic::DurTesti&) {
            cagrilar << arg;
            const QString anahtar = arg.value(0) == "backup" ? "backup " + arg.value(2) : arg.value(0);
            if (satir)
                for (const QString& l : satirlar.value(anahtar))
                    satir(l);
            if (cagriArasi) cagriArasi(arg);
            if (!kodSirasi.value(anahtar).isEmpty())
                return Sonuc{kodSirasi[anahtar].takeFirst(), ciktilar.value(anahtar)};
            return Sonuc{kodlar.value(anahtar, 0), ciktilar.value(anahtar)};
        };
    }

    QList<QStringList> cagri(const QString& komut) const { return komutlari(cagrilar, komut); }

    GeciciOrtam o;
    Ayarlar ayarlar;
    SunucuYedek::Gerekler g;
    QDateTime saat = QDateTime(QDate(2026, 3, 4), QTime(14, 0, 0)); // week 10: subset 3
    QHash<QString, int> kodlar;
    QHash<QString, QList<int>> kodSirasi; // the codes of the first calls, before kodlar
    std::function<void(const QStringList&)> cagriArasi;
    QHash<QString, QString> ciktilar;
    QHash<QString, QStringList> satirlar;
    QList<QStringList> cagrilar;
    QStringList bildirimler;
    QList<bool> kalpAtislari;
};

} // namespace

TEST_F(SunucuYedekSahteTest, UnreadableFilesInOneStageAreARemark) {
    kodlar["backup calisma"] = 3;
    satirlar["backup calisma"] = {
        R"({"message_type":"summary","data_added":1000,"total_bytes_processed":5,"total_files_processed":1})"};
    satirlar["backup tam"] = {
        "not json",
        R"({"message_type":"summary","data_added":500,"total_bytes_processed":7000,"total_files_processed":12})"};
    satirlar["stats"] = {R"({"total_size": 123456})"};
    SunucuDurum kayit;
    EXPECT_EQ(SunucuYedek::kos(ayarlar, kayit, g), 0);
    // What reached the file.
    const SunucuDurum d = SunucuDurum::oku();
    EXPECT_EQ(d, kayit);
    EXPECT_EQ(d.tur, SonucTuru::dikkat);
    EXPECT_EQ(d.baslik, "Server backup done");
    EXPECT_TRUE(d.aciklama.endsWith("Some files could not be read; everything else was backed up."));
    EXPECT_EQ(d.eklenen, 1500);
    EXPECT_EQ(d.islenen, 7000);
    EXPECT_EQ(d.dosya, 12);
    EXPECT_EQ(d.depoBoyutu, 123456);
    EXPECT_EQ(kalpAtislari, QList<bool>{false});
    const QString log = Dosya::oku(Yol::gunluk()).value_or(QString());
    EXPECT_EQ(log.count("Server: some files could not be read (calisma)"), 1);
    EXPECT_EQ(log.count("Server: snapshot calisma done"), 1);
    EXPECT_EQ(log.count("Server: snapshot tam done"), 1);
    // 14:00: the day limit; the check reads the week's quarter.
    ASSERT_EQ(cagri("backup").size(), 2);
    EXPECT_TRUE(cagri("backup")[0].join(' ').contains("--limit-upload 4096"));
    // The weekly prune uploads what it repacks under the same limit.
    EXPECT_EQ(cagri("prune").value(0),
              (QStringList{"prune", "--max-repack-size", "20G", "--limit-upload", "4096"}));
    EXPECT_EQ(cagri("check").value(0), (QStringList{"check", "--read-data-subset=3/4"}));
}

TEST_F(SunucuYedekSahteTest, TheRepositorySizeIsMeasuredAfterEveryRun) {
    satirlar["stats"] = {R"({"total_size": 777})"};
    SunucuDurum d;
    d.depoBoyutu = 99;
    // Neither the prune nor the check is due this run.
    d.sonPrune = d.sonCheck = double(saat.toSecsSinceEpoch() - 60);
    EXPECT_EQ(SunucuYedek::kos(ayarlar, d, g), 0);
    EXPECT_TRUE(cagri("prune").isEmpty());
    EXPECT_EQ(d.depoBoyutu, 777) << "the size of the last prune shown after this run's upload";
}

TEST_F(SunucuYedekSahteTest, FailedStageStopsEverythingAfterIt) {
    kodlar["backup calisma"] = 1;
    ciktilar["backup calisma"] = "\nFatal: unable to open repository: wrong password or no key found";
    SunucuDurum d;
    EXPECT_EQ(SunucuYedek::kos(ayarlar, d, g), 1);
    EXPECT_EQ(d.tur, SonucTuru::sorun);
    EXPECT_EQ(d.aciklama, Restic::anlam(1, ciktilar["backup calisma"]));
    EXPECT_EQ(cagri("backup").size(), 1);
    EXPECT_TRUE(cagri("forget").isEmpty() && cagri("prune").isEmpty() && cagri("check").isEmpty());
    EXPECT_FALSE(d.eklenen);
    EXPECT_FALSE(d.sonBasari);
    EXPECT_EQ(bildirimler.size(), 1);
}

TEST_F(SunucuYedekSahteTest, MaintenanceFailuresAreWarningsAndTheCheckResult) {
    saat = QDateTime(QDate(2026, 3, 4), QTime(23, 0, 0));
    kodlar["prune"] = 1;
    ciktilar["prune"] = "prune failed";
    kodlar["check"] = 1;
    ciktilar["check"] = "pack abc: not referenced";
    satirlar["stats"] = {R"({"total_file_count": 3})"};
    SunucuDurum d;
    d.depoBoyutu = 99;
    d.sonPrune = 5;
    EXPECT_EQ(SunucuYedek::kos(ayarlar, d, g), 0);
    EXPECT_EQ(d.sonPrune, 5); // retried next run
    EXPECT_FALSE(d.depoBoyutu);
    EXPECT_EQ(d.checkTamam, false);
    EXPECT_EQ(d.sonCheck, saat.toSecsSinceEpoch());
    EXPECT_EQ(d.baslik, "Server backup done, check failed");
    EXPECT_TRUE(d.sonBasari);
    for (const QStringList& b : cagri("backup") + cagri("prune"))
        EXPECT_FALSE(b.contains("--limit-upload")); // night: none
    const QString log = Dosya::oku(Yol::gunluk()).value_or(QString());
    EXPECT_TRUE(log.contains("WARNING: prune: prune failed"));
    EXPECT_TRUE(log.contains("WARNING: check: pack abc: not referenced"));

    // The next run of the same week: no check is due, and the failed verdict stands.
    cagrilar.clear();
    kodlar.remove("check");
    EXPECT_EQ(SunucuYedek::kos(ayarlar, d, g), 0);
    EXPECT_TRUE(cagri("check").isEmpty());
    EXPECT_EQ(d.baslik, "Server backup done, check failed");
}

// From 80 % on the fullness is the headline in place of the summary, and what the run could not do
// (a thinning refused by a lock) is still said beside it.
TEST_F(SunucuYedekSahteTest, FullnessReplacesTheSummary) {
    const QString budanmadi = " Old snapshots on the server were not thinned. The repository is locked by "
                              "another program. If another backup is running, wait until it is done.";
    struct Durum {
        double bos;
        bool kilitli; // forget refused by a lock
        QString tur, baslik, aciklama;
        size_t bildirim;
    } durumlar[] = {
        {40, false, "sorun", "Server almost full", "96% of the server is used.", 1},
        {150, false, "dikkat", "Server backup done", "85% of the server is used.", 0},
        {201, false, "tamam", "Server backup done", "", 0},
        {40, true, "sorun", "Server almost full", "96% of the server is used." + budanmadi, 1},
        {150, true, "dikkat", "Server backup done", "85% of the server is used." + budanmadi, 0},
    };
    for (const Durum& c : durumlar) {
        SCOPED_TRACE(c.bos);
        SCOPED_TRACE(c.kilitli);
        bildirimler.clear();
        kodlar["forget"] = c.kilitli ? 11 : 0;
        ciktilar["forget"] = c.kilitli ? "repository is already locked exclusively by PID 77" : "";
        g.kosullar.doluluk = [&](const SunucuAyari&, SunucuDurum& d) {
            d.sunucuBos = c.bos;
            d.sunucuToplam = 1000;
        };
        SunucuDurum d;
        EXPECT_EQ(SunucuYedek::kos(ayarlar, d, g), 0);
        EXPECT_EQ(SonucTurleri::metin(d.tur), c.tur);
        EXPECT_EQ(d.baslik, c.baslik);
        if (!c.aciklama.isEmpty()) {
            EXPECT_EQ(d.aciklama, c.aciklama);
        }
        EXPECT_EQ(size_t(bildirimler.size()), c.bildirim);
        EXPECT_TRUE(d.sonBasari);
    }
}

TEST_F(SunucuYedekSahteTest, ProgressIsWrittenInEvenSecondsOnly) {
    std::optional<SunucuIlerleme> gorulen;
    satirlar["backup tam"] = {
        R"({"message_type":"status","percent_done":0.5,"bytes_done":50,"total_bytes":100,"seconds_remaining":7})"};
    ayarlar.oncelikKlasorler.clear();
    g.restic = [&](const SunucuAyari&, const QStringList& arg, const Restic::SatirIslemi& satir,
                   const Restic::DurTesti&) {
        if (arg.value(0) == "backup") {
            for (const QString& l : satirlar.value("backup " + arg.value(2)))
                satir(l);
            gorulen = SunucuIlerleme::oku();
        }
        return Sonuc{};
    };
    SunucuDurum d;
    saat = QDateTime::fromSecsSinceEpoch(1'800'000'000); // even
    SunucuYedek::kos(ayarlar, d, g);
    ASSERT_TRUE(gorulen);
    EXPECT_EQ(gorulen->asama, SunucuAsamasi::tam);
    EXPECT_EQ(gorulen->yuzde, 0.5);
    EXPECT_EQ(gorulen->bayt, 50);
    EXPECT_EQ(gorulen->toplam, 100);
    EXPECT_EQ(gorulen->kalanSn, 7);

    saat = QDateTime::fromSecsSinceEpoch(1'800'000'001); // odd: the record is not written
    SunucuYedek::kos(ayarlar, d, g);
    ASSERT_TRUE(gorulen);
    EXPECT_EQ(gorulen->asama, SunucuAsamasi::tam);
    EXPECT_EQ(gorulen->yuzde, 0);
}

TEST_F(SunucuYedekSahteTest, LockRefusalsOfMaintenanceRemoveStaleLocksAndTryOnceMore) {
    const QString kilitli = "unable to create lock in backend: repository is already locked by PID 77";
    for (const char* k : {"forget", "prune", "check"}) {
        kodSirasi[k] = {11};
        ciktilar[k] = kilitli;
    }
    SunucuDurum d;
    EXPECT_EQ(SunucuYedek::kos(ayarlar, d, g), 0);
    QStringList sira;
    for (const QStringList& c : cagrilar)
        if (c.value(0) != "cat" && c.value(0) != "backup" && c.value(0) != "stats" &&
            c.value(0) != "snapshots")
            sira << c.value(0);
    EXPECT_EQ(sira, (QStringList{"forget", "unlock", "forget", "forget", "prune", "unlock", "prune", "check",
                                 "unlock", "check"}));
    EXPECT_EQ(d.tur, SonucTuru::tamam) << d.aciklama.toStdString();
    EXPECT_EQ(d.checkTamam, true);
    EXPECT_EQ(d.sonPrune, saat.toSecsSinceEpoch());
    EXPECT_FALSE(Dosya::oku(Yol::gunluk()).value_or(QString()).contains("WARNING"));
}

// A lock held by a live program (another computer's backup, a prune the user runs) outlasts the
// second try: the run says what was not done instead of a plain "done".
TEST_F(SunucuYedekSahteTest, ForgetOrCheckStillLockedIsNeverAPlainDone) {
    // Longer than the 200 characters that a warning keeps, cut inside a word.
    const QString kilitli =
        "Fatal: unable to create lock in backend: repository is already locked exclusively by "
        "PID 77 on baska-pc by root (UID 0, GID 0) lock was created at 2026-03-04 13:59:00 "
        "(1m0s ago) storage ID 8d3c5f1a, the lock may be stale: run unlock when it is";
    const QString budanmadi = "Old snapshots on the server were not thinned. The repository is locked by "
                              "another program. If another backup is running, wait until it is done.";
    const QString denetlenmedi = "The weekly check of the server backup could not run; it runs with the next "
                                 "backup. The repository is locked by another program. If another backup is "
                                 "running, wait until it is done.";
    struct Durum {
        QStringList kilitli;
        QStringList notlar;
    } const durumlar[] = {
        {{"forget"}, {budanmadi}},
        {{"check"}, {denetlenmedi}},
        // The lock is said once.
        {{"forget", "check"},
         {budanmadi, "The weekly check of the server backup could not run; it runs with the next backup."}},
    };
    for (const Durum& c : durumlar) {
        SCOPED_TRACE(c.kilitli.join(' ').toStdString());
        kodlar.clear();
        for (const QString& k : c.kilitli) {
            kodlar[k] = 11;
            ciktilar[k] = kilitli;
        }
        kalpAtislari.clear();
        SunucuDurum d;
        EXPECT_EQ(SunucuYedek::kos(ayarlar, d, g), 0);
        EXPECT_EQ(d.tur, SonucTuru::dikkat);
        EXPECT_EQ(d.baslik, "Server backup done");
        EXPECT_TRUE(d.aciklama.endsWith(" " + c.notlar.join(' '))) << d.aciklama.toStdString();
        EXPECT_TRUE(d.sonBasari);
        EXPECT_EQ(kalpAtislari, QList<bool>{false});
        // A check that never ran leaves it due and gives no verdict.
        EXPECT_EQ(d.sonCheck.has_value(), !c.kilitli.contains("check"));
        EXPECT_EQ(d.checkTamam.has_value(), !c.kilitli.contains("check"));
    }
    // A warning keeps the end of the output from a whole word on, not from the end of one.
    const QString log = Dosya::oku(Yol::gunluk()).value_or(QString());
    int uyarilar = 0;
    for (const QString& satir : log.split('\n')) {
        const QString isaret = "WARNING: forget calisma: ";
        if (!satir.contains(isaret)) continue;
        ++uyarilar;
        const QString kuyruk = satir.mid(satir.indexOf(isaret) + isaret.size());
        ASSERT_TRUE(kilitli.endsWith(kuyruk)) << satir.toStdString();
        EXPECT_LE(kuyruk.size(), 200);
        EXPECT_GT(kuyruk.size(), 180);
        EXPECT_EQ(kilitli.at(kilitli.size() - kuyruk.size() - 1), ' ') << kuyruk.toStdString();
    }
    EXPECT_EQ(uyarilar, 2);
}

// OpenSSH's SFTP server answers a full disk with its generic failure, as it does for other refusals:
// the server's fullness decides the text.
TEST_F(SunucuYedekSahteTest, GenericSftpFailureAsksHowFullTheServerIs) {
    kodlar["backup tam"] = 1;
    ciktilar["backup tam"] =
        "Save(<data/502e266a02>) returned error, retrying after 10.03s: Write: sftp: \"Failure\" "
        "(SSH_FX_FAILURE)\nFatal: unable to save snapshot: Write: sftp: \"Failure\" (SSH_FX_FAILURE)";
    ayarlar.oncelikKlasorler.clear();
    struct Durum {
        std::optional<double> bos;
        QString aciklama;
    } const durumlar[] = {
        {12e6, "The server is full."},
        {255.0 * 1024 * 1024, "The server is full."},
        {257.0 * 1024 * 1024,
         "Ombrel cannot write to this folder on the server. Use a folder in your home folder on the server, "
         "for example “ombrel”."},
        {std::nullopt,
         "Ombrel cannot write to this folder on the server. Use a folder in your home folder on the server, "
         "for example “ombrel”."},
    };
    for (const Durum& c : durumlar) {
        SCOPED_TRACE(c.bos.value_or(-1));
        int soru = 0;
        g.kosullar.doluluk = [&](const SunucuAyari&, SunucuDurum& d) {
            ++soru;
            if (c.bos) d.sunucuBos = *c.bos, d.sunucuToplam = 1e12;
        };
        SunucuDurum d;
        EXPECT_EQ(SunucuYedek::kos(ayarlar, d, g), 1);
        EXPECT_EQ(d.tur, SonucTuru::sorun);
        EXPECT_EQ(d.aciklama, c.aciklama);
        EXPECT_EQ(soru, 1);
    }
    // Another failure needs no fullness.
    ciktilar["backup tam"] = "Fatal: unable to save snapshot: sftp: SSH_FX_PERMISSION_DENIED";
    int soru = 0;
    g.kosullar.doluluk = [&](const SunucuAyari&, SunucuDurum&) { ++soru; };
    SunucuDurum d;
    EXPECT_EQ(SunucuYedek::kos(ayarlar, d, g), 1);
    EXPECT_EQ(soru, 0);
}

// Connecting to a repository (--sunucu-baglan) while a run is under way marks the next run as a fast
// one; the run's own write at its end must not undo that, while the fields the run set are its own.
TEST_F(SunucuYedekSahteTest, ConnectingDuringARunSurvivesTheRunsFinalWrite) {
    SunucuDurum once;
    once.sonBasari = 1000;
    once.yaz();
    cagriArasi = [&](const QStringList& arg) {
        if (arg.value(0) == "check") Sunucu::sahiplen(ayarlar, {});
    };
    ASSERT_EQ(SunucuYedek::calistir(true, g), 0);
    const SunucuDurum d = SunucuDurum::oku();
    EXPECT_TRUE(d.ilkKosuHizli);
    EXPECT_EQ(d.tur, SonucTuru::tamam);
    EXPECT_EQ(d.sonBasari, saat.toSecsSinceEpoch());
    EXPECT_EQ(d.sonCheck, saat.toSecsSinceEpoch());
}

namespace {

// What a stand-in logind was asked: the "what" of each inhibition, and the reading ends of the
// descriptors it handed out, which report their end once the holder let go.
struct Engeller {
    std::mutex kilit;
    QStringList neler;
    QList<int> uclar;
    ~Engeller() {
        for (int u : uclar)
            ::close(u);
    }
    QStringList simdi() {
        std::lock_guard l(kilit);
        return neler;
    }
    bool hepsiBirakildi() {
        std::lock_guard l(kilit);
        for (int u : uclar) {
            pollfd p{u, POLLIN, 0};
            if (::poll(&p, 1, 0) != 1 || !(p.revents & POLLHUP)) return false;
        }
        return true;
    }
};

// logind's manager as far as systemd-inhibit uses it.
class SahteLogind final : public QDBusVirtualObject {
public:
    explicit SahteLogind(std::shared_ptr<Engeller> e) : e_(std::move(e)) {}
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& m, const QDBusConnection& b) override {
        int boru[2];
        if (m.interface() != QLatin1String("org.freedesktop.login1.Manager") ||
            m.member() != QLatin1String("Inhibit") || m.arguments().size() != 4 ||
            ::pipe2(boru, O_CLOEXEC) != 0) {
            b.send(m.createErrorReply(QDBusError::UnknownMethod, QStringLiteral("unknown")));
            return true;
        }
        {
            std::lock_guard l(e_->kilit);
            e_->neler << m.arguments().at(0).toString();
            e_->uclar << boru[0];
        }
        b.send(m.createReply(QVariant::fromValue(QDBusUnixFileDescriptor(boru[1]))));
        ::close(boru[1]);
        return true;
    }

private:
    std::shared_ptr<Engeller> e_;
};

} // namespace

// The run holds off idle sleep as the disk backup does, through the one inhibitor of the platform,
// while it works and no longer.
TEST_F(SunucuYedekSahteTest, TheRunHoldsOffIdleSleepWhileItWorks) {
    if (!QFileInfo(QStringLiteral("/usr/bin/systemd-inhibit")).isExecutable())
        GTEST_SKIP() << "systemd-inhibit is not installed (Debian package systemd)";
    OzelVeriYolu yol(o.kok());
    if (yol.hata()) GTEST_SKIP() << yol.hata()->toStdString();
    auto engeller = std::make_shared<Engeller>();
    ASSERT_TRUE(yol.sun(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                        [engeller] { return std::make_unique<SahteLogind>(engeller); }));
    o.ayarla("DBUS_SYSTEM_BUS_ADDRESS", yol.adres());
    QStringList calisirken;
    cagriArasi = [&](const QStringList& arg) {
        if (arg.value(0) != "cat") return;
        for (int i = 0; i < 500 && engeller->simdi().isEmpty(); ++i) // systemd-inhibit starts on its own
            QThread::msleep(20);
        calisirken = engeller->simdi();
    };
    ASSERT_EQ(SunucuYedek::calistir(true, g), 0);
    EXPECT_EQ(calisirken, QStringList{"idle"});
    EXPECT_EQ(engeller->simdi(), QStringList{"idle"});
    EXPECT_TRUE(engeller->hepsiBirakildi());
}

namespace {
QStringList sunucuIzleri;
} // namespace

// The server's debug category is off unless a maintainer switches it on; then the run's steps and
// restic's exit statuses are traced.
TEST_F(SunucuYedekSahteTest, SwitchingTheServerCategoryOnTracesTheRunsSteps) {
    sunucuIzleri.clear();
    const QtMessageHandler eski =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext& baglam, const QString& mesaj) {
            if (baglam.category && QLatin1String(baglam.category) == QLatin1String("ombrel.server"))
                sunucuIzleri << mesaj;
        });
    kodlar["forget"] = 1;
    SunucuYedek::calistir(true, g);
    const QStringList kapaliyken = sunucuIzleri;
    QLoggingCategory::setFilterRules(QStringLiteral("ombrel.server.debug=true"));
    SunucuYedek::calistir(true, g);
    QLoggingCategory::setFilterRules(QString());
    qInstallMessageHandler(eski);

    EXPECT_TRUE(kapaliyken.isEmpty()) << kapaliyken.join('\n').toStdString();
    const QString izler = sunucuIzleri.join('\n');
    for (const char* adim :
         {"server run: connection test \"passed\"",
          "server run: backup stage \"tam\" ended with restic's exit status 0", "server run: thinning starts",
          "server run: thinning \"tam\" ended with restic's exit status 1",
          "server run: result \"Server backup done\""})
        EXPECT_TRUE(izler.contains(QLatin1String(adim))) << adim << "\n" << izler.toStdString();
}
