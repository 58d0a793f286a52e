// The screenshot hook's stress: a model of its own whose busy flag flips every 2 ms, and the
// General tab wrapped so that every recomputation runs a child program before it redraws.

#include "shell/DenemeKancalari.h"

#include "app/model/Model.h"
#include "shell/GovdedeKomut.h"
#include "tests/support/GeciciOrtam.h"

#include <QApplication>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QWidget* ekranPenceresi() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "ekranGoruntusu") return w;
    return nullptr;
}

} // namespace

TEST(DenemeKancalariTest, TheScreenshotsStressFlipsTheBusyFlagOfAModelOfItsOwn) {
    GeciciOrtam o;
    o.ayarla("OMBREL_EKRAN_SEKME", "genel");
    o.ayarla("OMBREL_EKRAN_STRES_SN", "0.3");
    o.ayarla("OMBREL_EKRAN_BOY", "600");
    const QString png = o.yol("ekran.png");
    bool kapandi = false;
    DenemeKancalari::ekranGoruntusu(png, [&] { kapandi = true; });
    QWidget* pencere = ekranPenceresi();
    ASSERT_NE(pencere, nullptr);
    // The view's model is the window's own, not one the application shows elsewhere.
    auto* m = pencere->findChild<Model*>();
    ASSERT_NE(m, nullptr);
    auto* govde = pencere->findChild<GovdedeKomut*>("govdedeKomut");
    ASSERT_NE(govde, nullptr);
    QWidget* ayarlar = govde->findChild<QWidget*>("genelAyarlar");
    ASSERT_NE(ayarlar, nullptr);
    QSignalSpy degisti(m, &Model::mesgulDegisti);
    QList<bool> etkinlik;
    QObject::connect(m, &Model::mesgulDegisti, govde, [&] { etkinlik << ayarlar->isEnabled(); });
    const int once = govde->hesaplama();
    ASSERT_TRUE(QTest::qWaitFor([&] { return kapandi; }, 20000));
    // Every flip of the flag recomputed the view, which then showed the tab disabled while busy. How
    // many flips fit in the stress time depends on the machine's load: at least one each way.
    EXPECT_GE(degisti.count(), 2);
    EXPECT_GE(govde->hesaplama() - once, degisti.count());
    ASSERT_GE(etkinlik.size(), 2);
    EXPECT_NE(etkinlik[0], etkinlik[1]);
    EXPECT_FALSE(QImage(png).isNull());
    delete pencere;
}
