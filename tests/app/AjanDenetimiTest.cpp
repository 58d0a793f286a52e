// The model's agent seam on the installer: the guard, installing and removing, and one run started
// by the service manager or, without one, by the direct mode's start.

#include "app/model/AjanDenetimi.h"

#include "core/Yol.h"
#include "platform/fake/KayitAjanServisi.h"
#include "tests/support/GeciciOrtam.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

TEST(AjanDenetimiTest, StartsGoToTheManagerOrTheDirectModeAndChangesFollowTheGuard) {
    GeciciOrtam ortam;
    // A test build with its own identifier, allowed to touch its own jobs.
    ortam.dosya("onek/share/dravik-ombrel/Info.json",
                "{\"CFBundleIdentifier\": \"com.dravik.ombrel.deneme\"}");
    ortam.ayarla("OMBREL_ONEK", ortam.yol("onek"));
    ortam.ayarla("OMBREL_AJAN_DENE", QString());
    KayitAjanServisi servis;
    servis.klasor = ortam.ev() + "/.config/systemd/user";
    int dogrudan = 0;
    KurulumAjanDenetimi ajan({servis, QStringLiteral("/opt/Dravik Ombrel/bin/dravik-ombrel"),
                              QStringLiteral(OMBREL_KAYNAK_KOKU "/resources"), true,
                              [] { return std::nullopt; }, [&] { ++dogrudan; },
                              [](std::chrono::milliseconds) {}});
    const QString etiket = Yol::ajanEtiketi();
    ASSERT_TRUE(ajan.dokunulur());
    EXPECT_FALSE(ajan.kurulu());
    EXPECT_EQ(ajan.kur(), std::nullopt);
    EXPECT_TRUE(ajan.kurulu());
    EXPECT_EQ(ajan.baslat().kod, 0);
    EXPECT_EQ(dogrudan, 0);
    ajan.kaldir();
    EXPECT_FALSE(ajan.kurulu());
    const QRegularExpression degisiklik(QStringLiteral("^(yukle|baslat|bosalt) "));
    const QStringList degisiklikler = servis.cagrilar.filter(degisiklik);
    EXPECT_EQ(degisiklikler.count("yukle " + etiket), 1) << degisiklikler.join(", ").toStdString();
    EXPECT_EQ(degisiklikler.count("baslat " + etiket), 1) << degisiklikler.join(", ").toStdString();
    EXPECT_EQ(degisiklikler.last(), "bosalt " + etiket);

    // Without a manager the direct mode starts the run.
    servis.yonetici = false;
    EXPECT_EQ(ajan.baslat().kod, 0);
    EXPECT_EQ(dogrudan, 1);

    // Without OMBREL_AJAN_DENE a test run changes nothing.
    ortam.ayarla("OMBREL_AJAN_DENE", std::nullopt);
    EXPECT_FALSE(ajan.dokunulur());
    servis.cagrilar.clear();
    servis.yonetici = true;
    EXPECT_EQ(ajan.kur(), std::nullopt);
    EXPECT_TRUE(servis.cagrilar.filter(degisiklik).isEmpty());
}
