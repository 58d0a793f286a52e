// The status cards: the health of the newest copy at its day and week boundaries, the cards' texts
// with and without copies and disk, the disk bar's other files never below zero, the folder sizes'
// order and smallest bar, and the speed chart's marks, labels and curve.

#include "ui/main/DurumKartlari.h"

#include "core/Kopyalar.h"
#include "tests/ui/main/PencereDuzenegi.h"
#include "ui/main/DiskCubugu.h"
#include "ui/main/HizGrafigi.h"
#include "ui/main/KaynakBoyutlari.h"

#include <QLabel>
#include <cmath>

namespace {

class DurumKartlariTest : public PencereDuzenegi {};

KopyaBilgisi adli(double t) {
    KopyaBilgisi k;
    k.ad = Kopyalar::yeniAd(QDateTime::fromSecsSinceEpoch(qint64(t)));
    return k;
}

} // namespace

TEST(DurumKartlariSaglikTest, AgeBoundariesOfTheNewestCopyAndAFailedLastRun) {
    const double simdi = 1.75e9;
    KopyaBilgisi tarihsiz;
    tarihsiz.ad = QStringLiteral("eski-duzen");
    using Yedekleme::KosuSonucu;
    const struct {
        std::optional<KopyaBilgisi> son;
        std::optional<KosuSonucu> kosu;
        Renk::Rol renk;
        const char* metin;
    } durumlar[] = {
        {std::nullopt, std::nullopt, Renk::Rol::ikincil, "No backup yet"},
        {adli(simdi - 60), std::nullopt, Renk::Rol::yesil, "Up to date"},
        {adli(simdi - 86400), std::nullopt, Renk::Rol::yesil, "Up to date"},
        {adli(simdi - 86401), std::nullopt, Renk::Rol::turuncu, "A few days old"},
        {adli(simdi - 7 * 86400), std::nullopt, Renk::Rol::turuncu, "A few days old"},
        {adli(simdi - 7 * 86400 - 1), std::nullopt, Renk::Rol::kirmizi, "Back up soon"},
        {tarihsiz, std::nullopt, Renk::Rol::kirmizi, "Back up soon"},
        // After a run that failed, the copy before it is no longer up to date.
        {adli(simdi - 60), KosuSonucu::hata, Renk::Rol::turuncu, "The last attempt failed"},
        {adli(simdi - 7 * 86400), KosuSonucu::hata, Renk::Rol::turuncu, "The last attempt failed"},
        {adli(simdi - 7 * 86400 - 1), KosuSonucu::hata, Renk::Rol::kirmizi, "Back up soon"},
        {std::nullopt, KosuSonucu::hata, Renk::Rol::ikincil, "No backup yet"},
        // A run that made a copy, was postponed or stopped, or had nothing to do failed in nothing.
        {adli(simdi - 60), KosuSonucu::bitti, Renk::Rol::yesil, "Up to date"},
        {adli(simdi - 60), KosuSonucu::ertelendi, Renk::Rol::yesil, "Up to date"},
        {adli(simdi - 60), KosuSonucu::durduruldu, Renk::Rol::yesil, "Up to date"},
        {adli(simdi - 60), KosuSonucu::iptal, Renk::Rol::yesil, "Up to date"},
    };
    for (const auto& d : durumlar) {
        const auto s = DurumKartlari::saglik(d.son, simdi, d.kosu);
        EXPECT_EQ(s.renk, d.renk) << d.metin;
        EXPECT_EQ(s.metin, QLatin1String(d.metin));
    }
}

TEST(DurumKartlariMetinTest, CardsWithAndWithoutCopiesAndDisk) {
    const double simdi = 1.75e9;
    const auto bos = DurumKartlari::metinler({}, std::nullopt, simdi);
    EXPECT_EQ(bos.sonYedek, QStringLiteral("—"));
    EXPECT_EQ(bos.saglik, QStringLiteral("No backup yet"));
    EXPECT_EQ(bos.sayi, QStringLiteral("0"));
    EXPECT_TRUE(bos.beri.isEmpty());
    EXPECT_EQ(bos.boyut, QStringLiteral("—"));
    EXPECT_TRUE(bos.dosyalar.isEmpty());
    EXPECT_FALSE(bos.diskVar);
    EXPECT_EQ(bos.disk, QStringLiteral("Not connected"));
    EXPECT_FALSE(DurumKartlari::metinler({}, DiskDolulugu{}, simdi).diskVar);

    KopyaBilgisi son = adli(simdi - 2 * 3600);
    son.toplamBoyut = 48.2e9;
    son.dosyaSayisi = 183204;
    const auto t =
        DurumKartlari::metinler({adli(simdi - 30 * 86400), son}, DiskDolulugu{500e9, 120e9, 300e9}, simdi);
    EXPECT_EQ(t.sonYedek, QStringLiteral("2 hours ago"));
    EXPECT_EQ(t.sayi, QStringLiteral("2"));
    EXPECT_TRUE(t.beri.startsWith(QStringLiteral("since ")));
    EXPECT_EQ(t.boyut, QStringLiteral("48.2 GB"));
    EXPECT_EQ(t.dosyalar, QStringLiteral("183,204 files"));
    EXPECT_TRUE(t.diskVar);
    EXPECT_EQ(t.disk, QStringLiteral("120 GB free of 500 GB"));
}

TEST_F(DurumKartlariTest, CardsShowTheModelsHistoryAndDisk) {
    KopyaBilgisi k = kopya(0.5);
    k.toplamBoyut = 2e9;
    gecmisYaz({kopya(3), k});
    diskTak();
    auto m = kur();
    DurumKartlari kartlar(*m);
    kartlar.show();
    EXPECT_EQ(bul<QLabel>(&kartlar, "yedekSayisi")->text(), QStringLiteral("2"));
    EXPECT_EQ(bul<QLabel>(&kartlar, "saglik")->text(), QStringLiteral("Up to date"));
    EXPECT_EQ(bul<QLabel>(&kartlar, "yedekBoyutu")->text(), QStringLiteral("2 GB"));
    EXPECT_FALSE(bul<QLabel>(&kartlar, "dosyaSayisi")->isVisible());
    // The fake volume reports no size: the disk card says so.
    EXPECT_EQ(m->disk().has_value() && m->disk()->toplam > 0,
              bul<DiskCubugu>(&kartlar, "diskCubugu")->isVisible());
    EXPECT_NE(bul<QLabel>(&kartlar, "diskBagliDegil")->isVisible(),
              bul<DiskCubugu>(&kartlar, "diskCubugu")->isVisible());
}

// The card beside a failed run's result: not "Up to date" in green while the engine rests after the
// failure, and again so once a run made a copy.
TEST_F(DurumKartlariTest, AFailedRunTakesUpToDateAwayUntilARunMakesACopy) {
    gecmisYaz({kopya(0.1)});
    diskTak();
    bosta("hata");
    auto m = kur();
    DurumKartlari kartlar(*m);
    kartlar.show();
    auto* saglik = bul<QLabel>(&kartlar, "saglik");
    EXPECT_EQ(saglik->text(), QStringLiteral("The last attempt failed"));
    EXPECT_EQ(saglik->property("renk").toInt(), int(Renk::Rol::turuncu));
    bosta("bitti");
    tik(*m);
    EXPECT_EQ(saglik->text(), QStringLiteral("Up to date"));
    EXPECT_EQ(saglik->property("renk").toInt(), int(Renk::Rol::yesil));
}

TEST(DiskCubuguTest, OtherFilesNeverGoBelowZero) {
    EXPECT_EQ(DiskCubugu::diger(DiskDolulugu{500e9, 120e9, 300e9}), 80e9);
    EXPECT_EQ(DiskCubugu::diger(DiskDolulugu{100e9, 80e9, 40e9}), 0);
    EXPECT_EQ(DiskCubugu::ipucu(DiskDolulugu{100e9, 80e9, 40e9}),
              QStringLiteral("Backups 40 GB · other files Zero KB · free 80 GB"));
    DiskCubugu c;
    c.ata(DiskDolulugu{500e9, 120e9, 300e9});
    EXPECT_EQ(c.toolTip(), QStringLiteral("Backups 300 GB · other files 80 GB · free 120 GB"));
    EXPECT_EQ(c.height(), 12);
    EXPECT_EQ(DiskDolulugu{}, (DiskDolulugu{0, 0, 0}));
}

TEST(KaynakBoyutlariTest, LargestFirstAndNoBarNarrowerThanFourPixels) {
    const std::map<QString, double> k{{"b", 5}, {"a", 5}, {"c", 9}, {"d", 0}};
    const auto s = KaynakBoyutlari::sirali(k);
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(s[0].first, QStringLiteral("c"));
    EXPECT_EQ(s[1].first, QStringLiteral("a"));
    EXPECT_EQ(s[2].first, QStringLiteral("b"));
    EXPECT_EQ(s[3].first, QStringLiteral("d"));
    EXPECT_EQ(KaynakBoyutlari::cubukGenisligi(0, 19, 400), 4);
    EXPECT_EQ(KaynakBoyutlari::cubukGenisligi(9, 18, 400), 200);
    // Sizes that add up to nothing: a total of 1.
    EXPECT_EQ(KaynakBoyutlari::cubukGenisligi(0, 0, 400), 4);

    KaynakBoyutlari w;
    w.ata(k);
    QStringList adlar;
    for (QWidget* satir : w.findChildren<QWidget*>(QStringLiteral("kaynak"), Qt::FindDirectChildrenOnly))
        adlar << satir->property("ad").toString();
    EXPECT_EQ(adlar, (QStringList{"c", "a", "b", "d"}));
}

TEST(HizGrafigiTest, MarksLabelsAndACurveThatDoesNotOvershoot) {
    EXPECT_EQ(HizGrafigi::isaretler(0), QList<double>{0});
    EXPECT_EQ(HizGrafigi::isaretler(std::nan("")), QList<double>{0});
    EXPECT_EQ(HizGrafigi::isaretler(5e6), (QList<double>{0, 2e6, 4e6, 6e6}));
    EXPECT_EQ(HizGrafigi::isaretler(30e6), (QList<double>{0, 10e6, 20e6, 30e6}));
    EXPECT_EQ(HizGrafigi::etiket(2e6), QStringLiteral("2 MB/s"));
    EXPECT_TRUE(HizGrafigi::etiket(std::nan("")).isEmpty());

    // A step in the data: the curve stays between its neighbours' values.
    const QList<QPointF> p{{0, 10}, {10, 10}, {20, 50}, {30, 50}, {40, 20}};
    const QPainterPath yol = HizGrafigi::egri(p);
    for (int i = 0; i <= 400; ++i) {
        const QPointF n = yol.pointAtPercent(i / 400.0);
        EXPECT_GE(n.y(), 10 - 1e-6);
        EXPECT_LE(n.y(), 50 + 1e-6);
    }
    EXPECT_EQ(yol.currentPosition(), p.last());

    // Two samples of the same time and speed are two points.
    EXPECT_NE(HizNoktasi::yeni(1, 2), HizNoktasi::yeni(1, 2));
}
