// The timeline's arithmetic and the widget's pointer handling, on copies given by hand.

#include "core/Kopyalar.h"
#include "ui/main/ZamanCizelgesi.h"
#include "ui/main/ZamanGeometri.h"
#include "tests/ui/main/YedekliDepo.h"

#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A copy at the moment `saniye` (local time, as dated names are) with optional statistics.
KopyaBilgisi kopya(qint64 saniye, std::optional<double> aktarilan = 1000,
                   std::optional<qint64> silinen = {}) {
    KopyaBilgisi b;
    // The name is derived from the moment, so copies that must be told apart need different
    // seconds; the tests below select, highlight and hover by this name.
    b.ad = Kopyalar::yeniAd(QDateTime::fromSecsSinceEpoch(saniye));
    b.aktarilan = aktarilan;
    b.silinen = silinen;
    return b;
}

constexpr qint64 t0 = 1750000000; // a moment in June 2025

} // namespace

// The margin is 4% of one period on each side, and without copies the range ends at moment 0. At
// All the period is the distance between the outermost copies, but at least an hour: one copy
// gives t0 - 3600 - 144 to t0 + 144. At Month the period is 31 days (2678400 s), so copies three
// days apart still get a whole month.
TEST(ZamanGeometriTest, RangeCoversAtMostFortyPeriodsAndAtLeastOne) {
    using namespace ZamanGeometri;
    struct Durum {
        const char* ne;
        std::vector<KopyaBilgisi> bilgiler;
        Olcek olcek;
        double alt, ust;
    } const durumlar[] = {
        {"no copies: the hour before 1970 at All", {}, Olcek::tumu, -3600 * 1.04, 3600 * 0.04},
        {"no copies at Day", {}, Olcek::gun, -86400 * 1.04, 86400 * 0.04},
        {"one copy at All", {kopya(t0)}, Olcek::tumu, t0 - 3744.0, t0 + 144.0},
        {"two copies a day apart at All",
         {kopya(t0), kopya(t0 + 86400)},
         Olcek::tumu,
         t0 - 0.04 * 86400,
         t0 + 86400 * 1.04},
        {"a copy 50 days back is cut at Day",
         {kopya(t0 - 50 * 86400), kopya(t0)},
         Olcek::gun,
         t0 - 40 * 86400 - 0.04 * 86400,
         t0 + 0.04 * 86400},
        {"copies within a week at Month",
         {kopya(t0 - 3 * 86400), kopya(t0)},
         Olcek::ay,
         t0 - 2678400 * 1.04,
         t0 + 2678400 * 0.04},
    };
    for (const Durum& d : durumlar) {
        const Aralik a = aralik(d.bilgiler, d.olcek);
        // The bounds are doubles around 1.75e9, so they are compared to half a second rather than
        // exactly.
        EXPECT_NEAR(a.alt, d.alt, 0.5) << d.ne;
        EXPECT_NEAR(a.ust, d.ust, 0.5) << d.ne;
    }
    // The cut copy is neither drawn nor reachable at Day, and is at All.
    const std::vector<KopyaBilgisi> iki{kopya(t0 - 50 * 86400), kopya(t0)};
    // The answer holds indices into the list, not copies. The Day range reaches back 40.04 days
    // from the newest copy, so index 0 at 50 days falls out and index 1 stays.
    EXPECT_EQ(gosterilen(iki, aralik(iki, Olcek::gun)), std::vector<int>{1});
    EXPECT_EQ(gosterilen(iki, aralik(iki, Olcek::tumu)), (std::vector<int>{0, 1}));
}

TEST(ZamanGeometriTest, VisibleSpanStaysWithinItsBounds) {
    using namespace ZamanGeometri;
    // Two days between the copies make the range 172800 + 2 * 3456 = 179712 s. That is wider than
    // the base span of 86400 * 1.08 = 93312 s, which leaves room to zoom out before the range
    // stops it.
    const std::vector<KopyaBilgisi> b{kopya(t0 - 2 * 86400), kopya(t0)};
    const Aralik a = aralik(b, Olcek::gun);
    struct Durum {
        double carpan;
        double beklenen;
    } const durumlar[] = {
        {1, 93312},           // the base span
        {200, 1800},          // never below half an hour
        {0.05, a.genislik()}, // never beyond the range (two days and the margins)
        {2, 46656},
    };
    // The span is the base divided by the factor, then bounded. Factor 200 would give 466.56 s and
    // is raised to 1800; factor 0.05 would give 1866240 s and is cut to the width of the range.
    for (const Durum& d : durumlar)
        EXPECT_NEAR(gorunur(Olcek::gun, a, carpanSinirla(d.carpan)), d.beklenen, 0.5) << d.carpan;
    EXPECT_EQ(carpanSinirla(1000), 200);
    EXPECT_EQ(carpanSinirla(0.001), 0.05);
}

TEST(ZamanGeometriTest, BarsHeightColourAndOpacity) {
    using namespace ZamanGeometri;
    const KopyaBilgisi buyuk = kopya(t0, 1e9, 3);
    const KopyaBilgisi sifir = kopya(t0 + 60, 0);
    const KopyaBilgisi bos = kopya(t0 + 120, std::nullopt, 1);
    const std::vector<KopyaBilgisi> b{buyuk, sifir, bos};
    const double en = enBuyuk(b);
    EXPECT_EQ(en, 1e9);
    // Without a single transfer figure the maximum falls back to 1, so heights still have a
    // non-zero value to be measured against.
    EXPECT_EQ(enBuyuk({bos}), 1);
    EXPECT_DOUBLE_EQ(boy(buyuk, en), 1.0);
    // A copy that transferred nothing and one without a figure share the floor of 0.18, so both
    // still get a bar.
    EXPECT_DOUBLE_EQ(boy(sifir, en), 0.18);
    EXPECT_DOUBLE_EQ(boy(bos, en), 0.18);
    struct Durum {
        // A reference, so the copies above must outlive the table; they are locals of the same
        // test.
        const KopyaBilgisi& k;
        QSet<QString> vurgulu;
        CubukRengi renk;
    } const durumlar[] = {
        {buyuk, {}, CubukRengi::vurgu},
        {bos, {}, CubukRengi::istatistiksiz},
        {bos, {bos.ad}, CubukRengi::vurgulu}, // highlighted wins over no statistics
        {buyuk, {sifir.ad}, CubukRengi::vurgu},
    };
    for (const Durum& d : durumlar)
        EXPECT_EQ(renk(d.k, d.vurgulu), d.renk) << d.k.ad.toStdString();
    // Either name argument matching the copy gives full opacity; with neither given the bar rests
    // at 0.55. The last case shows that a match in the third argument counts even when the second
    // names another copy.
    EXPECT_EQ(opaklik(buyuk, std::nullopt, std::nullopt), 0.55);
    EXPECT_EQ(opaklik(buyuk, buyuk.ad, std::nullopt), 1.0);
    EXPECT_EQ(opaklik(buyuk, sifir.ad, buyuk.ad), 1.0);
}

TEST(ZamanGeometriTest, NearestCopyWithinTheTapTolerance) {
    using namespace ZamanGeometri;
    const std::vector<KopyaBilgisi> b{kopya(t0), kopya(t0 + 100), kopya(t0 + 200)};
    const std::vector<int> hepsi{0, 1, 2};
    // One unit of x per ten seconds, starting at t0: the bars stand at 0, 10 and 20.
    const auto konum = [](double an) -> std::optional<double> { return (an - t0) / 10; };
    struct Durum {
        double x;
        std::optional<int> beklenen;
    } const durumlar[] = {
        {0, 0},   {5, 0}, // a tie in time goes to the earlier copy
        {5.1, 1}, {15, 1}, {20, 2}, {43.9, 2}, {44, std::nullopt}, {-23.9, 0}, {-24, std::nullopt},
    };
    // The moment and x describe the same point, x * 10 seconds after t0. The nearest copy is
    // chosen first, then its bar must lie less than 24 units away: x = 43.9 is 23.9 from the bar
    // at 20 and hits, 44 does not.
    for (const Durum& d : durumlar)
        EXPECT_EQ(enYakin(b, hepsi, t0 + d.x * 10, d.x, konum), d.beklenen) << d.x;
    EXPECT_EQ(enYakin(b, {}, t0, 0, konum), std::nullopt);
    // The bar of copy 0 would be just 10 units away, but the list of shown copies holds index 2
    // alone, whose bar is 30 units away.
    EXPECT_EQ(enYakin(b, {2}, t0 - 100, -10, konum), std::nullopt); // only shown copies count
}

TEST(ZamanGeometriTest, AxisStepsAndMarks) {
    using namespace ZamanGeometri;
    using B = Adim::Birim;
    struct Durum {
        // Length of the axis in days, turned into seconds at the call. The upper limits belong to
        // the finer step: exactly 2 days still gets hours, 2.01 gets days.
        double gun;
        bool kucuk;
        Adim adim;
    } const durumlar[] = {
        {2, false, {B::saat, 3}}, {2, true, {B::saat, 6}},  {2.01, false, {B::gun, 1}},
        {10, false, {B::gun, 1}}, {30, false, {B::gun, 7}}, {62, true, {B::gun, 14}},
        {100, false, {B::ay, 2}}, {401, false, {B::ay, 3}}, {800, false, {B::ay, 6}},
        {800, true, {B::ay, 12}},
    };
    for (const Durum& d : durumlar)
        EXPECT_EQ(eksenAdimi(d.gun * 86400, d.kucuk), d.adim) << d.gun << (d.kucuk ? " compact" : "");
    // Day marks start at the first local midnight at or after the lower end and step by the count.
    const QDateTime bas(QDate(2025, 3, 10), QTime(15, 30));
    const double alt = double(bas.toSecsSinceEpoch());
    // From 10 March 15:30 to 15 March 15:30 the marks are the midnights of 11, 13 and 15 March,
    // hence three.
    const auto m = isaretler(alt, alt + 5 * 86400, {B::gun, 2});
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m[0], QDateTime(QDate(2025, 3, 11), QTime(0, 0)));
    EXPECT_EQ(m[1], QDateTime(QDate(2025, 3, 13), QTime(0, 0)));
    // Month marks follow the same rule from the first day of a month: 1 April is the first one
    // after 10 March, and a step of two leads to 1 June.
    const auto ay = isaretler(alt, alt + 200 * 86400, {B::ay, 2});
    ASSERT_FALSE(ay.empty());
    EXPECT_EQ(ay[0], QDateTime(QDate(2025, 4, 1), QTime(0, 0)));
    EXPECT_EQ(ay[1], QDateTime(QDate(2025, 6, 1), QTime(0, 0)));
}

TEST(ZamanCizelgesiTest, HoverAndClickFindTheBarUnderThePointer) {
    ZamanCizelgesi c;
    c.resize(800, 160);
    const std::vector<KopyaBilgisi> b{kopya(t0 - 3 * 86400), kopya(t0 - 86400), kopya(t0, std::nullopt, 2)};
    c.ayarla(b, b[1].ad, {}, Olcek::hafta);
    c.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&c));
    EXPECT_EQ(c.gosterilenAdlar().size(), 3);
    QStringList secilen;
    QObject::connect(&c, &ZamanCizelgesi::secildi, [&](const QString& ad) { secilen << ad; });
    const auto x = c.xKonumu(b[1].ad);
    ASSERT_TRUE(x);
    const int y = int(c.cizimAlani().center().y());
    // Five pixels beside the bar, to show that the pointer need not hit it exactly.
    QTest::mouseMove(&c, QPoint(int(*x) + 5, y));
    EXPECT_EQ(c.uzerinde(), b[1].ad);
    QTest::mouseClick(&c, Qt::LeftButton, {}, QPoint(int(*x) + 5, y));
    EXPECT_EQ(secilen, QStringList{b[1].ad});
    // Far from every bar: no hover, no selection.
    const auto x2 = c.xKonumu(b[2].ad);
    ASSERT_TRUE(x2);
    const int uzak = int((*x + *x2) / 2);
    // Checks the premise of the next steps: the midpoint must lie outside the 24 pixel tolerance.
    // One day of the 653184 s week span takes at most about 106 of the 800 pixels, so half of it
    // is roughly 50.
    ASSERT_GT(*x2 - uzak, 24);
    QTest::mouseMove(&c, QPoint(uzak, y));
    EXPECT_EQ(c.uzerinde(), std::nullopt);
    QTest::mouseClick(&c, Qt::LeftButton, {}, QPoint(uzak, y));
    EXPECT_EQ(secilen.size(), 1);

    // Zoom stays within bounds and a new scale resets it and scrolls to the newest copy.
    c.carpanAta(1e6);
    EXPECT_EQ(c.carpan(), 200);
    // 653184 is seven days with both 4% margins. Divided by 200 it is 3265.92 s, still above the
    // half-hour minimum, so the factor alone decides here.
    EXPECT_NEAR(c.gorunurSure(), 653184.0 / 200, 0.01);
    c.ayarla(b, b[1].ad, {}, Olcek::gun);
    EXPECT_EQ(c.carpan(), 1);
    // The right edge of the view meets the upper end of the range, which is what puts the newest
    // copy in sight.
    EXPECT_NEAR(c.solKenar() + c.gorunurSure(), ZamanGeometri::aralik(b, Olcek::gun).ust, 1);
}
