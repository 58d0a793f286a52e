#include "app/gui/Uygulama.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The top-level window of that object name, or null.
QWidget* pencereBul(const QString& ad) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == ad) return w;
    return nullptr;
}

} // namespace

TEST(UygulamaTest, MainWindowIsShownUnlessStartedHidden) {
    struct Durum {
        QStringList argumanlar;
        bool gorunur;
    } const durumlar[] = {
        {{QStringLiteral("dravik-ombrel")}, true},
        {{QStringLiteral("dravik-ombrel"), QStringLiteral("--gizli")}, false},
    };
    for (const Durum& d : durumlar) {
        const auto kurulan = Uygulama::pencereKur(d.argumanlar);
        QWidget* pencere = pencereBul(QStringLiteral("ana"));
        ASSERT_EQ(pencere, kurulan.get()) << d.argumanlar.join(' ').toStdString();
        EXPECT_EQ(pencere->isVisible(), d.gorunur) << d.argumanlar.join(' ').toStdString();
        if (d.gorunur) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(pencere));
        }
        EXPECT_EQ(pencere->windowTitle(), QStringLiteral("Dravik Ombrel"));
        auto* etiket = pencere->findChild<QLabel*>(QStringLiteral("anaEtiket"));
        ASSERT_NE(etiket, nullptr);
        EXPECT_EQ(etiket->text(), QStringLiteral("Dravik Ombrel"));
    }
    EXPECT_EQ(pencereBul(QStringLiteral("ana")), nullptr);
}
