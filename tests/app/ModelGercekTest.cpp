// Back Up Now from the model to a finished copy: the marker placed by the model, the real agent
// started the way the direct mode starts it, a real image on a loop volume, and the model reading
// the outcome back.

#include "app/model/Model.h"

#include "core/DiskImaj.h"
#include "core/Dosya.h"
#include "core/Kilit.h"
#include "core/KopyaBilgisi.h"
#include "core/Kopyalar.h"
#include "core/Yol.h"
#include "tests/support/GercekAjan.h"
#include "tests/support/ElleSaat.h"
#include "tests/support/GeciciOrtam.h"
#include "tests/support/Program.h"
#include "tests/support/TestDepo.h"
#include "tests/support/TestGrubu.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/wait.h>

OMBREL_TEST_GRUBU(ModelGercekTest, "root;slow");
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
    GercekAjan ajan;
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

namespace {

// Ticks until one that lists the copies has been published.
void listeTiki(Model& m) {
    while (m.sayac() % 4 != 0)
        m.yenile();
    m.yenile();
    m.isleriBekle();
}

KopyaBilgisi rakamli(const QString& ad, double boyut) {
    KopyaBilgisi k;
    k.ad = ad;
    k.toplamBoyut = boyut;
    k.dosyaSayisi = 2;
    k.kaynaklar = std::map<QString, double>{{QStringLiteral("Belgeler"), boyut}};
    return k;
}

} // namespace

// A finished copy gets its name first and its record a moment later. A window that rewrote the
// history from the records in between would leave the newest copy without figures once its rewrite
// lands after the engine's own: the overview then showed "Backed up —" and no folders until a
// restart. While a run holds the lock the window leaves the history to the run; once idle with the
// image attached, a history that differs from the records is written again and the figures show.
TEST(ModelGercekTest, TheNewestCopysFiguresReachTheOverviewWhenItsRecordComesAfterItsName) {
    GeciciOrtam ortam;
    ortam.dosya("ev/Belgeler/a.txt", "a\n");
    Ayarlar a;
    a.kaynaklar = {ortam.yol("ev/Belgeler")};
    a.otomatikCikar = false;
    TestDepo depo(ortam, a);
    TEST_DEPOSU_YOKSA_ATLA(depo);
    // A run that fails first: the store does not open with a wrong password.
    EXPECT_NE(ombrel({"--yedekle"}, {{"OMBREL_TEST_PAROLA", QStringLiteral("yanlış parola")}}).kod, 0);
    ASSERT_EQ(Disk::imajiBagla(depo.imaj(), depo.ayarlar(), false), std::nullopt);

    const QString ilk = QStringLiteral("2026-12-19_115532"), yeni = QStringLiteral("2026-12-19_121000");
    ASSERT_TRUE(QDir().mkpath(Yol::yedekler() + "/" + ilk + "/Belgeler"));
    Kopyalar::bilgiYaz(rakamli(ilk, 1000));

    ElleSaat saat;
    GercekAjan ajan;
    ModelOrtami o;
    o.saat = &saat;
    o.ajan = &ajan;
    o.zamanlayici = false;
    Model m(o);
    m.isleriBekle();
    listeTiki(m);
    ASSERT_EQ(m.a().sonuc, Yedekleme::KosuSonucu::hata);
    ASSERT_EQ(m.gecmis().size(), 1u);
    ASSERT_EQ(m.gecmis().back().toplamBoyut, 1000.0);

    // A run holds the lock; its copy has its name and no record yet.
    ASSERT_TRUE(Kilit::al());
    ASSERT_TRUE(QDir().mkpath(Yol::yedekler() + "/" + yeni + "/Belgeler"));
    ASSERT_TRUE(Dosya::atomikYaz(Yol::sonYedek(), "19 Dec 2026 12:10"));
    m.yenile();
    m.isleriBekle();
    listeTiki(m);
    EXPECT_TRUE(m.a().calisiyor);
    EXPECT_EQ(m.kopyalar(), (QStringList{ilk, yeni}));
    // The history is the run's to write.
    EXPECT_EQ(Kopyalar::gecmis().size(), 1u);

    // The record arrives; the run ends without its own rewrite reaching the file (as when the
    // window's rewrite of older records landed after it).
    Kopyalar::bilgiYaz(rakamli(yeni, 5000));
    Kilit::birak();
    listeTiki(m);
    EXPECT_FALSE(m.a().calisiyor);
    ASSERT_EQ(m.gecmis().size(), 2u);
    EXPECT_EQ(m.gecmis().back().ad, yeni);
    EXPECT_EQ(m.gecmis().back().toplamBoyut, 5000.0);
    ASSERT_TRUE(m.gecmis().back().kaynaklar);
    EXPECT_EQ(m.gecmis().back().kaynaklar->at(QStringLiteral("Belgeler")), 5000.0);
    EXPECT_EQ(Kopyalar::gecmis(), m.gecmis());
    ASSERT_EQ(m.bilgiler().size(), 2u);
    EXPECT_EQ(m.bilgiler().back().toplamBoyut, 5000.0);
    EXPECT_EQ(Disk::imajiAyir(), std::nullopt);
}
