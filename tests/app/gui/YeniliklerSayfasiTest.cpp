/*
 * Builds the release notes dialog from a notes string and a version string, then finds its parts
 * by object name, so renaming a child object breaks these tests. One test reads each row's kind
 * from its dynamic property "tur"; the other opens the dialog over a parent window and follows it
 * until OK accepts it.
 */
#include "shell/YeniliklerSayfasi.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

TEST(YeniliklerSayfasiTest, RowsFollowTheLinesOfTheNotes) {
    const QString notlar =
        QStringLiteral("### Yeni\n- **bold** item\n\n  - indented\nplain *line*\n## two hashes");
    YeniliklerSayfasi s(notlar, QStringLiteral("1.3 (57)"));
    QStringList turler;
    const QWidget* icerik = s.findChild<QWidget*>(QStringLiteral("yeniliklerSatirlari"));
    ASSERT_NE(icerik, nullptr);
    // Children are listed in the order they were added, which ties the kinds to the order of the
    // notes' lines.
    for (QObject* o : icerik->children())
        if (o->isWidgetType() && o->property("tur").isValid()) turler << o->property("tur").toString();
    // Six lines give five rows: the blank one gets none, while the indented bullet and the line
    // with two hashes fall back to plain text.
    EXPECT_EQ(turler, (QStringList{QStringLiteral("baslik"), QStringLiteral("madde"), QStringLiteral("duz"),
                                   QStringLiteral("duz"), QStringLiteral("duz")}));
    // The headline is literal, a bullet's text is Markdown.
    QStringList metinler;
    for (QLabel* l : icerik->findChildren<QLabel*>())
        metinler << l->text();
    EXPECT_TRUE(metinler.contains(QStringLiteral("Yeni")));
    EXPECT_TRUE(metinler.contains(QStringLiteral("**bold** item")));
    EXPECT_EQ(s.size(), QSize(560, 460));
    EXPECT_EQ(s.findChild<QLabel*>(QStringLiteral("yeniliklerSurum"))->text(),
              QStringLiteral("Version 1.3 (57)"));
}

TEST(YeniliklerSayfasiTest, OkClosesTheSheetAndEmptyNotesShowNoRows) {
    QWidget ana;
    ana.show();
    auto* s = new YeniliklerSayfasi(QString(), QStringLiteral("1.0"), &ana);
    s->open();
    EXPECT_TRUE(s->isVisible());
    EXPECT_EQ(s->windowModality(), Qt::WindowModal);
    const QWidget* icerik = s->findChild<QWidget*>(QStringLiteral("yeniliklerSatirlari"));
    EXPECT_TRUE(icerik->findChildren<QLabel*>().isEmpty());
    QTest::mouseClick(s->findChild<QPushButton*>(QStringLiteral("yeniliklerTamam")), Qt::LeftButton);
    EXPECT_FALSE(s->isVisible());
    EXPECT_EQ(s->result(), QDialog::Accepted);
}
