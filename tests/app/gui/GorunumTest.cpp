#include "app/gui/Gorunum.h"

#include "tests/support/GeciciOrtam.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QMainWindow>
#include <QMessageBox>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A private state and layout log, and the visibility state of a start with these arguments.
struct Ortam {
    GeciciOrtam o;
    explicit Ortam(const QStringList& argumanlar = {}) {
        o.ayarla("OMBREL_DUZEN_GUNLUGU", o.yol(QStringLiteral("duzen.log")));
        Gorunum::baslat(argumanlar);
        Gorunum::izle();
    }
    ~Ortam() { Gorunum::pencereAc = nullptr; }
    QStringList satirlar() const {
        QFile f(o.yol(QStringLiteral("duzen.log")));
        QStringList l;
        if (!f.open(QIODevice::ReadOnly)) return l;
        for (const QByteArray& s : f.readAll().split('\n'))
            if (!s.isEmpty()) l << QString::fromUtf8(s.mid(s.indexOf(' ') + 1));
        return l;
    }
};

} // namespace

TEST(GorunumTest, OnlyTitledWindowsThatAreNoDialogOrPopupCount) {
    QMainWindow ana;
    QWidget duz;
    QDialog diyalog;
    QMessageBox uyari;
    QWidget acilir(nullptr, Qt::Popup);
    QWidget cercevesiz(nullptr, Qt::FramelessWindowHint);
    QWidget ic(&ana);
    EXPECT_TRUE(Gorunum::sayilir(&ana));
    EXPECT_TRUE(Gorunum::sayilir(&duz));
    EXPECT_FALSE(Gorunum::sayilir(&diyalog));
    EXPECT_FALSE(Gorunum::sayilir(&uyari));
    EXPECT_FALSE(Gorunum::sayilir(&acilir));
    EXPECT_FALSE(Gorunum::sayilir(&cercevesiz));
    EXPECT_FALSE(Gorunum::sayilir(&ic));
    EXPECT_FALSE(Gorunum::sayilir(nullptr));
}

TEST(GorunumTest, AHiddenStartIsAccessoryAndAnOrdinaryOneRegular) {
    struct Durum {
        QStringList argumanlar;
        const char* gizli; // OMBREL_GIZLI
        bool beklenen;
    } const durumlar[] = {
        {{QStringLiteral("dravik-ombrel")}, nullptr, false},
        {{QStringLiteral("dravik-ombrel"), QStringLiteral("--gizli")}, nullptr, true},
        {{QStringLiteral("dravik-ombrel")}, "1", true},
        {{QStringLiteral("dravik-ombrel"), QStringLiteral("--Gizli")}, nullptr, false},
    };
    for (const Durum& d : durumlar) {
        GeciciOrtam o;
        if (d.gizli) o.ayarla("OMBREL_GIZLI", QString::fromLatin1(d.gizli));
        Gorunum::baslat(d.argumanlar);
        EXPECT_EQ(Gorunum::gizliBasladi(), d.beklenen) << d.argumanlar.join(' ').toStdString();
        EXPECT_EQ(Gorunum::politika() == Gorunum::Politika::aksesuar, d.beklenen);
    }
}

TEST(GorunumTest, TheLastCountingWindowClosingLeavesTheTrayAloneAndADialogKeepsNothing) {
    Ortam o;
    QMainWindow ana;
    QWidget ayarlar;
    ayarlar.setWindowTitle(QStringLiteral("Settings"));
    ana.show();
    ayarlar.show();
    ana.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&ana));
    EXPECT_EQ(Gorunum::politika(), Gorunum::Politika::normal);
    QDialog diyalog;
    diyalog.show();
    ana.close();
    QCoreApplication::processEvents();
    EXPECT_EQ(Gorunum::politika(), Gorunum::Politika::normal) << "the settings window still counts";
    ayarlar.close();
    EXPECT_TRUE(QTest::qWaitFor([] { return Gorunum::politika() == Gorunum::Politika::aksesuar; }))
        << "a dialog never keeps the regular form";
    EXPECT_TRUE(o.satirlar().contains(QStringLiteral("politika: accessory")))
        << o.satirlar().join('|').toStdString();
    diyalog.close();
}

TEST(GorunumTest, TheHiddenStartClosesWindowsTwice) {
    Ortam o({QStringLiteral("--gizli")});
    QMainWindow ana;
    ana.show();
    QDialog diyalog;
    diyalog.show();
    Gorunum::pencereleriKapat();
    EXPECT_FALSE(ana.isVisible());
    EXPECT_TRUE(diyalog.isVisible()) << "only counting windows are closed";
    // A window that appears and becomes active in between was brought up by the user: it stays.
    QWidget kullanici;
    kullanici.show();
    kullanici.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&kullanici));
    EXPECT_EQ(Gorunum::politika(), Gorunum::Politika::normal);
    QTest::qWait(700);
    EXPECT_TRUE(kullanici.isVisible());
    kullanici.close();
    ASSERT_TRUE(QTest::qWaitFor([] { return Gorunum::politika() == Gorunum::Politika::aksesuar; }));
    // One that the desktop put up a moment after the launch while the tray form holds goes in the
    // second pass.
    Gorunum::pencereleriKapat();
    QWidget gec;
    gec.show();
    (void)QTest::qWaitForWindowActive(&gec); // the activation, if the platform gives one, comes first
    Gorunum::menuyeCekil();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !gec.isVisible(); })) << o.satirlar().join('|').toStdString();
    diyalog.close();
}

TEST(GorunumTest, ReopeningBringsTheMainWindowForwardOrOpensIt) {
    Ortam o({QStringLiteral("--gizli")});
    int acilan = 0;
    Gorunum::yenidenAc({});
    EXPECT_EQ(o.satirlar(),
              (QStringList{QStringLiteral("reopen: gorunur=false"), QStringLiteral("politika: regular")}))
        << "no window and no opener: nothing opens, and nothing breaks";
    Gorunum::pencereAc = [&acilan] { ++acilan; };
    Gorunum::yenidenAc({});
    EXPECT_EQ(acilan, 1);

    QMainWindow ana;
    ana.setObjectName(QStringLiteral("ana"));
    ana.showMinimized();
    Gorunum::yenidenAc({QStringLiteral("dravik-ombrel"), QStringLiteral("--gizli")});
    EXPECT_TRUE(ana.isMinimized()) << "a second hidden start brings nothing forward";
    Gorunum::yenidenAc({QStringLiteral("dravik-ombrel")});
    EXPECT_TRUE(ana.isVisible());
    EXPECT_FALSE(ana.isMinimized());
    EXPECT_EQ(acilan, 1) << "an existing main window is brought forward, not opened again";
    EXPECT_TRUE(o.satirlar().contains(QStringLiteral("reopen: gorunur=true")));
}
