/*
 * Tests the list with dividers and a scroll bar that is always shown. Rows are given as pairs of
 * an identifier and a widget, and the tests read the result from the outside: dividers by their
 * frame shape, selection by a property on the row. A click makes the list send a request, and the
 * selection is set in answer to it, so tests that click first connect the two.
 */
#include "ui/settings/CubukluListe.h"
#include "ui/settings/Form.h"

#include <QIcon>

#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Each call makes new row widgets. The identifier "a" gives a row with the title "a" and the text
// "~/a" under it.
std::vector<CubukluListe::Oge> ogeler(const QStringList& kimlikler) {
    std::vector<CubukluListe::Oge> liste;
    for (const QString& k : kimlikler)
        liste.push_back({k, Form::ikonluSatir(QIcon(), k, QStringLiteral("~/") + k)});
    return liste;
}

// QLabel is a QFrame too, so the labels in the rows are found as well; the shape tells the
// dividers apart.
int ayiricilar(const CubukluListe& l) {
    int n = 0;
    for (QFrame* f : l.widget()->findChildren<QFrame*>())
        if (f->frameShape() == QFrame::HLine) ++n;
    return n;
}

// A row whose property was never set reads as not selected.
bool secili(const CubukluListe& l, int i) {
    return l.satir(i)->property("secili").toBool();
}

// The list answers its own request, as the tabs do with their selection.
void kendiSecimi(CubukluListe& l) {
    // An empty request clears the selection. The list is also the context object, so the
    // connection ends with it.
    QObject::connect(&l, &CubukluListe::secimIstegi, &l,
                     [&l](const std::optional<QString>& s) { l.secimAta(s); });
}

} // namespace

TEST(CubukluListeTest, RowsHaveOneDividerFewerThanRowsAndTheBarAlwaysShows) {
    for (const QStringList& k : {QStringList{}, QStringList{"a"}, QStringList{"a", "b", "c", "d"}}) {
        CubukluListe l;
        l.resize(300, 90);
        l.show();
        l.ogelerAta(ogeler(k));
        EXPECT_EQ(l.satirSayisi(), k.size());
        // No rows and one row give 0 dividers, four rows give 3; max() catches the -1 of the empty
        // list.
        EXPECT_EQ(ayiricilar(l), std::max<int>(0, static_cast<int>(k.size()) - 1))
            << k.join(',').toStdString();
        EXPECT_EQ(l.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        EXPECT_TRUE(l.verticalScrollBar()->isVisible());
    }
}

TEST(CubukluListeTest, TallContentScrollsAndEveryUpdateAsksForTheBarAgain) {
    CubukluListe l;
    l.resize(300, 90);
    l.show();
    QStringList k;
    for (int i = 0; i < 20; ++i)
        k << QStringLiteral("satir %1").arg(i);
    l.ogelerAta(ogeler(k));
    // Changed from outside on purpose: the next update has to put the policy back, otherwise the
    // check below would pass on the value set at creation.
    l.setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    l.ogelerAta(ogeler(k));
    // The second pass handles what the first one posted, so the sizes below are read after the
    // layout has settled.
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(l.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_GT(l.verticalScrollBar()->maximum(), 0);
    // The document is as wide as the visible area: nothing scrolls sideways.
    EXPECT_EQ(l.widget()->width(), l.viewport()->width());
    // Rows keep their own height; none is squeezed to fit.
    for (int i = 0; i < l.satirSayisi(); ++i)
        EXPECT_GE(l.satir(i)->height(), l.satir(i)->sizeHint().height()) << i;
}

TEST(CubukluListeTest, AClickTogglesTheSelectionAlsoInTheRowsPadding) {
    CubukluListe l;
    kendiSecimi(l);
    l.resize(300, 200);
    l.show();
    l.ogelerAta(ogeler({"a", "b"}));
    QApplication::processEvents();
    // Created after the rows are in place, so it counts the requests of the three clicks and
    // nothing earlier.
    QSignalSpy istekler(&l, &CubukluListe::secimIstegi);

    // Two pixels from the left edge lies the padding, outside the label.
    QTest::mouseClick(l.satir(0), Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(l.secim(), QStringLiteral("a"));
    EXPECT_TRUE(secili(l, 0));
    QTest::mouseClick(l.satir(1), Qt::LeftButton, {}, l.satir(1)->rect().center());
    EXPECT_EQ(l.secim(), QStringLiteral("b"));
    EXPECT_FALSE(secili(l, 0));
    EXPECT_TRUE(secili(l, 1));
    // The row is already selected, so this click asks for no selection.
    QTest::mouseClick(l.satir(1), Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(l.secim(), std::nullopt);
    EXPECT_FALSE(secili(l, 1));
    EXPECT_EQ(istekler.count(), 3);
}

TEST(CubukluListeTest, RowsOfOneIdentifierAreSelectedTogetherAndAStaleSelectionMarksNothing) {
    CubukluListe l;
    kendiSecimi(l);
    l.resize(300, 200);
    l.show();
    l.ogelerAta(ogeler({"x", "y", "x"}));
    QApplication::processEvents();
    // The selection is an identifier and not a row number: clicking row 2 marks rows 0 and 2, and
    // clicking row 0 then clears both.
    QTest::mouseClick(l.satir(2), Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_TRUE(secili(l, 0));
    EXPECT_FALSE(secili(l, 1));
    EXPECT_TRUE(secili(l, 2));
    QTest::mouseClick(l.satir(0), Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_FALSE(secili(l, 0));
    EXPECT_FALSE(secili(l, 2));

    // No row has this identifier.
    l.secimAta(QStringLiteral("gitti"));
    for (int i = 0; i < l.satirSayisi(); ++i)
        EXPECT_FALSE(secili(l, i));
}
