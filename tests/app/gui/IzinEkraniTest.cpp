/*
 * Checks the permission screen: what each row shows for a given IzinDurumu, and what its buttons
 * do. guncelle takes the whole state and the widgets are then found by object names built from a
 * row's name, such as tamDiskDugme. The two longer actions, arkaPlanEylemi and bildirimEylemi, are
 * static and get their surroundings as functions, so they are tested with recorded calls and
 * without touching the system.
 */
#include "shell/IzinEkrani.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

TEST(IzinEkraniTest, EachPermissionShowsItsButtonAndHintUntilItIsOn) {
    // The three bits of i run through the eight combinations. For i = 5 (binary 101) tamDisk and
    // arkaPlan are on and bildirim is off.
    for (int i = 0; i < 8; ++i) {
        // The fourth field keeps its default, under which a missing notification permission shows
        // its button.
        const IzinDurumu izin{(i & 1) != 0, (i & 2) != 0, (i & 4) != 0};
        IzinEkrani e({});
        e.guncelle(izin);
        // isVisible is false for children of a window that is not shown, so the checks below need
        // this first.
        e.show();
        struct Satir {
            const char* ad;
            bool tamam;
            // The notification row has no hint label at all, so the lookup must give null there
            // and not merely a hidden label.
            bool ipucuVar;
        } const satirlar[] = {{"tamDisk", izin.tamDisk, true},
                              {"bildirim", izin.bildirim, false},
                              {"arkaPlan", izin.arkaPlan, true}};
        for (const Satir& s : satirlar) {
            const QString ad = QLatin1String(s.ad);
            auto* dugme = e.findChild<QPushButton*>(ad + QStringLiteral("Dugme"));
            ASSERT_NE(dugme, nullptr);
            EXPECT_EQ(dugme->isVisible(), !s.tamam) << i << s.ad;
            EXPECT_EQ(e.findChild<QWidget*>(ad + QStringLiteral("Acik"))->isVisible(), s.tamam) << i << s.ad;
            auto* ipucu = e.findChild<QLabel*>(ad + QStringLiteral("Ipucu"));
            EXPECT_EQ(ipucu != nullptr, s.ipucuVar) << s.ad;
            if (ipucu) {
                EXPECT_EQ(ipucu->isVisible(), !s.tamam) << i << s.ad;
            }
        }
        EXPECT_EQ(e.findChild<QLabel*>(QStringLiteral("izinDurumu"))->text(),
                  izin.hepsi() ? QStringLiteral("All set") : QStringLiteral("Waiting for the permissions…"))
            << i;
    }
}

// The buttons are clicked in another order than the actions are passed in, so two actions wired to
// each other's buttons would show in the recorded list.
TEST(IzinEkraniTest, TheButtonsRunTheirActions) {
    QStringList cagrilar;
    IzinEkrani e({[&] { cagrilar << QStringLiteral("tamDisk"); },
                  [&] { cagrilar << QStringLiteral("bildirim"); },
                  [&] { cagrilar << QStringLiteral("arkaPlan"); }});
    e.show();
    for (const char* ad : {"arkaPlan", "tamDisk", "bildirim"})
        QTest::mouseClick(e.findChild<QPushButton*>(QLatin1String(ad) + QStringLiteral("Dugme")),
                          Qt::LeftButton);
    EXPECT_EQ(cagrilar, (QStringList{QStringLiteral("arkaPlan"), QStringLiteral("tamDisk"),
                                     QStringLiteral("bildirim")}));
}

// The recorded calls are compared in order: installing comes before the settings open. A failed
// installation is reported in between, yet the settings still open.
TEST(IzinEkraniTest, TheAgentButtonInstallsAMissingAgentBeforeOpeningItsSettings) {
    struct Durum {
        const char* ad;
        bool kurulu;
        // No value means that the installation succeeded.
        std::optional<QString> hata;
        QStringList beklenen;
    } const durumlar[] = {
        {"installed but not approved", true, std::nullopt, {QStringLiteral("ayar")}},
        {"missing", false, std::nullopt, {QStringLiteral("kur"), QStringLiteral("ayar")}},
        {"missing, install fails",
         false,
         QStringLiteral("systemctl failed"),
         {QStringLiteral("kur"), QStringLiteral("mesaj: systemctl failed"), QStringLiteral("ayar")}},
    };
    for (const Durum& d : durumlar) {
        QStringList cagrilar;
        IzinEkrani::Ajan ajan;
        ajan.kurulu = [&] { return d.kurulu; };
        ajan.kur = [&]() -> std::optional<QString> {
            cagrilar << QStringLiteral("kur");
            return d.hata;
        };
        ajan.mesaj = [&](const QString& m) { cagrilar << QStringLiteral("mesaj: ") + m; };
        ajan.ayarlariAc = [&] { cagrilar << QStringLiteral("ayar"); };
        // The functions refer to locals of this round, and the list is compared right after the
        // call, so the action has to finish before it returns.
        IzinEkrani::arkaPlanEylemi(ajan);
        EXPECT_EQ(cagrilar, d.beklenen) << d.ad;
    }
}

TEST(IzinEkraniTest, ARefusedNotificationRequestOpensTheNotificationSettings) {
    for (const bool izin : {false, true}) {
        int acilan = 0;
        // The request answers at once through its callback. A grant opens nothing, and a refusal
        // opens the settings once.
        IzinEkrani::bildirimEylemi([izin](const std::function<void(bool)>& cevap) { cevap(izin); },
                                   [&acilan] { ++acilan; });
        // Lets an answer that was passed on through the event loop arrive before the count is
        // read.
        QCoreApplication::processEvents();
        EXPECT_EQ(acilan, izin ? 0 : 1) << izin;
    }
}

// With no notification service the row says so in place of its button, and the screen does not
// wait for it: with the other two on, it is all set.
TEST(IzinEkraniTest, NoNotificationServiceIsSaidInTheRowAndHoldsNothing) {
    IzinEkrani e({});
    e.show();
    for (bool digerleri : {false, true}) {
        // The last field says whether a notification service exists. The permission itself stays
        // off in both rounds, so {true, false, true, false} must still read as all set.
        const IzinDurumu izin{digerleri, false, digerleri, false};
        e.guncelle(izin);
        auto* yok = e.findChild<QLabel*>(QStringLiteral("bildirimYok"));
        ASSERT_NE(yok, nullptr);
        EXPECT_TRUE(yok->isVisible());
        EXPECT_EQ(
            yok->text(),
            QStringLiteral("No notification service is running: Ombrel shows its messages in its window"));
        EXPECT_FALSE(e.findChild<QPushButton*>(QStringLiteral("bildirimDugme"))->isVisible());
        EXPECT_FALSE(e.findChild<QWidget*>(QStringLiteral("bildirimAcik"))->isVisible());
        EXPECT_EQ(e.findChild<QLabel*>(QStringLiteral("izinDurumu"))->text(),
                  digerleri ? QStringLiteral("All set") : QStringLiteral("Waiting for the permissions…"));
    }
    // A service that comes later: the row asks again, then shows "On".
    e.guncelle(IzinDurumu{true, false, true, true});
    // With a service present and the permission still off, the row goes back to its button. The
    // same screen object is updated throughout, so the earlier notice has to be hidden again.
    EXPECT_FALSE(e.findChild<QLabel*>(QStringLiteral("bildirimYok"))->isVisible());
    EXPECT_TRUE(e.findChild<QPushButton*>(QStringLiteral("bildirimDugme"))->isVisible());
    e.guncelle(IzinDurumu{true, true, true, true});
    EXPECT_TRUE(e.findChild<QWidget*>(QStringLiteral("bildirimAcik"))->isVisible());
}

// The screen speaks of this system: no Applications folder, no "Allow in the Background", no Mac.
TEST(IzinEkraniTest, TheTextsNameNothingOfTheOtherSystem) {
    IzinEkrani e({});
    e.show();
    QStringList metinler;
    // Collects the labels, hidden ones included. Button texts are not part of this check.
    for (auto* l : e.findChildren<QLabel*>())
        metinler << l->text();
    // The line break between texts keeps a phrase from arising out of the end of one label and the
    // start of the next.
    const QString hepsi = metinler.join(QLatin1Char('\n'));
    // The search is case-sensitive, so "Mac" does not cover "macOS" and both are listed.
    for (const char* yabanci : {"Applications folder", "Allow in the Background", "Mac", "macOS"})
        EXPECT_FALSE(hepsi.contains(QLatin1String(yabanci))) << yabanci << "\n" << hepsi.toStdString();
    EXPECT_TRUE(hepsi.contains(QStringLiteral("Under “Startup Applications”, turn on Dravik Ombrel.")));
    EXPECT_TRUE(hepsi.contains(QStringLiteral("Linux lets you decide what an app may access.")));
    EXPECT_TRUE(hepsi.contains(QStringLiteral("Your files never leave this computer and the backup disk.")));
}
