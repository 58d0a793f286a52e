/*
 * Exercises the application's visibility state with real Qt windows: which windows count, when the
 * form changes between regular and accessory, how a hidden start and a reopening treat windows,
 * and how boxes and windows are sized and placed. Gorunum keeps its state in statics, so tests
 * that depend on the form start it anew with baslat, mostly through Ortam, which also calls izle.
 * A change of form can arrive through the event loop, which is why the tests wait for one instead
 * of reading it straight after a close. What happened is then checked on the windows, on politika
 * and in the layout log.
 */
#include "shell/Gorunum.h"

#include "tests/support/GeciciOrtam.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A private state and layout log, and the visibility state of a start with these arguments.
struct Ortam {
    GeciciOrtam o;
    explicit Ortam(const QStringList& argumanlar = {}) {
        // The log path is set before the state starts, so that lines written from then on land in
        // this test's own file.
        o.ayarla("OMBREL_DUZEN_GUNLUGU", o.yol(QStringLiteral("duzen.log")));
        Gorunum::baslat(argumanlar);
        Gorunum::izle();
    }
    // The opener is a static that outlives the test. The reopening test stores a lambda there that
    // refers to a local counter, so leaving it set would let a later test call into a dead stack
    // frame.
    ~Ortam() { Gorunum::pencereAc = nullptr; }
    QStringList satirlar() const { return duzenSatirlari(o.yol(QStringLiteral("duzen.log"))); }
};

} // namespace

// None of these windows is shown, so the answer rests on type, flags and parent and not on
// visibility.
TEST(GorunumTest, OnlyTitledWindowsThatAreNoDialogOrPopupCount) {
    QMainWindow ana;
    QWidget duz;
    QDialog diyalog;
    QMessageBox uyari;
    QWidget acilir(nullptr, Qt::Popup);
    QWidget cercevesiz(nullptr, Qt::FramelessWindowHint);
    // A parent without the Qt::Window flag makes this a plain child widget, not a window.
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

// Either the exact argument or the variable makes the start hidden. The comparison is
// case-sensitive: --Gizli gives an ordinary start.
TEST(GorunumTest, AHiddenStartIsAccessoryAndAnOrdinaryOneRegular) {
    struct Durum {
        QStringList argumanlar;
        // Null leaves the variable alone for that row.
        const char* gizli; // OMBREL_GIZLI
        bool beklenen;
    } const durumlar[] = {
        {{QStringLiteral("dravik-ombrel")}, nullptr, false},
        {{QStringLiteral("dravik-ombrel"), QStringLiteral("--gizli")}, nullptr, true},
        {{QStringLiteral("dravik-ombrel")}, "1", true},
        {{QStringLiteral("dravik-ombrel"), QStringLiteral("--Gizli")}, nullptr, false},
    };
    for (const Durum& d : durumlar) {
        // Each row gets its own environment. Otherwise the "1" of the third row would still hold
        // in the fourth, which expects an ordinary start.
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
    // The dialog stays open through both closes below, so the accessory form can be reached only
    // if dialogs do not count.
    QDialog diyalog;
    diyalog.show();
    ana.close();
    // Gives a pending change of form the chance to run. Without it the next check could pass
    // merely because nothing had been processed yet.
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
    // Closes the counting windows at once and leaves a second pass to follow later, which the rest
    // of the test relies on.
    Gorunum::pencereleriKapat();
    EXPECT_FALSE(ana.isVisible());
    EXPECT_TRUE(diyalog.isVisible()) << "only counting windows are closed";
    // A window that appears and becomes active in between was brought up by the user: it stays.
    QWidget kullanici;
    kullanici.show();
    kullanici.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&kullanici));
    EXPECT_EQ(Gorunum::politika(), Gorunum::Politika::normal);
    // This wait must be longer than the delay of the second pass, or the check after it proves
    // nothing.
    QTest::qWait(700);
    EXPECT_TRUE(kullanici.isVisible());
    kullanici.close();
    // The second round needs the accessory form again, since the later pass spares windows while
    // the regular form holds.
    ASSERT_TRUE(QTest::qWaitFor([] { return Gorunum::politika() == Gorunum::Politika::aksesuar; }));
    // One that the desktop put up a moment after the launch while the tray form holds goes in the
    // second pass.
    Gorunum::pencereleriKapat();
    // Created after the first pass has run, so only the second one can be what hides it.
    QWidget gec;
    gec.show();
    (void)QTest::qWaitForWindowActive(&gec); // the activation, if the platform gives one, comes first
    // If the activation above turned the form regular, this takes it back. Otherwise the second
    // pass would treat the window as one the user brought up.
    Gorunum::menuyeCekil();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !gec.isVisible(); })) << o.satirlar().join('|').toStdString();
    diyalog.close();
}

TEST(GorunumTest, ReopeningBringsTheMainWindowForwardOrOpensIt) {
    Ortam o({QStringLiteral("--gizli")});
    int acilan = 0;
    Gorunum::yenidenAc({});
    // The whole log is compared, so this also shows that the hidden start wrote no form line of
    // its own.
    EXPECT_EQ(o.satirlar(),
              (QStringList{QStringLiteral("reopen: gorunur=false"), QStringLiteral("politika: regular")}))
        << "no window and no opener: nothing opens, and nothing breaks";
    Gorunum::pencereAc = [&acilan] { ++acilan; };
    Gorunum::yenidenAc({});
    EXPECT_EQ(acilan, 1);

    QMainWindow ana;
    ana.setObjectName(QStringLiteral("ana"));
    // Qt reports a minimised window as visible, so isMinimized is the check that tells whether it
    // was brought forward.
    ana.showMinimized();
    Gorunum::yenidenAc({QStringLiteral("dravik-ombrel"), QStringLiteral("--gizli")});
    EXPECT_TRUE(ana.isMinimized()) << "a second hidden start brings nothing forward";
    Gorunum::yenidenAc({QStringLiteral("dravik-ombrel")});
    EXPECT_TRUE(ana.isVisible());
    EXPECT_FALSE(ana.isMinimized());
    EXPECT_EQ(acilan, 1) << "an existing main window is brought forward, not opened again";
    EXPECT_TRUE(o.satirlar().contains(QStringLiteral("reopen: gorunur=true")));
}

// A message box with a short text is as wide as its title needs beside the window manager's icon and
// buttons, and its text stays whole; a long text still wraps inside the box.
TEST(GorunumTest, MessageBoxesAreWideEnoughForTheirTitleAndText) {
    // Has to run before the boxes are shown, because their widths are measured as they appear.
    Gorunum::kutulariGenislet();
    QFont baslikFontu = QApplication::font("QMdiSubWindowTitleBar");
    baslikFontu.setBold(true);
    const QFontMetrics baslik(baslikFontu);
    const struct {
        const char* baslik;
        const char* metin;
    } kutular[] = {
        {"Dravik Ombrel", "Restore this version?"},
        {"Dravik Ombrel – a title far longer than the text it carries", "Stop?"},
        {"Dravik Ombrel",
         "The backup disk is connected but has no encrypted backup image. Open Dravik Ombrel to set one up, "
         "then connect the disk again; nothing was copied this time."},
    };
    for (const auto& k : kutular) {
        QMessageBox kutu(QMessageBox::Question, QString::fromUtf8(k.baslik), QString::fromUtf8(k.metin),
                         QMessageBox::Cancel);
        kutu.addButton(QStringLiteral("Restore"), QMessageBox::AcceptRole);
        kutu.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&kutu));
        // The title's text plus six squares for icon and buttons, each the font height and 8
        // pixels. With a height of 17 that is 6 * 25 = 150 pixels beside the text.
        const int gereken = baslik.horizontalAdvance(kutu.windowTitle()) + 6 * (baslik.height() + 8);
        EXPECT_GE(kutu.width(), gereken) << k.baslik;
        // A floor for short titles and texts: at an average character of 7 pixels, 45 of them make
        // 315.
        EXPECT_GE(kutu.width(), 45 * QFontMetrics(kutu.font()).averageCharWidth()) << k.baslik;
        EXPECT_EQ(kutu.width(), Gorunum::kutuGenisligi(kutu)) << k.baslik;
        // This is the object name Qt itself gives the text label of a message box.
        auto* etiket = kutu.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        ASSERT_NE(etiket, nullptr);
        // The whole text is laid out inside the box at the height it needs for that width.
        EXPECT_LE(etiket->geometry().right(), kutu.width()) << k.baslik;
        // A wrapped label must be tall enough for its width, while an unwrapped one must be wide
        // enough for its single layout.
        if (etiket->wordWrap()) {
            EXPECT_GE(etiket->height(), etiket->heightForWidth(etiket->width())) << k.baslik;
        } else {
            EXPECT_GE(etiket->width(), etiket->sizeHint().width()) << k.baslik;
        }
        kutu.close();
    }
}

// A window that opens over another is centred on it and kept wholly on the screen.
TEST(GorunumTest, AWindowOpensCentredOverAnotherAndStaysOnTheScreen) {
    QWidget ana;
    ana.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ana));
    const QRect alan = ana.screen()->availableGeometry();
    const QSize boy(560, 480);
    const struct {
        const char* ad;
        QRect ana;
    } durumlar[] = {
        {"in the middle", QRect(alan.center() - QPoint(300, 200), QSize(600, 400))},
        {"past the right and bottom edges", QRect(alan.right() - 200, alan.bottom() - 100, 1100, 720)},
        {"past the left and top edges", QRect(alan.left() - 900, alan.top() - 600, 1100, 720)},
    };
    for (const auto& d : durumlar) {
        ana.setGeometry(d.ana);
        const QRect r = Gorunum::ortasi(boy, &ana);
        EXPECT_EQ(r.size(), boy) << d.ad;
        EXPECT_TRUE(alan.contains(r)) << d.ad;
        // Exact centring is asked for only when the other window's frame lies wholly on the
        // screen. In the second case its centre is 350 pixels past the right edge (-200 + 550), so
        // a 560 wide window centred there would begin 70 pixels outside and has to be moved back.
        if (alan.contains(ana.frameGeometry())) {
            EXPECT_EQ(r.center(), ana.frameGeometry().center()) << d.ad;
        }
    }
    // Over nothing (the main window hidden in the tray): the middle of the screen.
    ana.hide();
    EXPECT_EQ(Gorunum::ortasi(boy, &ana).center(), alan.center());
    EXPECT_EQ(Gorunum::ortasi(boy, nullptr).center(), alan.center());
}
