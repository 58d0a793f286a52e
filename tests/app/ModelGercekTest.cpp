// Back Up Now from the model to a finished copy: the marker placed by the model, the real agent
// started the way the direct mode starts it, a real image on a loop volume, and the model reading
// the outcome back.

#include "app/model/Model.h"

#include "core/Dosya.h"
#include "core/Kopyalar.h"
#include "core/Yol.h"
#include "tests/support/DogrudanAjan.h"
#include "tests/support/ElleSaat.h"
#include "tests/support/GeciciOrtam.h"
#include "tests/support/Program.h"
#include "tests/support/TestDepo.h"

#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/wait.h>

TEST(ModelGercekTest, BackUpNowMakesACopyThroughTheAgent) {
    GeciciOrtam ortam;
    ortam.dosya("ev/Belgeler/a.txt", "a\n");
    ortam.dosya("ev/Belgeler/alt/b.txt", "b\n");
    Ayarlar a;
    a.kaynaklar = {ortam.yol("ev/Belgeler")};
    a.otomatikCikar = false;
    TestDepo depo(ortam, a);
    TEST_DEPOSU_YOKSA_ATLA(depo);

    ElleSaat saat;
    DogrudanAjan ajan;
    // The watch's checks wait for the agent run to end, so the request is seen as taken once the
    // run has consumed the marker; the run is reaped below.
    saat.beklerken = [&] {
        if (ajan.pid > 0) {
            siginfo_t bilgi{};
            ::waitid(P_PID, id_t(ajan.pid.load()), &bilgi, WEXITED | WNOWAIT);
        }
    };
    ModelOrtami o;
    o.saat = &saat;
    o.ajan = &ajan;
    o.zamanlayici = false;
    Model m(o);
    m.isleriBekle();
    ASSERT_TRUE(m.a().diskBagli);
    ASSERT_TRUE(m.a().imajVar);
    EXPECT_FALSE(m.sonuc());

    m.simdiYedekle();
    m.isleriBekle();
    ASSERT_GT(ajan.pid, 0);
    int durum = 0;
    ASSERT_EQ(::waitpid(ajan.pid, &durum, 0), ajan.pid);
    EXPECT_TRUE(WIFEXITED(durum) && WEXITSTATUS(durum) == 0) << Dosya::oku(Yol::gunluk())->toStdString();
    EXPECT_EQ(ajan.baslatmalar, 1);
    EXPECT_FALSE(QFileInfo::exists(Yol::simdi()));
    EXPECT_FALSE(m.mesaj());

    // The model reads the outcome back.
    m.yenile();
    m.isleriBekle();
    EXPECT_EQ(m.a().asama, Yedekleme::Asama::bosta);
    EXPECT_EQ(m.a().sonuc, Yedekleme::KosuSonucu::bitti);
    EXPECT_FALSE(m.a().sonYedek.isEmpty());
    ASSERT_TRUE(m.sonuc());
    EXPECT_FALSE(m.a().gunluk.isEmpty());

    // One dated copy holds the files; the model lists it while the image is open for browsing.
    ASSERT_EQ(ombrel({"--ac"}).kod, 0);
    while (m.sayac() % 4 != 0)
        m.yenile();
    m.yenile();
    m.isleriBekle();
    ASSERT_EQ(m.kopyalar().size(), 1);
    ASSERT_EQ(m.bilgiler().size(), 1u);
    EXPECT_TRUE(QFileInfo::exists(Yol::yedekler() + "/" + m.kopyalar().front() + "/Belgeler/alt/b.txt"));
    EXPECT_EQ(ombrel({"--kapat"}).kod, 0);
}
