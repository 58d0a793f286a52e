// The agent as a systemd user service: the systemctl calls of each operation, through a recording
// runner, and how the manager's view of a unit is read.

#include "platform/linux/SystemdAjanServisi.h"

#include "platform/fake/KayitCalistirici.h"

#include <gtest/gtest.h>

namespace {

const QString systemctl = QStringLiteral("/usr/bin/systemctl");
const QString etiket = QStringLiteral("com.dravik.ombrel.arkaplan");

class AjanServisiTest : public ::testing::Test {
protected:
    KayitCalistirici c;
    SystemdAjanServisi servis{c, systemctl, QStringLiteral("/ev/.config/systemd/user")};
};

} // namespace

TEST_F(AjanServisiTest, EachOperationRunsItsSystemctlCommandOnTheUserManager) {
    c.cevaplar[systemctl] = {0, {}};
    struct Durum {
        const char* ad;
        std::function<Sonuc()> islem;
        QStringList beklenen;
    } const durumlar[] = {
        {"yukle",
         [&] { return servis.yukle(etiket); },
         {"/usr/bin/systemctl --user daemon-reload",
          "/usr/bin/systemctl --user enable --now com.dravik.ombrel.arkaplan.path "
          "com.dravik.ombrel.arkaplan.timer"}},
        {"bosalt",
         [&] { return servis.bosalt(etiket); },
         {"/usr/bin/systemctl --user disable --now com.dravik.ombrel.arkaplan.path "
          "com.dravik.ombrel.arkaplan.timer com.dravik.ombrel.arkaplan.service"}},
        {"baslat",
         [&] { return servis.baslat(etiket); },
         {"/usr/bin/systemctl --user start --no-block com.dravik.ombrel.arkaplan.service"}},
    };
    for (const Durum& d : durumlar) {
        c.cagrilar.clear();
        EXPECT_EQ(d.islem().kod, 0) << d.ad;
        EXPECT_EQ(c.cagrilar, d.beklenen) << d.ad;
    }
}

TEST_F(AjanServisiTest, FailedReloadStopsTheInstallAndGivesTheTrimmedOutput) {
    c.sirali[systemctl] = {{1, QStringLiteral("  Failed to connect to bus: No medium found\n")}};
    const Sonuc r = servis.yukle(etiket);
    EXPECT_EQ(r.kod, 1);
    EXPECT_EQ(r.cikti, QStringLiteral("Failed to connect to bus: No medium found"));
    EXPECT_EQ(c.cagrilar, QStringList{"/usr/bin/systemctl --user daemon-reload"});
}

TEST_F(AjanServisiTest, ManagerIsThereOnlyWhenItAnswers) {
    const struct {
        int kod;
        bool var;
    } durumlar[] = {{0, true}, {1, false}, {127, false}};
    for (const auto& d : durumlar) {
        c.cevaplar[systemctl] = {d.kod, {}};
        EXPECT_EQ(servis.yoneticiVar(), d.var) << d.kod;
    }
    EXPECT_EQ(c.cagrilar.first(), QStringLiteral("/usr/bin/systemctl --user show-environment"));
}

TEST_F(AjanServisiTest, ShowReadsTheUnitsStateAndKnowsWhenItCannotStart) {
    const struct {
        const char* ad;
        int kod;
        const char* cikti;
        bool var;
        bool baslatilamaz;
    } durumlar[] = {
        {"running", 0, "LoadState=loaded\nActiveState=active\nResult=success\nExecMainStatus=0\n", true,
         false},
        {"ended well", 0, "LoadState=loaded\nActiveState=inactive\nResult=success\nExecMainStatus=0\n", true,
         false},
        {"program ended with an error", 0, "LoadState=loaded\nResult=exit-code\nExecMainStatus=1\n", true,
         false},
        {"program not executable", 0, "LoadState=loaded\nResult=exit-code\nExecMainStatus=203\n", true, true},
        {"start limit", 0, "LoadState=loaded\nResult=start-limit-hit\nExecMainStatus=0\n", true, true},
        {"no unit file", 0, "LoadState=not-found\nActiveState=inactive\n", false, false},
        {"manager unreachable", 1, "Failed to connect to bus", false, false},
    };
    for (const auto& d : durumlar) {
        c.cagrilar.clear();
        c.cevaplar[systemctl] = {d.kod, QString::fromUtf8(d.cikti)};
        const std::optional<AjanIsi> is = servis.goster(etiket);
        ASSERT_EQ(is.has_value(), d.var) << d.ad;
        if (!is) continue;
        EXPECT_EQ(is->baslatilamaz, d.baslatilamaz) << d.ad;
        EXPECT_FALSE(is->baskaYonetici) << d.ad;
        EXPECT_EQ(is->metin, QString::fromUtf8(d.cikti).trimmed()) << d.ad;
    }
    EXPECT_EQ(c.cagrilar, QStringList{"/usr/bin/systemctl --user show "
                                      "--property=LoadState,ActiveState,SubState,Result,ExecMainStatus,"
                                      "FragmentPath com.dravik.ombrel.arkaplan.service"});
}

TEST_F(AjanServisiTest, UnitFilesLieInTheUsersUnitFolderAndNeedNoApproval) {
    EXPECT_EQ(servis.dosyalar(etiket),
              (QStringList{"/ev/.config/systemd/user/com.dravik.ombrel.arkaplan.service",
                           "/ev/.config/systemd/user/com.dravik.ombrel.arkaplan.path",
                           "/ev/.config/systemd/user/com.dravik.ombrel.arkaplan.timer"}));
    EXPECT_EQ(servis.durum(etiket), AjanDurumu::kayitliDegil);
    EXPECT_FALSE(servis.kaydiSil(etiket));
    EXPECT_TRUE(c.cagrilar.isEmpty());
}
