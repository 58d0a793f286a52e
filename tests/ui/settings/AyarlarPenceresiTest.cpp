/*
 * Tests the settings window as a whole: what the mouse wheel may change, the order of the tabs,
 * that the views draw something, and that Escape closes it. The tests build the window from the
 * fixture's model and environment, and replace a function in a copy of that environment where they
 * need another one. Tests that depend on the keyboard focus make the window active first. The
 * render test passes the fixture to the shared walk through the states and judges each picture in
 * its callback.
 */
#include "tests/ui/settings/AyarlarDuzenegi.h"
#include "ui/settings/AyarlarPenceresi.h"
#include "ui/settings/GenelAyarlar.h"
#include "ui/settings/ImajOlustur.h"
#include "ui/settings/KurtarmaAyarlari.h"
#include "ui/server/SunucuAyarlari.h"

#include <QApplication>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QTimeEdit>
#include <QWheelEvent>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSemaphore>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

namespace {

class AyarlarPenceresiTest : public AyarlarDuzenegi {};

// True when the picture holds more than one colour (something was drawn).
bool cizilmis(const QImage& resim) {
    // Compares a grid of every third pixel with the top left one and stops at the first
    // difference. A picture of 560 by 480 has 187 by 160 points on that grid; a detail that falls
    // between them is not seen. A null picture counts as not drawn.
    if (resim.isNull()) return false;
    const QRgb ilk = resim.pixel(0, 0);
    for (int y = 0; y < resim.height(); y += 3)
        for (int x = 0; x < resim.width(); x += 3)
            if (resim.pixel(x, y) != ilk) return true;
    return false;
}

// One notch of the mouse wheel over the middle of `w`.
void tekerlek(QWidget* w) {
    // 120 is one notch, in eighths of a degree. The event is delivered at once, and if `w` ignores
    // it, it goes on to the parents as a real one would, so a scroll area around the control can
    // take it.
    const QPointF orta = QRectF(w->rect()).center();
    QWheelEvent olay(orta, w->mapToGlobal(orta), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &olay);
}

// What a wheel would change: a spin or time box's text, a combo box's choice.
QString deger(QWidget* w) {
    // Other kinds of widget give an empty string, which would compare equal before and after; the
    // caller therefore passes just these two kinds.
    if (auto* k = qobject_cast<QComboBox*>(w)) return QString::number(k->currentIndex());
    if (auto* a = qobject_cast<QAbstractSpinBox*>(w)) return a->text();
    return QString();
}

} // namespace

TEST_F(AyarlarPenceresiTest, TheWheelChangesOnlyAFocusedControl) {
    AyarlarOrtami s = o;
    // Without a server view the fourth tab is a placeholder, and the "port" box looked for below
    // would not exist.
    s.sunucuSekmesi = [this] { return new SunucuAyarlari(*m); };
    AyarlarPenceresi p(*m, s);
    p.show();
    QApplication::setActiveWindow(&p);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&p));
    // Settings are saved as they change, so comparing the file before and after shows a change
    // that the controls' own values might hide.
    const QJsonObject once = dosya();
    QStringList denenen;
    for (int i = 0; i < p.sekmeler()->count(); ++i) {
        p.sekmeler()->setCurrentIndex(i);
        // The page must have been shown before isVisible() can tell which of its controls the user
        // could reach.
        QApplication::processEvents();
        for (QWidget* w : p.sekmeler()->widget(i)->findChildren<QWidget*>()) {
            if (!qobject_cast<QComboBox*>(w) && !qobject_cast<QAbstractSpinBox*>(w)) continue;
            if (!w->isVisible() || !w->isEnabled()) continue;
            const QString onceki = deger(w);
            tekerlek(w);
            EXPECT_EQ(deger(w), onceki)
                << w->objectName().toStdString() << " turned by a wheel passing over it";
            denenen << w->objectName();
        }
    }
    // Guards the loop above: had it skipped these controls as hidden or disabled, it would have
    // passed without testing them.
    for (const char* ad : {"diskSecici", "zamanlama", "saat", "port"})
        EXPECT_TRUE(denenen.contains(QString::fromLatin1(ad)))
            << ad << " not tried: " << denenen.join(' ').toStdString();
    EXPECT_EQ(dosya(), once) << "a wheel saved a setting";

    // With the focus, the wheel is the control's.
    p.sekmeler()->setCurrentIndex(3);
    auto* saat = p.findChild<QTimeEdit*>(QStringLiteral("saat"));
    ASSERT_NE(saat, nullptr);
    saat->setFocus();
    ASSERT_TRUE(saat->hasFocus());
    const QString onceki = deger(saat);
    tekerlek(saat);
    EXPECT_NE(deger(saat), onceki);
}

TEST_F(AyarlarPenceresiTest, FiveTabsInOrderInAFixedWindowWithoutAnApplyButton) {
    AyarlarPenceresi p(*m, o);
    p.show();
    EXPECT_EQ(p.objectName(), QStringLiteral("ayarlar"));
    EXPECT_EQ(p.size(), QSize(560, 480));
    // Equal smallest and largest sizes are what keep the user from resizing the window.
    EXPECT_EQ(p.minimumSize(), p.maximumSize());
    const QStringList basliklar{QStringLiteral("General"), QStringLiteral("Folders"),
                                QStringLiteral("History"), QStringLiteral("Server"),
                                QStringLiteral("Recovery")};
    const QStringList simgeler{QStringLiteral("gearshape"), QStringLiteral("folder"),
                               QStringLiteral("clock.arrow.circlepath"), QStringLiteral("server.rack"),
                               QStringLiteral("lifepreserver")};
    // With no server view given, the fourth tab holds the placeholder "sunucuYeri".
    const QStringList gorunumler{QStringLiteral("genelAyarlar"), QStringLiteral("klasorAyarlari"),
                                 QStringLiteral("saklamaAyarlari"), QStringLiteral("sunucuYeri"),
                                 QStringLiteral("kurtarmaAyarlari")};
    // Asserted, because the loop indexes the lists of five.
    ASSERT_EQ(p.sekmeler()->count(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(p.sekmeler()->tabText(i), basliklar[i]);
        EXPECT_EQ(p.sekmeler()->tabBar()->tabData(i).toString(), simgeler[i]);
        EXPECT_EQ(p.sekmeler()->widget(i)->objectName(), gorunumler[i]);
    }
    for (QPushButton* d : p.findChildren<QPushButton*>()) {
        EXPECT_NE(d->text(), QStringLiteral("Apply"));
        EXPECT_NE(d->text(), QStringLiteral("OK"));
    }
    // A server view given by the application takes the fourth place.
    AyarlarPenceresi sunuculu(*m, [this] {
        // Called on the spot to build the argument: a copy of the environment is changed, and the
        // fixture's own stays as it was.
        AyarlarOrtami s = o;
        s.sunucuSekmesi = [] {
            auto* w = new QWidget;
            w->setObjectName(QStringLiteral("sunucuAyarlari"));
            return w;
        };
        return s;
    }());
    EXPECT_EQ(sunuculu.sekmeler()->widget(3)->objectName(), QStringLiteral("sunucuAyarlari"));
}

// Every tab and the sheet render, each with something drawn; with OMBREL_EKRAN_KLASORU set, each
// is written as "<View>-<state>.png" into that folder.
TEST_F(AyarlarPenceresiTest, EveryTabAndTheSheetRender) {
    // When the variable is unset nothing is written and the pictures are just checked.
    const QString klasor = qEnvironmentVariable("OMBREL_EKRAN_KLASORU");
    if (!klasor.isEmpty()) QDir().mkpath(klasor);
    QStringList adlar, bos;
    ayarlarEkranlari(*this, [&](QWidget* w, const QString& ad) {
        QApplication::processEvents();
        const QImage resim = w->grab().toImage();
        adlar << ad;
        // Blank views are collected by name, so one run reports them together instead of stopping
        // at the first.
        if (!cizilmis(resim)) bos << ad;
        if (!klasor.isEmpty()) {
            EXPECT_TRUE(resim.save(klasor + QLatin1Char('/') + ad + QStringLiteral(".png")))
                << ad.toStdString();
        }
    });
    // A lower bound, so that a walk that ends early is noticed while new states can be added
    // freely.
    EXPECT_GE(adlar.size(), 17);
    EXPECT_TRUE(bos.isEmpty()) << bos.join(' ').toStdString();
}

// Escape closes the window from any tab, with the focus in a text field too.
TEST_F(AyarlarPenceresiTest, EscapeClosesTheWindow) {
    for (const int sekme : {0, 1}) {
        SCOPED_TRACE(sekme);
        AyarlarPenceresi p(*m, o);
        p.show();
        QApplication::setActiveWindow(&p);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&p));
        auto* sekmeler = p.findChild<QTabWidget*>(QStringLiteral("sekmeler"));
        sekmeler->setCurrentIndex(sekme);
        // Tab 0 puts the focus on the tab bar, tab 1 in a text field. The key goes to that widget,
        // so the window closes only if the widget lets Escape pass on.
        QWidget* odak = sekme == 1 ? p.findChild<QWidget*>(QStringLiteral("haricMetni")) : sekmeler->tabBar();
        ASSERT_NE(odak, nullptr);
        odak->setFocus();
        QTest::keyClick(odak, Qt::Key_Escape);
        EXPECT_FALSE(p.isVisible());
    }
}
