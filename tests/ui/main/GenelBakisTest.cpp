// The overview page: its toolbar through the backup's life, each button a call that reaches the
// engine, the agent or the disk (Stop only after its confirmation), the setup prompt, the postponed
// row, and the sections that come and go with the history, the copy and the replaced items.

#include "ui/main/GenelBakis.h"

#include "core/Kopyalar.h"
#include "core/Yol.h"
#include "engine/Yedekleme.h"
#include "platform/Surec.h"
#include "server/SunucuIlerleme.h"
#include "tests/support/Program.h"
#include "tests/ui/main/PencereDuzenegi.h"
#include "ui/main/HizGrafigi.h"
#include "ui/main/SimgeliEtiket.h"
#include "ui/main/ZamanYeri.h"

#include <QAbstractButton>
#include <QAction>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QToolBar>
#include <QToolButton>
#include <csignal>
#include <sys/wait.h>

namespace {

// Drives the overview page through its widgets and checks both what it shows and what gets out:
// signals to a child process, words to the agent, ejections counted by the fixture. A test first
// sets the disk, the stage, the settings or the history, then makes the model and then the page on
// it. A later change outside reaches the model with a tick, and the page follows the model. Where
// signals matter, Motor supplies a real process in place of the fixture's pretended one. Ejecting
// and asking the agent run as jobs, so their outcome is checked after isleriBekle.
class GenelBakisTest : public PencereDuzenegi {
protected:
    struct Araclar {
        // Filled by position here and in the table below, so the order must stay the same in both.
        // Pause and Resume are read for visibility because they take each other's place. Copying,
        // for example, is {false, true, true, false, true, false}: Pause shown and enabled, Stop
        // enabled, the rest off.
        bool yedekle, duraklatGorunur, duraklat, devamGorunur, durdur, cikar;
        bool operator==(const Araclar&) const = default;
    };
    static Araclar araclar(GenelBakis& g) {
        auto e = [&](const char* ad) { return g.findChild<QAction*>(QLatin1String(ad)); };
        return {e("simdiYedekle")->isEnabled(), e("duraklat")->isVisible(), e("duraklat")->isEnabled(),
                e("devamEt")->isVisible(),      e("durdur")->isEnabled(),   e("diskiCikar")->isEnabled()};
    }
    static void tikla(GenelBakis& g, const char* eylem) {
        // Clicks the button the toolbar made for the action instead of triggering the action, so
        // the toolbar's wiring is tested too. A failed ASSERT here leaves only this helper; the
        // calling test goes on.
        QAction* a = g.findChild<QAction*>(QLatin1String(eylem));
        ASSERT_TRUE(a && a->isEnabled() && a->isVisible()) << eylem;
        QWidget* dugme = g.araclar()->widgetForAction(a);
        ASSERT_NE(dugme, nullptr);
        QTest::mouseClick(dugme, Qt::LeftButton);
    }
    static bool gorunur(GenelBakis& g, const char* ad) {
        QWidget* w = g.findChild<QWidget*>(QLatin1String(ad));
        // Asks whether the widget would show if the page did, so the page's own window state plays
        // no part. A name that is not found counts as hidden, so a renamed widget would still
        // satisfy an EXPECT_FALSE.
        return w && w->isVisibleTo(&g);
    }
};

// A child standing for the engine, leading a process group of its own, named by the lock.
struct Motor {
    // -1 means there is no child to end. A test sets it back once it has reaped the child itself.
    pid_t pid = -1;
    Motor() {
        SurecIstegi istek;
        istek.program = QStringLiteral("/bin/sleep");
        istek.argumanlar = {QStringLiteral("600")};
        // A signal sent to the engine's whole group then reaches this child and not the test
        // process.
        istek.yeniGrup = true;
        // If the start gives anything but a pid, std::get throws and the test ends here.
        pid = std::get<pid_t>(Surec::baslat(istek));
        // The lock is a folder, with the owner's number in a file named pid inside it.
        QDir().mkpath(Yol::kilit());
        QFile f(Yol::kilit() + QStringLiteral("/pid"));
        if (f.open(QIODevice::WriteOnly)) f.write(QByteArray::number(pid) + "\n");
    }
    ~Motor() {
        // kill treats -1 as every process it may signal and 0 as the caller's own group, so
        // neither may get through. SIGKILL also ends a child that is still paused, and the wait
        // after it leaves no zombie behind.
        if (pid > 1) {
            ::kill(pid, SIGKILL);
            int d = 0;
            ::waitpid(pid, &d, 0);
        }
    }
    // The next change of the child's state (stopped, continued or ended); none when there is none
    // (with WNOHANG).
    std::optional<int> bekle(int secenek) {
        int d = 0;
        // waitpid gives 0 when WNOHANG finds no change and -1 on an error; both become none. With
        // the option 0 it blocks until the child has ended, since stops and continues are not
        // reported then.
        if (::waitpid(pid, &d, secenek) != pid) return std::nullopt;
        return d;
    }
};

} // namespace

TEST_F(GenelBakisTest, ToolbarFollowsTheBackupsLife) {
    struct Durum {
        const char* ad;
        std::function<void()> kur;
        // Sets the model busy once it is made, as it is during an ejection.
        bool mesgul;
        Araclar beklenen;
    };
    // The disk alone enables Eject, and its image enables Back Up Now as well. A running disk
    // backup turns both off and Stop on. Pause can be used only during the copy, and gives way to
    // Resume when paused.
    const Durum durumlar[] = {
        {"idle without a disk", [] {}, false, {false, true, false, false, false, false}},
        {"disk connected", [this] { diskTak(); }, false, {true, true, false, false, false, true}},
        {"disk without an image",
         [this] { diskTak(false); },
         false,
         {false, true, false, false, false, true}},
        {"disk connected while ejecting",
         [this] { diskTak(); },
         true,
         {true, true, false, false, false, false}},
        {"dry run",
         [this] {
             diskTak();
             asama("prova\t1700000000\t4242\n");
         },
         false,
         {false, true, false, false, true, false}},
        {"copying",
         [this] {
             diskTak();
             kopyalama(1e9, 2e8);
         },
         false,
         {false, true, true, false, true, false}},
        {"paused",
         [this] {
             diskTak();
             kopyalama(1e9, 2e8);
             // Paused is the copying state with this one flag added.
             durdu = true;
         },
         false,
         {false, false, false, true, true, false}},
    };
    for (const Durum& d : durumlar) {
        SCOPED_TRACE(d.ad);
        // The cases share one fixture, so what an earlier one set is cleared before d.kur() runs.
        birimler = SahteBirimler();
        pid.reset();
        durdu = false;
        QFile::remove(Yol::asama());
        // diskTak leaves the image folder on the disk. Without its removal, "disk without an
        // image" would still find the one from the case before it.
        QDir(ortam.yol("medya/Yedek/Ombrel.gocryptfs")).removeRecursively();
        d.kur();
        auto m = kur();
        if (d.mesgul) m->mesgulAta(true);
        GenelBakis g(*m);
        g.show();
        EXPECT_EQ(araclar(g), d.beklenen);
        // Resume has no help text of its own.
        EXPECT_TRUE(g.findChild<QAction*>(QStringLiteral("devamEt"))->toolTip() == QStringLiteral("Resume"));
    }
}

TEST_F(GenelBakisTest, PauseResumeAndStopReachTheEngineAndStopAsksFirst) {
    o.anlik.calisanPid = nullptr; // the lock as it stands
    // Whether the engine is paused is now read from the real child, so the signal sent by the
    // Pause button can show up in the model.
    o.anlik.durdurulmus = nullptr;
    diskTak();
    Motor motor;
    // The third field is the engine's pid, the same number Motor wrote into the lock.
    asama("esitleme\t1700000000\t" + QByteArray::number(motor.pid) + "\n");
    auto m = kur();
    ASSERT_TRUE(m->a().calisiyor);
    GenelBakis g(*m);
    g.show();

    tikla(g, "duraklat");
    // Blocks until the child stops, so no fixed delay is needed. If no signal came, it would
    // return when sleep ends after 600 seconds. The 0 used for none is not a stopped status, so
    // that case fails.
    EXPECT_TRUE(WIFSTOPPED(motor.bekle(WUNTRACED).value_or(0)));
    // The model learns of the pause here; without the tick, Resume would not be there to click.
    tik(*m);
    ASSERT_TRUE(m->a().duraklatildi);
    EXPECT_FALSE(g.findChild<QAction*>(QStringLiteral("duraklat"))->isVisible());
    tikla(g, "devamEt");
    EXPECT_TRUE(WIFCONTINUED(motor.bekle(WCONTINUED).value_or(0)));

    // Stop opens the confirmation and sends nothing yet; Cancel keeps the engine running.
    tikla(g, "durdur");
    ASSERT_TRUE(g.durdurmaOnayi() && g.durdurmaOnayi()->isVisible());
    EXPECT_EQ(g.durdurmaOnayi()->text(), QStringLiteral("Stop the backup?"));
    // WNOHANG because nothing is expected to happen: a blocking wait would hang while the engine
    // runs on as it should.
    EXPECT_FALSE(motor.bekle(WNOHANG));
    QTest::mouseClick(g.durdurmaOnayi()->findChild<QPushButton*>(QStringLiteral("vazgec")), Qt::LeftButton);
    EXPECT_FALSE(motor.bekle(WNOHANG));

    // "Stop Only" ends it.
    tikla(g, "durdur");
    ASSERT_TRUE(g.durdurmaOnayi());
    QTest::mouseClick(g.durdurmaOnayi()->findChild<QPushButton*>(QStringLiteral("yalnizDurdur")),
                      Qt::LeftButton);
    const int d = motor.bekle(0).value_or(0);
    // The engine has to be ended by SIGTERM itself; a normal exit or a SIGKILL would fail here.
    EXPECT_TRUE(WIFSIGNALED(d) && WTERMSIG(d) == SIGTERM);
    // The child is reaped and its number may be given to another process, so the destructor must
    // not signal it.
    motor.pid = -1;
}

TEST_F(GenelBakisTest, StoppingAServerBackupAsksNothingOfTheDisk) {
    o.anlik.calisanPid = nullptr; // the lock as it stands
    o.anlik.durdurulmus = nullptr;
    diskTak();
    Motor motor;
    SunucuIlerleme il;
    // No stage file is written: the lock says that something runs, and this progress record says
    // that it is a server backup.
    il.asama = SunucuAsamasi::tam;
    il.yaz();
    auto m = kur();
    ASSERT_TRUE(m->a().calisiyor);
    ASSERT_TRUE(m->sunucuIlerleme());
    GenelBakis g(*m);
    g.show();
    // The disk is not in use: it can be ejected meanwhile.
    EXPECT_TRUE(g.findChild<QAction*>(QStringLiteral("diskiCikar"))->isEnabled());

    tikla(g, "durdur");
    ASSERT_TRUE(g.durdurmaOnayi() && g.durdurmaOnayi()->isVisible());
    EXPECT_EQ(g.durdurmaOnayi()->text(), QStringLiteral("Stop the server backup?"));
    EXPECT_FALSE(g.durdurmaOnayi()->informativeText().contains("disk"));
    EXPECT_EQ(g.durdurmaOnayi()->findChild<QPushButton*>(QStringLiteral("durdurVeCikar")), nullptr);
    QTest::mouseClick(g.durdurmaOnayi()->findChild<QPushButton*>(QStringLiteral("yalnizDurdur")),
                      Qt::LeftButton);
    const int d = motor.bekle(0).value_or(0);
    EXPECT_TRUE(WIFSIGNALED(d) && WTERMSIG(d) == SIGTERM);
    motor.pid = -1;
    // The record is a file outside the model, so it is removed by hand.
    SunucuIlerleme::sil();
}

TEST_F(GenelBakisTest, StopAndEjectStopsTheEngineThenEjectsAndTellsTheOutcome) {
    o.anlik.calisanPid = nullptr;
    o.anlik.durdurulmus = nullptr;
    diskTak();
    Motor motor;
    asama("esitleme\t1700000000\t" + QByteArray::number(motor.pid) + "\n");
    auto m = kur();
    GenelBakis g(*m);
    g.show();
    tikla(g, "durdur");
    ASSERT_TRUE(g.durdurmaOnayi());
    QTest::mouseClick(g.durdurmaOnayi()->findChild<QPushButton*>(QStringLiteral("durdurVeCikar")),
                      Qt::LeftButton);
    // The click only starts the job, so the model is busy before anything has been ejected.
    EXPECT_TRUE(m->mesgul());
    m->isleriBekle();
    // Reaps the child only after the job is done. The job must therefore finish while the ended
    // child is still unreaped, and must not reap it itself, or nothing would be left to read here.
    const int d = motor.bekle(0).value_or(0);
    EXPECT_TRUE(WIFSIGNALED(d) && WTERMSIG(d) == SIGTERM);
    motor.pid = -1;
    EXPECT_EQ(cikarmalar, 1);
    EXPECT_FALSE(m->mesgul());
    EXPECT_EQ(m->mesaj(), QStringLiteral("The disk was ejected. You can unplug it now."));
}

TEST_F(GenelBakisTest, BackUpNowAndEjectCallTheModel) {
    diskTak();
    auto m = kur();
    GenelBakis g(*m);
    g.show();
    tikla(g, "simdiYedekle");
    m->isleriBekle();
    // Exactly one word reached the agent. A postponement, as in the postponed-row test, would put
    // another before it.
    EXPECT_EQ(ajan.alinanlar(), QStringList{"simdi"});
    EXPECT_FALSE(m->mesaj());

    tikla(g, "diskiCikar");
    EXPECT_TRUE(m->mesgul());
    // Eject is off for as long as the job runs, so a second click cannot start another.
    EXPECT_FALSE(g.findChild<QAction*>(QStringLiteral("diskiCikar"))->isEnabled());
    m->isleriBekle();
    EXPECT_EQ(cikarmalar, 1);
    EXPECT_EQ(m->mesaj(), QStringLiteral("The disk was ejected. You can unplug it now."));
}

TEST_F(GenelBakisTest, NotSetUpShowsOnlyTheStatusRowAndTheSetupPrompt) {
    ayarlariYaz(false);
    int acilan = 0;
    GenelBakis::Parcalar p;
    p.ayarlariAc = [&] { ++acilan; };
    // A disk and a postponement are both present, so the sections checked below are hidden because
    // of the missing setup and not for lack of content.
    diskTak();
    yaz("ertelendi", "takilis\t" + QByteArray::number(qint64(saat.simdi())) + "\n");
    auto m = kur();
    GenelBakis g(*m, p);
    g.show();
    EXPECT_TRUE(gorunur(g, "durumSatiri"));
    EXPECT_TRUE(gorunur(g, "kurulumBolmesi"));
    EXPECT_FALSE(gorunur(g, "ertelemeBolmesi"));
    EXPECT_FALSE(gorunur(g, "kuruluIcerik"));
    QTest::mouseClick(g.findChild<QPushButton*>(QStringLiteral("ayarlariAc")), Qt::LeftButton);
    EXPECT_EQ(acilan, 1);
}

TEST_F(GenelBakisTest, AServerWithoutADiskHasItsCard) {
    Ayarlar a;
    a.kaynaklar = {ortam.yol("ev/Belgeler")};
    // An address and a source folder but no disk UUID: the page counts as not set up for the disk,
    // yet has a server to show.
    a.sunucu.adres = "u@h";
    ASSERT_EQ(a.kaydet(), std::nullopt);
    GenelBakis::Parcalar p;
    // The page calls this to make the card. The widget belongs to the parent it is given, and its
    // name lets the test find it.
    p.sunucuKarti = [](Model&, QWidget* ust) {
        auto* w = new QWidget(ust);
        w->setObjectName(QStringLiteral("sunucuKartiYeri"));
        return w;
    };
    auto m = kur();
    GenelBakis g(*m, p);
    g.show();
    EXPECT_FALSE(gorunur(g, "kuruluIcerik"));
    EXPECT_TRUE(gorunur(g, "sunucuBolmesi")) << "a server-only setup without its card and button";
    EXPECT_TRUE(gorunur(g, "sunucuKartiYeri"));
    EXPECT_TRUE(gorunur(g, "kurulumBolmesi")) << "the disk can still be set up";

    // Set up with a disk too: the card sits among the disk's sections again.
    a.diskUUID = diskKimligi;
    // The same page stays open while the settings change, so the existing section has to move
    // under the disk's content; the parent check below proves that it did.
    m->ayarlarAta(a);
    EXPECT_TRUE(gorunur(g, "kuruluIcerik"));
    EXPECT_TRUE(gorunur(g, "sunucuBolmesi"));
    EXPECT_EQ(g.findChild<QWidget*>(QStringLiteral("sunucuBolmesi"))->parentWidget()->objectName(),
              "kuruluIcerik");
}

TEST_F(GenelBakisTest, PostponedRowOffersBackUpNow) {
    diskTak();
    // Ten minutes before the test's clock. The file keeps whole seconds, so the expected text
    // further down is built from the same truncated value.
    const double an = saat.simdi() - 600;
    yaz("ertelendi", "takilis\t" + QByteArray::number(qint64(an)) + "\n");
    auto m = kur();
    ASSERT_TRUE(m->a().erteleme);
    GenelBakis g(*m);
    g.show();
    ASSERT_TRUE(gorunur(g, "ertelemeBolmesi"));
    EXPECT_EQ(g.findChild<SimgeliEtiket*>(QStringLiteral("ertelemeSatiri"))->metin(),
              GenelBakis::ertelemeMetni(double(qint64(an)), saat.simdi()));
    EXPECT_FALSE(gorunur(g, "kurulumBolmesi"));
    auto* dugme = g.findChild<QPushButton*>(QStringLiteral("ertelemeYedekle"));
    ASSERT_TRUE(dugme->isEnabled());
    // The first look after launch asked the agent again already; the button asks for a backup.
    QTest::mouseClick(dugme, Qt::LeftButton);
    m->isleriBekle();
    EXPECT_EQ(ajan.alinanlar(), (QStringList{"yeniden-sor", "simdi"}));

    // The text names the time alone today, and the date too for an earlier day.
    const double simdi = 1.75e9;
    EXPECT_FALSE(GenelBakis::ertelemeMetni(simdi - 60, simdi).contains(QStringLiteral("2025")));
    EXPECT_TRUE(GenelBakis::ertelemeMetni(simdi - 3 * 86400, simdi).contains(QStringLiteral("2025")));
    EXPECT_TRUE(GenelBakis::ertelemeMetni(simdi, simdi).startsWith(QStringLiteral("Backup postponed at ")));
}

TEST_F(GenelBakisTest, SectionsFollowTheHistoryAndATapOpensRestore) {
    // Empty history: no timeline and no folder sizes, the progress all the same.
    auto m = kur();
    {
        GenelBakis g(*m);
        g.show();
        EXPECT_TRUE(gorunur(g, "ilerlemeBolmesi"));
        EXPECT_FALSE(gorunur(g, "zamanBolmesi"));
        EXPECT_FALSE(gorunur(g, "kaynakBolmesi"));
        EXPECT_FALSE(gorunur(g, "eskiKopyalar"));
    }

    // Copies of 40 and 2 days ago, the newest with its folder sizes.
    KopyaBilgisi eski = kopya(40), yeni = kopya(2);
    yeni.kaynaklar =
        std::map<QString, double>{{QStringLiteral("Belgeler"), 3e9}, {QStringLiteral("Resimler"), 1e9}};
    gecmisYaz({eski, yeni});
    // The history was written after the model was made, so it comes in with the ticks. The size
    // check stops the test here if it did not.
    tik(*m, 4);
    ASSERT_EQ(m->gecmis().size(), 2u);
    GenelBakis g(*m);
    g.show();
    EXPECT_TRUE(gorunur(g, "zamanBolmesi"));
    EXPECT_TRUE(gorunur(g, "kaynakBolmesi"));
    // The stand-in timeline draws the copies of the last 31 days, the newest selected.
    auto* zaman = g.findChild<ZamanYeri*>(QStringLiteral("zamanCizelgesi"));
    ASSERT_NE(zaman, nullptr);
    // The copy of 40 days ago is in the model's history but outside the timeline's 31 days, so
    // only the one of 2 days ago is listed.
    EXPECT_EQ(zaman->property("adlar").toStringList(), QStringList{yeni.ad});
    EXPECT_EQ(zaman->property("secili").toString(), yeni.ad);
    // Uses the timeline's own formula with its present width, so the click lands on the mark. The
    // page has to be shown before this for the width to be the real one.
    const double x = ZamanYeri::konum(double(yeni.tarih().toSecsSinceEpoch()),
                                      double(QDateTime::currentSecsSinceEpoch()), zaman->width());
    QTest::mouseClick(zaman, Qt::LeftButton, {}, QPoint(int(x), zaman->height() / 2));
    EXPECT_EQ(m->seciliKopya(), yeni.ad);
    EXPECT_EQ(m->bolum(), Bolum::geriYukle);
}

TEST_F(GenelBakisTest, SpeedChartNeedsTheCopyAndThreePoints) {
    diskTak();
    kopyalama(1e10, 1e8);
    auto m = kur();
    GenelBakis g(*m);
    g.show();
    auto* grafik = g.findChild<HizGrafigi*>(QStringLiteral("hizGrafigi"));
    ASSERT_NE(grafik, nullptr);
    int adim = 0;
    // How many ticks pass before the first speed point is left open. The limit of 20 makes a
    // measurement that yields nothing fail at the check below instead of looping forever.
    while (m->hizGecmisi().size() < 2 && adim++ < 20) {
        dolu += 5e7;
        tik(*m);
    }
    // Exactly two points, one short of what the chart needs; the next tick brings the third and
    // the chart appears.
    ASSERT_EQ(m->hizGecmisi().size(), 2);
    EXPECT_FALSE(grafik->isVisibleTo(&g));
    dolu += 5e7;
    tik(*m);
    ASSERT_EQ(m->hizGecmisi().size(), 3);
    EXPECT_TRUE(grafik->isVisibleTo(&g));
    EXPECT_EQ(grafik->noktalar(), m->hizGecmisi());

    // Another stage hides it.
    asama("budama\t1700000000\t4242\n");
    // The points alone do not keep the chart in view: the stage has to be the copy as well.
    tik(*m);
    EXPECT_FALSE(grafik->isVisibleTo(&g));
}

TEST_F(GenelBakisTest, AgeLimitsOfTheTimelineAndTheOldReplacedItems) {
    const double simdi = 1.75e9;
    auto adli = [](double t) {
        KopyaBilgisi k;
        // Only the name is set, so the age has to be read from the time in the name.
        k.ad = Kopyalar::yeniAd(QDateTime::fromSecsSinceEpoch(qint64(t)));
        return k;
    };
    // 31 days are 2678400 seconds. A copy of exactly that age is left out, one a second younger is
    // kept, and so is one dated a day ahead, as after a clock change. The order stays as given.
    const std::vector<KopyaBilgisi> gecmis{adli(simdi - 2678400), adli(simdi - 2678399), adli(simdi + 86400)};
    const auto son = GenelBakis::sonOtuzGun(gecmis, simdi);
    ASSERT_EQ(son.size(), 2u);
    EXPECT_EQ(son[0].ad, gecmis[1].ad);
    EXPECT_EQ(son[1].ad, gecmis[2].ad);

    auto kayit = [](double zaman, const QString& durum, std::optional<QString> damgali) {
        GeriYukleme g;
        g.zaman = zaman;
        g.durum = durum;
        g.damgali = std::move(damgali);
        return g;
    };
    // 30 days are 2592000 seconds. The first two entries stand on either side of that limit; the
    // last two are about 46 days old, so their age cannot be what excludes them.
    const QList<GeriYukleme> kayitlar{
        kayit(simdi - 2592000, GeriYukleme::duruyor, "/a"),         // exactly 30 days: not counted
        kayit(simdi - 2592001, GeriYukleme::duruyor, "/b"),         // a second older: counted
        kayit(simdi - 4000000, GeriYukleme::geriAlindi, "/c"),      // undone
        kayit(simdi - 4000000, GeriYukleme::duruyor, std::nullopt), // nothing kept
    };
    // Only /b meets all three conditions: over the limit, still in the state duruyor, and with a
    // kept item.
    EXPECT_EQ(GenelBakis::eskiKopyalar(kayitlar, simdi), 1);
}
