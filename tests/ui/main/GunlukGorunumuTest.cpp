// The log page: which lines show with the technical toggle and the error output, their colours,
// the empty texts, the toggle disabled for the error output, and following the newest line, also
// once the log holds its 500 lines.

#include "ui/main/GunlukGorunumu.h"

#include "core/Yol.h"
#include "tests/ui/main/PencereDuzenegi.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QToolButton>

namespace {

class GunlukGorunumuTest : public PencereDuzenegi {
protected:
    void gunlukYaz(int ilk, int son) {
        QByteArray b;
        for (int i = ilk; i < son; ++i)
            b += "2026-12-19 09:00:00 satir " + QByteArray::number(i) + "\n";
        yaz("gunluk.log", b);
    }
};

QStringList metinler(const QList<GunlukGorunumu::Satir>& l) {
    QStringList s;
    for (const auto& x : l)
        s << x.metin;
    return s;
}

} // namespace

TEST(GunlukSecimTest, TechnicalLinesWaitForTheToggleAndTheErrorOutputShowsWhole) {
    const QStringList gunluk{"Backup started",        "rsync: sent 3 files",
                             "Rsync is not a marker", "ERROR: x",
                             "a WARNING here",        "NOTE: y",
                             "stale attachment",      "HATA (3)",
                             "Backup finished"};
    const QStringList hatalar{"rsync error: code 23", "plain"};
    EXPECT_EQ(metinler(GunlukGorunumu::gosterilen(gunluk, hatalar, false, false)),
              (QStringList{"Backup started", "Rsync is not a marker", "Backup finished"}));
    const auto hepsi = GunlukGorunumu::gosterilen(gunluk, hatalar, true, false);
    ASSERT_EQ(hepsi.size(), gunluk.size());
    EXPECT_FALSE(hepsi[0].ikincil);
    EXPECT_TRUE(hepsi[1].ikincil);
    EXPECT_FALSE(hepsi[2].ikincil);
    const auto hata = GunlukGorunumu::gosterilen(gunluk, hatalar, false, true);
    EXPECT_EQ(metinler(hata), hatalar);
    EXPECT_TRUE(hata[0].ikincil && hata[1].ikincil);
    // Only technical lines: nothing is left to show.
    EXPECT_TRUE(GunlukGorunumu::gosterilen({"rsync: a", "NOTE: b"}, {}, false, false).isEmpty());
    // Entries are shown as they were written, each on one line.
    EXPECT_EQ(
        metinler(GunlukGorunumu::gosterilen({"name\\twith tab and \\\\ and a\\nbreak"}, {}, false, false)),
        QStringList{QStringLiteral("name\twith tab and \\ and a⏎break")});
}

TEST_F(GunlukGorunumuTest, EmptyTextsAndTheToggleBySource) {
    auto m = kur();
    GunlukGorunumu g(*m, [](const QString&) {});
    g.show();
    auto* bos = bul<QLabel>(&g, "gunlukBos");
    EXPECT_TRUE(bos->isVisible());
    EXPECT_EQ(bos->text(), QStringLiteral("The log is empty."));
    EXPECT_FALSE(g.metin()->isVisible());

    yaz("gunluk.log", "2026-12-19 09:00:00 rsync: only technical\n");
    yaz("son-hatalar.txt", "rsync error: some files were not transferred (code 23)\n");
    tik(*m);
    EXPECT_TRUE(bos->isVisible());
    auto* teknik = bul<QToolButton>(&g, "teknikGoster");
    teknik->click();
    EXPECT_FALSE(bos->isVisible());
    EXPECT_EQ(g.satirlar().size(), 1);

    // The error output: every line, the toggle disabled.
    bul<QToolButton>(&g, "hatalarSec")->click();
    EXPECT_FALSE(teknik->isEnabled());
    ASSERT_EQ(g.satirlar().size(), 1);
    EXPECT_TRUE(g.satirlar()[0].ikincil);
    EXPECT_EQ(g.metin()->toPlainText(),
              QStringLiteral("rsync error: some files were not transferred (code 23)"));
    QFile::remove(Yol::sonHatalar());
    tik(*m);
    EXPECT_EQ(bos->text(), QStringLiteral("Nothing to show."));
    bul<QToolButton>(&g, "gunlukSec")->click();
    EXPECT_TRUE(teknik->isEnabled());
}

TEST_F(GunlukGorunumuTest, FollowsTheNewestLineAlsoAtTheLimit) {
    gunlukYaz(0, 500);
    auto m = kur();
    ASSERT_EQ(m->a().gunluk.size(), 500);
    GunlukGorunumu g(*m, [](const QString&) {});
    g.resize(600, 400);
    g.show();
    QScrollBar* cubuk = g.metin()->verticalScrollBar();
    ASSERT_GT(cubuk->maximum(), 0);
    EXPECT_EQ(cubuk->value(), cubuk->maximum());

    // A new line at the limit keeps the count; the reader at the end sees it.
    gunlukYaz(1, 501);
    tik(*m);
    EXPECT_EQ(g.metin()->document()->lastBlock().text(), QStringLiteral("2026-12-19 09:00:00 satir 500"));
    EXPECT_EQ(cubuk->value(), cubuk->maximum());

    // A reader who scrolled up stays where they are.
    cubuk->setValue(10);
    gunlukYaz(2, 502);
    tik(*m);
    EXPECT_EQ(cubuk->value(), 10);
}
