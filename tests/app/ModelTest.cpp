// The model on a real state folder with a clock the test moves: the tick schedule, a paused engine,
// the question page, the reminder, the agent's reinstall and the kickstart watch, asking again about
// a postponed backup, signals to real processes, and a state folder that goes away.

#include "app/model/Model.h"

#include "app/model/AjanDenetimi.h"
#include "core/Dosya.h"
#include "core/GeriYukle.h"
#include "core/Gunluk.h"
#include "core/Kopyalar.h"
#include "core/Yol.h"
#include "engine/Yedekleme.h"
#include "platform/BildirimIzni.h"
#include "platform/Surec.h"
#include "platform/fake/KayitAjanServisi.h"
#include "platform/fake/KayitCalistirici.h"
#include "platform/fake/SahteBirimler.h"
#include "platform/fake/SahteSahipDogrulama.h"
#include "tests/support/DenemeAjanOrtami.h"
#include "tests/support/GeciciOrtam.h"
#include "tests/support/ModelDuzenegi.h"
#include "tests/support/Program.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/wait.h>

namespace {

// The agent as the model sees it; every answer and count is safe from the watch's thread.
class SahteAjan final : public AjanDenetimi {
public:
    std::atomic<bool> dokun{true}, hazirMi{true}, kuruluMu{true};
    std::atomic<int> kurulumlar{0}, kaldirmalar{0}, baslatmalar{0};
    std::function<void(int)> baslayinca;  // with the start's number, on the watch's thread
    std::optional<QString> kurulumHatasi; // what kur() answers; set before the model starts

    bool dokunulur() override { return dokun; }
    bool hazir() override { return hazirMi; }
    bool kurulu() override { return kuruluMu; }
    std::optional<QString> kur() override {
        ++kurulumlar;
        if (kurulumHatasi) return kurulumHatasi;
        kuruluMu = true;
        return std::nullopt;
    }
    void kaldir() override { ++kaldirmalar; }
    Sonuc baslat() override {
        const int n = ++baslatmalar;
        if (baslayinca) baslayinca(n);
        return {3, QString()};
    }
};

class ModelTest : public ModelDuzenegi {
protected:
    SahteAjan ajan;

    // The engine the snapshot's sources name is a real child of the test, so that a signal sent
    // to it can reach no other process.
    pid_t motor = -1;

    void SetUp() override {
        ModelDuzenegi::SetUp();
        o.ajan = &ajan;
        SurecIstegi istek;
        istek.program = QStringLiteral("/bin/sleep");
        istek.argumanlar = {QStringLiteral("600")};
        motor = std::get<pid_t>(Surec::baslat(istek));
    }

    void TearDown() override {
        ::kill(motor, SIGKILL);
        int d = 0;
        ::waitpid(motor, &d, 0);
    }

    void kopyalamaYaz(double aktarilacak) {
        pid = motor;
        imaj = Disk::Baglanti::yazma;
        yaz("asama", "esitleme\t1700000000\t42\n");
        yaz("is/baslangic", "0\n");
        ozetYaz(aktarilacak);
    }

    int duCagrisi() const { return int(calistirici.cagrilar.filter(QStringLiteral("/usr/bin/du")).size()); }
    QString gunluk() const { return Dosya::oku(Yol::gunluk()).value_or(QString()); }
};

} // namespace

TEST_F(ModelTest, TicksRunTheirJobsByTheCounter) {
    diskTak();
    ajan.kuruluMu = false;
    auto m = kur();
    EXPECT_EQ(m->sayac(), 1);
    ASSERT_TRUE(m->disk());
    EXPECT_EQ(m->disk()->yedek, 2048.0 * 1024);

    QList<int> olcumler{1}, kurulumlar;
    for (int n = 2; n <= 85; ++n) {
        const int du = duCagrisi(), kur = ajan.kurulumlar;
        // The agent goes missing again after each install.
        ajan.kuruluMu = false;
        tik(*m);
        ASSERT_EQ(m->sayac(), n);
        if (duCagrisi() > du) olcumler << n;
        if (ajan.kurulumlar > kur) kurulumlar << n;
    }
    EXPECT_EQ(olcumler, (QList<int>{1, 21, 41, 61, 81}));
    EXPECT_EQ(kurulumlar, (QList<int>{5, 45, 85}));

    // While the disk is away there is no fill and nothing to measure; the first tick after it is
    // back measures at once.
    birimler = SahteBirimler();
    tik(*m);
    EXPECT_FALSE(m->disk());
    const int du = duCagrisi();
    tik(*m);
    EXPECT_EQ(duCagrisi(), du);
    diskTak();
    tik(*m);
    EXPECT_EQ(duCagrisi(), du + 1);
    EXPECT_TRUE(m->disk());

    // While a run holds the lock the store is not walked: the run has to close it at its end.
    pid = ::getpid();
    for (int i = 0; i < 20; ++i)
        tik(*m);
    EXPECT_TRUE(m->a().calisiyor);
    EXPECT_EQ(duCagrisi(), du + 1);
    pid.reset();
    for (int i = 0; i < 20; ++i)
        tik(*m);
    EXPECT_EQ(duCagrisi(), du + 2);

    // A process that may not touch the agent never installs it.
    ajan.dokun = false;
    const int once = ajan.kurulumlar;
    for (int i = 0; i < 40; ++i)
        tik(*m);
    EXPECT_EQ(ajan.kurulumlar, once);
}

TEST_F(ModelTest, AgentMissingFromTheServiceIsLoadedAgainOnceAMinute) {
    // A test build with its own identifier, allowed to touch its own jobs, on a recording manager.
    KayitAjanServisi servis;
    KurulumAjanDenetimi denetim(denemeAjanOrtami(ortam, servis));
    o.ajan = &denetim;
    o.ajanSorgusu = nullptr;
    auto m = kur();
    const QString yukle = QStringLiteral("yukle ") + Yol::ajanEtiketi();
    auto yuklemeler = [&] { return servis.cagrilar.count(yukle); };
    for (int n = 2; n <= 5; ++n)
        tik(*m);
    EXPECT_EQ(yuklemeler(), 1);
    // Installed now: the next checks find it.
    for (int n = 6; n <= 45; ++n)
        tik(*m);
    EXPECT_EQ(yuklemeler(), 1);
    EXPECT_TRUE(m->izin().arkaPlan);
    // Gone again (unloaded by hand): the check of tick 85 installs it.
    servis.isler.clear();
    for (int n = 46; n <= 85; ++n)
        tik(*m);
    EXPECT_EQ(yuklemeler(), 2);

    // Without OMBREL_AJAN_DENE a test run keeps off the agent.
    ortam.ayarla("OMBREL_AJAN_DENE", std::nullopt);
    servis.isler.clear();
    for (int i = 0; i < 40; ++i)
        tik(*m);
    EXPECT_EQ(yuklemeler(), 2);
}

TEST_F(ModelTest, SpeedNeedsFiveSecondsOfSamplesAndPauseDropsIt) {
    kopyalamaYaz(1000);
    dolu = 500;
    auto m = kur();
    QSignalSpy gecmis(m.get(), &Model::hizGecmisiDegisti);
    EXPECT_EQ(m->rozet(), QStringLiteral("50%"));

    // Samples at 0, 1.5, 3 and 4.5 s give no speed; the fifth, 6 s after the first, does.
    for (int i = 1; i <= 4; ++i) {
        dolu = 500 + 100 * i;
        tik(*m);
        if (i < 4) {
            EXPECT_EQ(m->a().hiz, 0) << i;
        }
    }
    EXPECT_NEAR(m->a().hiz, 400 / 6.0, 1e-9);
    EXPECT_EQ(m->hizGecmisi().size(), 1);
    EXPECT_EQ(m->rozet(), QStringLiteral("90%"));

    // Copied bytes that go down never give a negative speed.
    dolu = 100;
    tik(*m);
    EXPECT_EQ(m->a().hiz, 0);

    // Paused: the samples and the history go, the badge shows the pause.
    durdu = true;
    tik(*m);
    EXPECT_TRUE(m->a().duraklatildi);
    EXPECT_EQ(m->rozet(), QStringLiteral("❙❙"));
    EXPECT_TRUE(m->hizGecmisi().isEmpty());
    EXPECT_EQ(m->a().hiz, 0);

    // Resumed: the speed starts again from nothing.
    durdu = false;
    for (int i = 1; i <= 3; ++i) {
        dolu = 500 + 100 * i;
        tik(*m);
        EXPECT_EQ(m->a().hiz, 0) << i;
    }
    EXPECT_TRUE(m->hizGecmisi().isEmpty());

    // Every byte of the estimate is in the store while the copy still runs: not full yet.
    dolu = 1000;
    for (int i = 0; i < 2; ++i)
        tik(*m);
    EXPECT_EQ(m->rozet(), QStringLiteral("99%"));
    EXPECT_LT(m->oran(), 1.0);
    // Past the copy the badge goes and so does the history.
    EXPECT_FALSE(m->hizGecmisi().isEmpty());
    yaz("asama", "budama\t1700000000\t42\n");
    tik(*m);
    EXPECT_TRUE(m->rozet().isEmpty());
    EXPECT_TRUE(m->hizGecmisi().isEmpty());
    EXPECT_GE(gecmis.count(), 3);
}

TEST_F(ModelTest, QuestionOpensUntilTheAnswerIsWritten) {
    pid = motor;
    yaz("asama", "soru\t1700000000\t42\n");
    bool oneGeldi = false;
    o.oneGetir = [&] { oneGeldi = true; };
    auto m = kur();
    EXPECT_TRUE(m->soruAcik());
    // Test mode never brings the application to the front.
    EXPECT_FALSE(oneGeldi);

    QSignalSpy kapandi(m.get(), &Model::soruAcikDegisti);
    m->karar(KararIslemi::yedekle, {3, 1, 2});
    EXPECT_FALSE(m->soruAcik());
    EXPECT_EQ(kapandi.count(), 1);
    const auto k = Yedekleme::kararOku();
    ASSERT_TRUE(k);
    EXPECT_EQ(k->islem, KararIslemi::yedekle);
    EXPECT_EQ(k->sec, (std::vector<qint64>{1, 2, 3}));

    // The engine has not taken the answer yet: the page stays closed.
    tik(*m);
    EXPECT_FALSE(m->soruAcik());
    // A new question (no decision file) opens it again.
    QFile::remove(Yedekleme::kararYolu());
    tik(*m);
    EXPECT_TRUE(m->soruAcik());
    // Back Up Now drops a stale answer before it asks the agent.
    m->karar(KararIslemi::iptal, {});
    ASSERT_TRUE(QFileInfo::exists(Yedekleme::kararYolu()));
    m->simdiYedekle();
    m->isleriBekle();
    EXPECT_FALSE(QFileInfo::exists(Yedekleme::kararYolu()));
}

TEST_F(ModelTest, AnAnswerThatCannotBeWrittenKeepsTheQuestionOpenAndSaysWhy) {
    pid = motor;
    yaz("asama", "soru\t1700000000\t42\n");
    auto m = kur();
    ASSERT_TRUE(m->soruAcik());
    // A folder where the decision file goes: the answer cannot replace it.
    ASSERT_TRUE(QDir().mkpath(Yedekleme::kararYolu() + QStringLiteral("/engel")));
    m->karar(KararIslemi::yedekle, {1});
    EXPECT_TRUE(m->soruAcik());
    ASSERT_TRUE(m->mesaj());
    EXPECT_TRUE(m->mesaj()->startsWith(QStringLiteral("The answer could not be passed to the backup: ")))
        << m->mesaj()->toStdString();
    EXPECT_FALSE(Yedekleme::kararOku());
}

TEST_F(ModelTest, ANewBackupReachesTheLastBackupTextAndTheHistoryTogether) {
    diskTak();
    auto m = kur();
    ASSERT_TRUE(m->gecmis().empty());
    // The end of a copy between two list ticks: the text and the record are there at once.
    yaz("son-yedek.txt", "19 Dec 2026 11:55:32\n");
    yaz("gecmis.json", R"([{"ad":"2026-12-19_115532"}])");
    tik(*m);
    ASSERT_EQ(m->sayac(), 2);
    EXPECT_EQ(m->a().sonYedek, QStringLiteral("19 Dec 2026 11:55:32"));
    ASSERT_EQ(m->gecmis().size(), 1u);
    // The record written a moment after the text shows on the next tick, not three ticks later.
    yaz("son-yedek.txt", "19 Dec 2026 12:10:00\n");
    tik(*m);
    EXPECT_EQ(m->a().sonYedek, QStringLiteral("19 Dec 2026 12:10:00"));
    yaz("gecmis.json", R"([{"ad":"2026-12-19_115532"},{"ad":"2026-12-19_121000"}])");
    tik(*m);
    ASSERT_EQ(m->sayac(), 4);
    EXPECT_EQ(m->gecmis().size(), 2u);
}

TEST_F(ModelTest, OldBackupReminderOncePerDayAfterAWeek) {
    ortam.ayarla("OMBREL_IZIN_DENE", QStringLiteral("1"));
    const double simdi = saat.simdi();
    struct Durum {
        const char* ad;
        double gun;
        int bildirim;
    } const durumlar[] = {
        {"6.9 days", 6.9, 0},
        {"7 days", 7.0, 1},
        {"30 days", 30.0, 1},
    };
    for (const Durum& d : durumlar) {
        QFile::remove(ortam.yol("varsayilanlar.conf"));
        bildirimler.clear();
        saat.ayarla(simdi);
        const QString ad =
            Kopyalar::yeniAd(QDateTime::fromMSecsSinceEpoch(qint64((simdi - d.gun * 86400) * 1000)));
        yaz("gecmis.json", "[{\"ad\":\"" + ad.toUtf8() + "\"}]");
        auto m = kur();
        ASSERT_TRUE(m->izin().hepsi()) << d.ad;
        // The reminder belongs to the second tick.
        tik(*m);
        m->isleriBekle();
        EXPECT_EQ(bildirimler.size(), d.bildirim) << d.ad;
        if (d.bildirim) {
            EXPECT_EQ(bildirimler.front(),
                      QStringLiteral("Your last backup was %1 days ago. Connect the backup disk to back up.")
                          .arg(int(d.gun)))
                << d.ad;
        }
        // Checked again the same day: nothing more.
        m->eskiYedekUyarisi();
        m->isleriBekle();
        EXPECT_EQ(bildirimler.size(), d.bildirim) << d.ad;
        if (!d.bildirim) continue;
        // The next day it comes again.
        saat.ayarla(saat.simdi() + 86400);
        m->eskiYedekUyarisi();
        m->isleriBekle();
        EXPECT_EQ(bildirimler.size(), 2) << d.ad;
    }

    // In a test run that does not measure permissions it never comes.
    ortam.ayarla("OMBREL_IZIN_DENE", std::nullopt);
    bildirimler.clear();
    QFile::remove(ortam.yol("varsayilanlar.conf"));
    auto m = kur();
    m->eskiYedekUyarisi();
    m->isleriBekle();
    EXPECT_TRUE(bildirimler.isEmpty());
}

TEST_F(ModelTest, AReinstallThatFailsIsLoggedWithItsReason) {
    ajan.kurulumHatasi = QStringLiteral("unit not written");
    ajan.baslayinca = [](int) {};
    auto m = kur();
    m->simdiYedekle();
    m->isleriBekle();
    EXPECT_EQ(ajan.kurulumlar, 1);
    EXPECT_EQ(gunluk().count(QStringLiteral("WARNING: agent reinstall failed: unit not written")), 1);
    EXPECT_TRUE(m->mesaj());
}

TEST_F(ModelTest, KickstartWatchReinstallsOnceAndGivesUpAfterTheSecondStart) {
    struct Durum {
        const char* ad;
        int alanBaslatma; // the start after which the agent takes the marker; 0: never
        bool motorCalisiyor;
        bool dokunulur;
        int baslatmalar, kaldirmalar;
        bool isaretKalir, mesaj;
    } const durumlar[] = {
        {"taken at once", 1, false, true, 1, 0, false, false},
        {"taken after the reinstall", 2, false, true, 2, 1, false, false},
        {"never taken", 0, false, true, 2, 1, false, true},
        {"an engine already runs", 0, true, true, 1, 0, true, false},
        {"the agent may not be touched", 0, false, false, 0, 0, true, false},
    };
    for (const Durum& d : durumlar) {
        QFile::remove(Yol::gunluk());
        QFile::remove(Yol::simdi());
        ajan.baslatmalar = 0;
        ajan.kaldirmalar = 0;
        ajan.kurulumlar = 0;
        ajan.dokun = d.dokunulur;
        ajan.baslayinca = [&](int n) {
            if (n == d.alanBaslatma) QFile::remove(Yol::simdi());
        };
        pid = d.motorCalisiyor ? std::optional<pid_t>(motor) : std::nullopt;
        auto m = kur();
        QSignalSpy mesaj(m.get(), &Model::mesajDegisti);
        m->simdiYedekle();
        m->isleriBekle();
        EXPECT_EQ(ajan.baslatmalar, d.baslatmalar) << d.ad;
        EXPECT_EQ(ajan.kaldirmalar, d.kaldirmalar) << d.ad;
        EXPECT_EQ(ajan.kurulumlar, d.kaldirmalar) << d.ad;
        EXPECT_EQ(QFileInfo::exists(Yol::simdi()), d.isaretKalir) << d.ad;
        EXPECT_EQ(mesaj.count(), d.mesaj ? 1 : 0) << d.ad;
        EXPECT_EQ(gunluk().count(QStringLiteral("WARNING: agent did not start (kickstart 3); reinstalling")),
                  d.kaldirmalar)
            << d.ad;
        if (d.mesaj) {
            EXPECT_EQ(m->mesaj(),
                      QStringLiteral("The background agent could not be started. In Startup "
                                     "Applications, check that Dravik Ombrel is allowed, then try "
                                     "again."))
                << d.ad;
        }
        // The views see the first stage soon: a refresh one second later.
        const int sayac = m->sayac();
        saat.ilerle(1.0);
        m->isleriBekle();
        EXPECT_EQ(m->sayac(), sayac + 1) << d.ad;
    }
    // Ten checks half a second apart per start, and none after the agent took the request.
    EXPECT_GT(saat.beklemeler, 0);

    // A marker that cannot be made is never taken for a delivered request.
    ajan.baslatmalar = 0;
    ajan.dokun = true;
    pid.reset();
    QFile::remove(Yol::simdi());
    ASSERT_TRUE(QDir().mkpath(Yol::simdi()));
    auto m = kur();
    m->simdiYedekle();
    m->isleriBekle();
    EXPECT_EQ(ajan.baslatmalar, 0);
    ASSERT_TRUE(m->mesaj());
    EXPECT_TRUE(
        m->mesaj()->startsWith(QStringLiteral("The request could not be passed to the background agent: ")));
}

TEST_F(ModelTest, PostponedBackupIsAskedAboutAtLaunchAndThenOnceAnHourAfterIt) {
    diskTak();
    const double ertelendi = saat.simdi() - 600;
    yaz("ertelendi", "U 1\t" + QByteArray::number(qint64(ertelendi)) + "\n");
    ajan.baslayinca = [](int) { QFile::remove(Yol::yenidenSor()); };
    o.zamanlayici = false;

    // Before launch has finished nothing is asked, so the first look still comes later.
    ajan.hazirMi = false;
    auto m = kur();
    EXPECT_EQ(ajan.baslatmalar, 0);
    ajan.hazirMi = true;
    m->yenile();
    m->isleriBekle();
    EXPECT_EQ(ajan.baslatmalar, 1);
    EXPECT_EQ(gunluk().count(QStringLiteral("Asking again about the postponed backup")), 1);

    auto adim = [&](double saniye) {
        saat.ayarla(saat.simdi() + saniye);
        m->yenile();
        m->isleriBekle();
    };
    // That postponement was asked about: not again, neither within the hour nor after it.
    adim(60);
    adim(3000);
    adim(7200);
    EXPECT_EQ(ajan.baslatmalar, 1);

    // A new postponement is asked about one hour after it, once, and not while a disk operation
    // runs.
    const double yeni = saat.simdi();
    yaz("ertelendi", "U 1\t" + QByteArray::number(qint64(yeni)) + "\n");
    adim(1800);
    EXPECT_EQ(ajan.baslatmalar, 1);
    m->mesgulAta(true);
    adim(1900);
    EXPECT_EQ(ajan.baslatmalar, 1);
    m->mesgulAta(false);
    adim(1);
    EXPECT_EQ(ajan.baslatmalar, 2);
    EXPECT_EQ(gunluk().count(QStringLiteral("Asking again about the postponed backup")), 2);
    adim(60);
    adim(7200);
    EXPECT_EQ(ajan.baslatmalar, 2);
}

namespace {

// A child that stands for the engine: in a process group of its own, leading it with a child of
// its own, or in ours. Waits until every member has started.
struct Motor {
    pid_t pid = -1;
    pid_t torun = -1;

    explicit Motor(bool grup) {
        SurecIstegi istek;
        istek.program = QStringLiteral("/bin/sh");
        istek.argumanlar = {QStringLiteral("-c"), QStringLiteral("/bin/sleep 600 & wait")};
        istek.yeniGrup = grup;
        pid = std::get<pid_t>(Surec::baslat(istek));
        while ((torun = cocukSurec(pid, "sleep")) < 0)
            QThread::yieldCurrentThread();
    }
    ~Motor() {
        if (torun > 1) ::kill(torun, SIGKILL);
        if (pid > 1) {
            ::kill(pid, SIGKILL);
            int d = 0;
            ::waitpid(pid, &d, 0);
        }
    }
};

bool durduruldu(pid_t pid) {
    // The stop arrives asynchronously for a process that is not our child.
    for (int i = 0; i < 100000 && !Surec::durdurulmus(pid); ++i)
        QThread::yieldCurrentThread();
    return Surec::durdurulmus(pid);
}

} // namespace

TEST_F(ModelTest, SignalsReachTheEnginesOwnGroupOrTheEngineAlone) {
    o.anlik.calisanPid = nullptr; // the lock as it stands, with its owner's start time
    o.anlik.durdurulmus = nullptr;
    o.zamanlayici = false;

    // An engine that leads its own group: the whole group is paused, resumed and stopped.
    {
        Motor motor(true);
        ASSERT_TRUE(QDir().mkpath(Yol::kilit()));
        yaz("kilit/pid", QByteArray::number(motor.pid) + "\n");
        auto m = kur();
        ASSERT_TRUE(m->a().calisiyor);
        ASSERT_EQ(m->a().pid, motor.pid);
        m->sinyal(SIGSTOP);
        int d = 0;
        ASSERT_EQ(::waitpid(motor.pid, &d, WUNTRACED), motor.pid);
        EXPECT_TRUE(durduruldu(motor.torun));
        m->sinyal(SIGCONT);
        ASSERT_EQ(::waitpid(motor.pid, &d, WCONTINUED), motor.pid);
        // Stop while paused: SIGCONT after SIGTERM lets it end.
        m->sinyal(SIGSTOP);
        ASSERT_EQ(::waitpid(motor.pid, &d, WUNTRACED), motor.pid);
        m->sinyal(SIGTERM);
        ASSERT_EQ(::waitpid(motor.pid, &d, 0), motor.pid);
        EXPECT_TRUE(WIFSIGNALED(d) && WTERMSIG(d) == SIGTERM);
        motor.pid = -1;
        // A refresh follows half a second later.
        const int sayac = m->sayac();
        saat.ilerle(0.5);
        EXPECT_GT(m->sayac(), sayac);
        m->isleriBekle();
        EXPECT_FALSE(m->a().calisiyor);
        // Nothing runs: nothing is sent.
        m->sinyal(SIGTERM);
    }

    // An engine in our own group (started from a script without job control): only the engine.
    {
        Motor motor(false);
        yaz("kilit/pid", QByteArray::number(motor.pid) + "\n");
        auto m = kur();
        ASSERT_TRUE(m->a().calisiyor);
        m->sinyal(SIGSTOP);
        int d = 0;
        ASSERT_EQ(::waitpid(motor.pid, &d, WUNTRACED), motor.pid);
        EXPECT_FALSE(Surec::durdurulmus(motor.torun));
        m->sinyal(SIGCONT);
        ASSERT_EQ(::waitpid(motor.pid, &d, WCONTINUED), motor.pid);

        // The lock now names another process (the engine ended, its id was given away): the
        // snapshot's engine gets nothing.
        Motor baska(true);
        yaz("kilit/pid", QByteArray::number(baska.pid) + "\n");
        m->sinyal(SIGSTOP);
        EXPECT_FALSE(Surec::durdurulmus(baska.pid));
        EXPECT_FALSE(Surec::durdurulmus(motor.pid));
    }
}

TEST_F(ModelTest, VanishingStateFolderLeavesTheModelIdleAndWorking) {
    diskTak();
    kopyalamaYaz(1000);
    yaz("gunluk.log", "bir\niki\n");
    yaz("sunucu-ilerleme.json",
        R"({"asama":"calisma","yuzde":0.5,"bayt":1,"toplam":2,"baslangic":1700000000})");
    auto m = kur();
    ASSERT_EQ(m->a().asama, Yedekleme::Asama::esitleme);
    ASSERT_TRUE(m->sunucuIlerleme());

    pid.reset();
    ASSERT_TRUE(QDir(ortam.durum()).removeRecursively());
    tik(*m);
    EXPECT_EQ(m->a().asama, Yedekleme::Asama::bosta);
    EXPECT_TRUE(m->a().gunluk.isEmpty());
    EXPECT_FALSE(m->sunucuIlerleme());
    EXPECT_FALSE(m->ozet());
    EXPECT_TRUE(m->rozet().isEmpty());

    // Back again: the next tick reads it.
    yaz("gunluk.log", "uc\n");
    tik(*m);
    EXPECT_EQ(m->a().gunluk, QStringList{"uc"});
}

TEST_F(ModelTest, ServerProgressShowsOnlyWhileARunHoldsTheLock) {
    yaz("sunucu-ilerleme.json",
        R"({"asama":"calisma","yuzde":0.5,"bayt":1,"toplam":2,"baslangic":1700000000})");
    auto m = kur();
    EXPECT_FALSE(m->sunucuIlerleme());
    pid = motor;
    tik(*m);
    ASSERT_TRUE(m->sunucuIlerleme());
    EXPECT_EQ(m->sunucuIlerleme()->yuzde, 0.5);
    // The run died and left its file behind.
    pid.reset();
    tik(*m);
    EXPECT_FALSE(m->sunucuIlerleme());
}

TEST_F(ModelTest, LaunchChoicesComeFromTheEnvironment) {
    struct Durum {
        std::optional<QString> bolum, olcek, modal;
        bool deneme;
        Bolum beklenenBolum;
        Olcek beklenenOlcek;
        bool yenilikler;
    } const durumlar[] = {
        {std::nullopt, std::nullopt, std::nullopt, true, Bolum::genel, Olcek::ay, false},
        {"kopyalar", "yil", "sayfa", true, Bolum::kopyalar, Olcek::yil, true},
        {"Kopyalar", "hafta", "Sayfa", true, Bolum::genel, Olcek::hafta, false},
        {"gunluk", "asir", "sayfa", false, Bolum::gunluk, Olcek::ay, false},
    };
    for (const Durum& d : durumlar) {
        ortam.ayarla("OMBREL_BOLUM", d.bolum);
        ortam.ayarla("OMBREL_OLCEK", d.olcek);
        ortam.ayarla("OMBREL_MODAL", d.modal);
        if (!d.deneme) ortam.ayarla("OMBREL_DURUM", std::nullopt);
        auto m = kur();
        EXPECT_EQ(m->bolum(), d.beklenenBolum);
        EXPECT_EQ(m->olcek(), d.beklenenOlcek);
        EXPECT_EQ(m->yeniliklerAcik(), d.yenilikler);
    }
}

TEST_F(ModelTest, PermissionsCountAsMeasuredAFifthOfASecondAfterTheFirstAnswer) {
    auto m = kur();
    EXPECT_TRUE(m->izin().hepsi());
    EXPECT_FALSE(m->izinOlculdu());
    QSignalSpy olculdu(m.get(), &Model::izinOlculduDegisti);
    saat.ilerle(0.3);
    EXPECT_TRUE(m->izinOlculdu());
    EXPECT_EQ(olculdu.count(), 1);
    for (int i = 0; i < 3; ++i)
        tik(*m);
    EXPECT_EQ(olculdu.count(), 1);
}

TEST_F(ModelTest, UsbSerialSeenFirstIsSavedOnce) {
    diskTak();
    birimler.usbler.insert(QStringLiteral("sdb"), {QStringLiteral("SERI-9"), 480e6});
    auto m = kur();
    EXPECT_EQ(m->ayarlar().diskSeri, QStringLiteral("SERI-9"));
    EXPECT_EQ(Ayarlar::yukle().diskSeri, QStringLiteral("SERI-9"));
    EXPECT_EQ(m->usbHiz(), 480e6);
    QSignalSpy ayarlar(m.get(), &Model::ayarlarDegisti);
    tik(*m);
    EXPECT_EQ(ayarlar.count(), 0);

    // A new disk's serial goes into the file as it stands: a change made meanwhile elsewhere (the
    // command line) is kept.
    Ayarlar baska = Ayarlar::yukle();
    baska.haric = {QStringLiteral("*.tmp")};
    ASSERT_FALSE(baska.kaydet());
    birimler.usbler.insert(QStringLiteral("sdb"), {QStringLiteral("SERI-10"), 480e6});
    tik(*m);
    EXPECT_EQ(m->ayarlar().diskSeri, QStringLiteral("SERI-10"));
    EXPECT_EQ(Ayarlar::yukle().diskSeri, QStringLiteral("SERI-10"));
    EXPECT_EQ(Ayarlar::yukle().haric, QStringList{"*.tmp"});
}

TEST_F(ModelTest, DiskRequestsNeedTheDiskAndTheOwner) {
    SahteSahipDogrulama dogrulama;
    o.dogrulama = &dogrulama;
    QStringList baglananlar;
    o.saltBagla = [&](const QString& imaj, const Ayarlar&) -> std::optional<QString> {
        baglananlar << imaj;
        return QStringLiteral("parola yok");
    };
    auto m = kur();

    // Without the disk: the message, and no password asked.
    m->kilidiAc();
    m->isleriBekle();
    EXPECT_EQ(m->mesaj(), QStringLiteral("Connect the backup disk first."));
    EXPECT_TRUE(dogrulama.nedenler.isEmpty());

    // Refused: silent.
    diskTak();
    m->mesajAta(std::nullopt);
    dogrulama.cevap = false;
    m->kilidiAc();
    m->isleriBekle();
    EXPECT_EQ(dogrulama.nedenler, QStringList{"open your backups"});
    EXPECT_FALSE(m->mesaj());
    EXPECT_TRUE(baglananlar.isEmpty());

    // Proven: attached read-only in the background, the failure shown with its reason.
    dogrulama.cevap = true;
    QSignalSpy mesgul(m.get(), &Model::mesgulDegisti);
    m->kilidiAc();
    m->isleriBekle();
    EXPECT_EQ(baglananlar, QStringList{birim + "/Ombrel.gocryptfs"});
    EXPECT_EQ(mesgul.count(), 2);
    EXPECT_FALSE(m->mesgul());
    EXPECT_EQ(m->mesaj(), QStringLiteral("The backup could not be opened.\n\nparola yok"));

    // Reconnecting only an ejected disk: this one is mounted.
    m->yenidenBagla();
    m->isleriBekle();
    EXPECT_FALSE(m->mesgul());
    EXPECT_FALSE(birimler.islemler.contains(QStringLiteral("bagla sdb1")));

    // Closing: while a backup runs only this process's read-only attachment, never the engine's.
    QStringList kapatmalar;
    o.saltKapat = [&]() -> std::optional<QString> {
        kapatmalar << "salt";
        return std::nullopt;
    };
    o.imajiAyir = [&]() -> std::optional<QString> {
        kapatmalar << "ayir";
        return QStringLiteral("busy");
    };
    {
        auto m3 = kur();
        pid = motor;
        m3->kilitle();
        m3->isleriBekle();
        EXPECT_FALSE(m3->mesaj());
        pid.reset();
        m3->kilitle();
        m3->isleriBekle();
        EXPECT_EQ(kapatmalar, (QStringList{"salt", "ayir"}));
        EXPECT_EQ(m3->mesaj(),
                  QStringLiteral("The backup could not be closed: a Files window or file may be open."));
    }

    // Eject after a stop waits for the engine to go, about a minute at most, then asks for the eject
    // in any case and reports its own words (the refusal while the backup still runs too).
    struct Durum {
        const char* ad;
        int durduguBekleme; // the wait after which the engine has ended; 0: never
        int beklemeler;
        std::pair<int, QString> cikar;
    } const durumlar[] = {
        {"stops after 10 s", 10, 10, {0, QStringLiteral("Disk ejected; you can unplug it now.")}},
        {"does not stop",
         0,
         60,
         {2, QStringLiteral("A backup is running; stop it first. Do not unplug the disk.")}},
    };
    for (const Durum& d : durumlar) {
        int cikarmalar = 0;
        auto o2 = o;
        o2.elleCikar = [&] {
            ++cikarmalar;
            return d.cikar;
        };
        pid = motor;
        int bekleme = 0;
        saat.beklerken = [&] {
            if (++bekleme == d.durduguBekleme) pid.reset();
        };
        auto m2 = std::make_unique<Model>(o2);
        m2->isleriBekle();
        m2->diskiCikar(true);
        EXPECT_TRUE(m2->mesgul()) << d.ad;
        m2->isleriBekle();
        EXPECT_EQ(bekleme, d.beklemeler) << d.ad;
        EXPECT_EQ(cikarmalar, 1) << d.ad;
        EXPECT_FALSE(m2->mesgul()) << d.ad;
        EXPECT_EQ(m2->mesaj(), d.cikar.second) << d.ad;
        saat.beklerken = nullptr;
    }
}

TEST_F(ModelTest, ProgressFractionStaysBetweenZeroAndOne) {
    auto m = kur();
    struct Durum {
        Yedekleme::Asama asama;
        double toplam, biten, oran;
    } const durumlar[] = {{Yedekleme::Asama::esitleme, 0, 5, 0},
                          {Yedekleme::Asama::esitleme, 1000, 425, 0.425},
                          // The estimate reached while the copy runs: never full before its end.
                          {Yedekleme::Asama::esitleme, 1000, 2000, 0.99},
                          {Yedekleme::Asama::esitleme, 1, 1, 0.99},
                          {Yedekleme::Asama::budama, 1000, 2000, 1},
                          {Yedekleme::Asama::budama, 1, 1, 1}};
    for (const Durum& d : durumlar) {
        Anlik a;
        a.asama = d.asama;
        a.toplamBayt = d.toplam;
        a.bitenBayt = d.biten;
        EXPECT_DOUBLE_EQ(m->oran(a), d.oran);
    }
    EXPECT_EQ(m->oran(), 0);
}

TEST_F(ModelTest, UndoOfSeveralRestoresGoesOnPastOneThatFails) {
    // Three restores that stand, each with the item it replaced kept beside it; the third's kept
    // item has gone, so it cannot be undone.
    QList<GeriYukleme> kayitlar;
    for (int i = 0; i < 3; ++i) {
        GeriYukleme g;
        g.id = QStringLiteral("00000000-0000-0000-0000-00000000000%1").arg(i);
        g.zaman = 1.7e9;
        g.rel = QStringLiteral("Belgeler/not%1.txt").arg(i);
        g.kopya = QStringLiteral("2026-01-01_120000");
        g.hedef = ortam.dosya(QStringLiteral("ev/Belgeler/not%1.txt").arg(i), "geri yuklenen\n");
        g.damgali = ortam.yol(QStringLiteral("ev/Belgeler/not%1 (replaced).txt").arg(i));
        if (i < 2) ortam.dosya(QStringLiteral("ev/Belgeler/not%1 (replaced).txt").arg(i), "onceki\n");
        kayitlar << g;
    }
    ASSERT_FALSE(GeriYukle::kaydet(kayitlar));
    auto m = kur();
    ASSERT_EQ(m->kayitlar().size(), 3);
    QSignalSpy mesaj(m.get(), &Model::mesajDegisti);
    QSignalSpy degisti(m.get(), &Model::kayitlarDegisti);

    m->geriAl({kayitlar[0].id, kayitlar[1].id, kayitlar[2].id});
    m->isleriBekle();
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(Dosya::oku(kayitlar[i].hedef), QStringLiteral("onceki\n")) << i;
    EXPECT_EQ(Dosya::oku(kayitlar[2].hedef), QStringLiteral("geri yuklenen\n"));
    EXPECT_EQ(mesaj.count(), 1);
    EXPECT_EQ(m->mesaj(), (GeriYukle::Sorun{GeriYukle::Hata::yok, {}}.mesaj()));
    // The records were read again.
    EXPECT_EQ(degisti.count(), 1);
    ASSERT_EQ(m->kayitlar().size(), 3);
    EXPECT_EQ(m->kayitlar()[0].durum, GeriYukleme::geriAlindi);
    EXPECT_EQ(m->kayitlar()[1].durum, GeriYukleme::geriAlindi);
    EXPECT_EQ(m->kayitlar()[2].durum, GeriYukleme::duruyor);
}

// An undo that worked says what it did: the kept item is back, the restored one in the Trash.
TEST_F(ModelTest, UndoSaysWhatItPutBack) {
    const struct {
        int adet;
        bool hedefVar; // the restored item still stands
        const char* mesaj;
    } durumlar[] = {
        {1, true, "“not0.txt” is back as it was before the restore. The restored version is in the Trash."},
        {1, false, "“not0.txt” is back as it was before the restore."},
        {2, true,
         "2 restores were undone: the kept items are back in their places. The restored versions are in the "
         "Trash."},
    };
    for (const auto& d : durumlar) {
        QList<GeriYukleme> kayitlar;
        QSet<QString> idler;
        for (int i = 0; i < d.adet; ++i) {
            GeriYukleme g;
            g.id = QStringLiteral("00000000-0000-0000-0000-00000000000%1").arg(i);
            g.zaman = 1.7e9;
            g.rel = QStringLiteral("Belgeler/not%1.txt").arg(i);
            g.kopya = QStringLiteral("2026-01-01_120000");
            g.hedef = ortam.yol(QStringLiteral("ev/Belgeler/not%1.txt").arg(i));
            QFile::remove(g.hedef);
            if (d.hedefVar) ortam.dosya(QStringLiteral("ev/Belgeler/not%1.txt").arg(i), "geri yuklenen\n");
            g.damgali = ortam.dosya(QStringLiteral("ev/Belgeler/not%1 (replaced).txt").arg(i), "onceki\n");
            kayitlar << g;
            idler << g.id;
        }
        ASSERT_FALSE(GeriYukle::kaydet(kayitlar));
        auto m = kur();
        m->geriAl(idler);
        m->isleriBekle();
        EXPECT_EQ(Dosya::oku(kayitlar[0].hedef), QStringLiteral("onceki\n")) << d.mesaj;
        EXPECT_EQ(m->mesaj(), QString::fromUtf8(d.mesaj));
    }
}

TEST_F(ModelTest, RestoreInPlaceNamesWhatItKept) {
    const QString kopya = QStringLiteral("2026-01-01_120000");
    ortam.dosya("durum/imaj/yedekler/" + kopya + "/Belgeler/not.txt", "eski\n");
    ortam.dosya("durum/imaj/yedekler/" + kopya + "/Belgeler/yeni.txt", "eski yeni\n");
    ortam.dosya("ev/Belgeler/not.txt", "simdiki\n");
    auto m = kur();

    m->yerineKoy(kopya, QStringLiteral("Belgeler/not.txt"));
    m->isleriBekle();
    EXPECT_EQ(Dosya::oku(ortam.yol("ev/Belgeler/not.txt")), QStringLiteral("eski\n"));
    ASSERT_EQ(m->kayitlar().size(), 1);
    ASSERT_TRUE(m->kayitlar()[0].damgali);
    EXPECT_EQ(m->mesaj(),
              QStringLiteral("“not.txt” was restored. The current version was kept next to it as “%1”.")
                  .arg(QFileInfo(*m->kayitlar()[0].damgali).fileName()));

    // Nothing stood in the way: the short message.
    m->yerineKoy(kopya, QStringLiteral("Belgeler/yeni.txt"));
    m->isleriBekle();
    EXPECT_EQ(m->mesaj(), QStringLiteral("“yeni.txt” was restored."));
    EXPECT_EQ(m->kayitlar().size(), 2);

    // A version that is not in the backup: its description.
    m->yerineKoy(kopya, QStringLiteral("Belgeler/yok.txt"));
    m->isleriBekle();
    EXPECT_EQ(m->mesaj(), QStringLiteral("This version is not in the backup."));
    EXPECT_EQ(m->kayitlar().size(), 2);
}

// The copy chosen for browsing is kept while the list changes otherwise, and dropped for the newest
// when a new backup appears, so that Restore opens on it.
TEST_F(ModelTest, ANewBackupMakesTheNewestCopyTheBrowsedOne) {
    const QString a = QStringLiteral("2026-01-01_120000"), b = QStringLiteral("2026-01-02_120000"),
                  c = QStringLiteral("2026-01-03_120000");
    for (const QString& k : {a, b})
        ortam.dosya("durum/imaj/yedekler/" + k + "/Belgeler/not.txt", "x\n");
    auto m = kur();
    m->kopyalarYenile();
    m->isleriBekle();
    ASSERT_EQ(m->kopyalar(), (QStringList{a, b}));
    m->seciliKopyaAta(a);

    // The oldest copy thinned away is no new backup; the chosen one stays.
    ortam.dosya("durum/imaj/yedekler/" + QStringLiteral("2025-12-31_120000") + "/Belgeler/not.txt", "x\n");
    m->kopyalarYenile();
    m->isleriBekle();
    EXPECT_EQ(m->seciliKopya(), a);

    ortam.dosya("durum/imaj/yedekler/" + c + "/Belgeler/not.txt", "x\n");
    QSignalSpy secim(m.get(), &Model::seciliKopyaDegisti);
    m->kopyalarYenile();
    m->isleriBekle();
    EXPECT_EQ(m->kopyalar().back(), c);
    EXPECT_EQ(m->seciliKopya(), std::nullopt);
    EXPECT_EQ(secim.count(), 1);
}

TEST_F(ModelTest, TheSummaryIsHandedOverOnlyWhenItChanges) {
    ozetYaz(1000);
    auto m = kur();
    ASSERT_TRUE(m->ozet());
    const quint64 surum = m->ozetSurumu();
    EXPECT_GT(surum, 0u);
    QSignalSpy degisti(m.get(), &Model::ozetDegisti);
    // The same file read again: the same version, no signal, the same summary.
    tik(*m, 3);
    EXPECT_EQ(degisti.count(), 0);
    EXPECT_EQ(m->ozetSurumu(), surum);
    EXPECT_EQ(m->ozet()->aktarilacakBayt, 1000);
    // A changed file: one signal, a new version, the new summary.
    ozetYaz(2000);
    tik(*m);
    EXPECT_EQ(degisti.count(), 1);
    EXPECT_GT(m->ozetSurumu(), surum);
    EXPECT_EQ(m->ozet()->aktarilacakBayt, 2000);
    // Gone: handed over as none.
    ASSERT_TRUE(QFile::remove(Ozet::yol()));
    tik(*m);
    EXPECT_EQ(degisti.count(), 2);
    EXPECT_FALSE(m->ozet());
}
