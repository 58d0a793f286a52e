// Back Up Now pressed in the overview makes a real copy: the agent started as the direct mode starts
// it, a real image on a loop volume, the run shown as progress while it lasts and as the result
// card once it is over. Needs root for the loop volume; runs on the platform the test executable
// was given (offscreen, or xcb under Xvfb).

#include "ui/main/GenelBakis.h"

#include "app/model/Model.h"
#include "core/Dosya.h"
#include "core/Yol.h"
#include "tests/support/GercekAjan.h"
#include "tests/support/ElleSaat.h"
#include "tests/support/GeciciOrtam.h"
#include "tests/support/TestDepo.h"
#include "tests/support/TestGrubu.h"
#include "ui/main/IlerlemeGorunumu.h"
#include "ui/main/SimgeliEtiket.h"
#include "ui/main/SonucKarti.h"

#include <QAction>
#include <QLabel>
#include <QTest>
#include <QThread>
#include <QToolBar>
#include <gtest/gtest.h>
#include <sys/wait.h>

// A real store on a loop volume and a backup run of the executable.
OMBREL_TEST_GRUBU(GercekYedekTest, "root");
TEST(GercekYedekTest, BackUpNowFromTheOverviewShowsProgressThenTheResultCard) {
    GeciciOrtam ortam;
    // Enough files that the run lasts a few of the window's looks.
    for (int i = 0; i < 1500; ++i)
        ortam.dosya(QStringLiteral("ev/Belgeler/k%1/d%2.txt").arg(i % 30).arg(i), QByteArray(2000, 'x'));
    Ayarlar a;
    a.kaynaklar = {ortam.yol("ev/Belgeler")};
    a.otomatikCikar = false;
    TestDepo depo(ortam, a);
    TEST_DEPOSU_YOKSA_ATLA(depo);

    ElleSaat saat;
    GercekAjan ajan;
    // The watch after the start looks in real time, so that it sees the run take the request
    // while the run goes on (and the window can see it working).
    saat.beklerken = [] { QThread::msleep(200); };
    ModelOrtami o;
    o.saat = &saat;
    o.ajan = &ajan;
    o.tamDisk = [] { return true; };
    o.zamanlayici = false;
    Model m(o);
    m.isleriBekle();
    ASSERT_TRUE(m.a().imajVar);

    GenelBakis g(m);
    g.resize(900, 700);
    g.show();
    auto* baslik = g.findChild<SimgeliEtiket*>(QStringLiteral("ilerlemeBasligi"));
    ASSERT_NE(baslik, nullptr);
    EXPECT_EQ(baslik->metin(), QStringLiteral("Ready"));
    QAction* yedekle = g.findChild<QAction*>(QStringLiteral("simdiYedekle"));
    ASSERT_TRUE(yedekle->isEnabled());

    // The press returns at once; the window looks again as its poller would until the run ends.
    // The agent is started from the model's watch, on its own thread.
    QTest::mouseClick(g.araclar()->widgetForAction(yedekle), Qt::LeftButton);
    QStringList gorulen;
    int durum = 0;
    for (;;) {
        m.yenile();
        m.isleriBekle();
        // A stage of the run (the agent may hold the lock a moment before it writes one).
        const bool asamada = m.a().calisiyor && m.a().asama != Yedekleme::Asama::bosta;
        if (asamada && (gorulen.isEmpty() || gorulen.last() != baslik->metin())) gorulen << baslik->metin();
        if (m.a().calisiyor) {
            EXPECT_FALSE(yedekle->isEnabled());
            EXPECT_TRUE(g.findChild<QAction*>(QStringLiteral("durdur"))->isEnabled());
        }
        if (ajan.pid > 0 && ::waitpid(ajan.pid, &durum, WNOHANG) == ajan.pid) break;
        QTest::qWait(20);
    }
    EXPECT_TRUE(WIFEXITED(durum) && WEXITSTATUS(durum) == 0) << Dosya::oku(Yol::gunluk())->toStdString();
    EXPECT_FALSE(gorulen.isEmpty()) << "the run was never seen as progress";
    for (const QString& b : gorulen)
        EXPECT_NE(b, QStringLiteral("Ready"));

    // Over: the result card in the progress section, Back Up Now offered again.
    m.yenile();
    m.isleriBekle();
    ASSERT_TRUE(m.sonuc());
    auto* ilerleme = g.findChild<IlerlemeGorunumu*>();
    ASSERT_TRUE(ilerleme && ilerleme->kart());
    EXPECT_TRUE(ilerleme->kart()->isVisible());
    EXPECT_EQ(ilerleme->kart()->findChild<QLabel*>(QStringLiteral("sonucBasligi"))->text(),
              m.sonuc()->baslik);
    EXPECT_EQ(
        ilerleme->kart()->findChild<QLabel*>(QStringLiteral("sonucSimgesi"))->property("simge").toString(),
        SonucKarti::simge(m.sonuc()->tur));
    EXPECT_TRUE(SonucTurleri::basarili(m.sonuc()->tur));
    EXPECT_TRUE(yedekle->isEnabled());
}
