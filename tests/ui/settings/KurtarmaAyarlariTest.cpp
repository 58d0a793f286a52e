/*
 * Drives the recovery settings tab through its widgets and checks what ends up in the saved
 * settings file. A test that needs its own settings or program search installs them before the
 * first call that reaches the tab. Folder and file choices are queued in `paneller` before the
 * click that asks for them, and the requests made are read back from `panelIstekleri`. Results are
 * then compared in the JSON from dosya(), in the alerts and in the widgets. Several tests delete
 * the file first, so that its presence afterwards proves a write.
 */
#include "tests/ui/settings/AyarlarDuzenegi.h"
#include "ui/settings/CubukluListe.h"
#include "ui/settings/KisaltilmisEtiket.h"
#include "ui/settings/KurtarmaAyarlari.h"

#include <QApplication>
#include <QGroupBox>
#include <QScrollBar>
#include <QJsonArray>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSemaphore>
#include <QTest>
#include <QToolButton>

namespace {

// A missing key or a value that is not an array gives an empty list, because toArray() falls back
// to an empty array. An isEmpty() check on the result therefore accepts both an absent list and an
// empty one.
QStringList metinler(const QJsonValue& v) {
    QStringList l;
    for (const QJsonValue& x : v.toArray())
        l << x.toString();
    return l;
}

// The id is the path behind "app:", so "/x" becomes "app:/x". The removal test expects the same
// form in programCikar.
Program bulunanProgram(const QString& yol, const QString& ad) {
    Program p;
    p.id = QStringLiteral("app:") + yol;
    p.ad = ad;
    p.yol = yol;
    return p;
}

class KurtarmaAyarlariTest : public SekmeDuzenegi<KurtarmaAyarlari> {
protected:
    // The tab with the search done (its result `bulunan`).
    KurtarmaAyarlari* arandi() {
        sekme();
        // qWaitFor runs the event loop while it polls, so a result delivered through that loop can
        // arrive. A timeout is recorded as a failure, but the tab is still returned.
        EXPECT_TRUE(QTest::qWaitFor([this] { return !sekme_->araniyor(); }));
        return sekme_.get();
    }
    // Clicks near the row's top left corner; without a point QTest would click the centre.
    void tikla(CubukluListe* l, int i) { QTest::mouseClick(l->satir(i), Qt::LeftButton, {}, QPoint(2, 2)); }
};

} // namespace

TEST_F(KurtarmaAyarlariTest, OnlyFoldersInsideABackedUpFolderComeFirstOneAlertPerRefusal) {
    Ayarlar a = m->ayarlar();
    a.kaynaklar = {QStringLiteral("/ev/a/b"), QStringLiteral("/ev/x y")};
    a.oncelikKlasorler = {QStringLiteral("/ev/x y/eski")};
    ayarlaVeKaydet(a);
    // Five picks cover the cases: a source itself (accepted), a sibling that only shares the text
    // "/ev/a/b" (refused), a folder already listed (skipped), a folder inside a source (accepted)
    // and one outside them all (refused). The list grows from one entry to three, with the old
    // entry still first.
    paneller.push_back({QStringLiteral("/ev/a/b"), QStringLiteral("/ev/a/bc"), QStringLiteral("/ev/x y/eski"),
                        QStringLiteral("/ev/a/b/alt"), QStringLiteral("/baska")});
    QTest::mouseClick(bul<QToolButton>("oncelikEkle"), Qt::LeftButton);
    ASSERT_EQ(panelIstekleri.size(), 1u);
    // The panel opens at the first of the two sources.
    EXPECT_EQ(panelIstekleri[0].baslangic, QStringLiteral("/ev/a/b"));
    EXPECT_EQ(panelIstekleri[0].dugme, QStringLiteral("Restore First"));
    EXPECT_EQ(metinler(dosya()[QStringLiteral("oncelikKlasorler")]),
              (QStringList{QStringLiteral("/ev/x y/eski"), QStringLiteral("/ev/a/b"),
                           QStringLiteral("/ev/a/b/alt")}));
    // The duplicate "/ev/x y/eski" raises no alert, so two of the five picks are reported, by
    // their last path component.
    ASSERT_EQ(uyarilar.size(), 2u);
    EXPECT_EQ(uyarilar[0].mesaj, QStringLiteral("“bc” is not in a backed-up folder."));
    EXPECT_EQ(uyarilar[1].mesaj, QStringLiteral("“baska” is not in a backed-up folder."));
    EXPECT_EQ(bul<CubukluListe>("oncelikListesi")->satirSayisi(), 3);
}

TEST_F(KurtarmaAyarlariTest, WithoutSourcesEveryNewFolderIsRefusedAndStillSavedOnce) {
    paneller.push_back({QStringLiteral("/ev/a")});
    QTest::mouseClick(bul<QToolButton>("oncelikEkle"), Qt::LeftButton);
    EXPECT_TRUE(panelIstekleri[0].baslangic.isEmpty());
    EXPECT_EQ(uyarilar.size(), 1u);
    // Confirming the panel writes the file even though its one folder was refused; the list in it
    // stays empty.
    EXPECT_TRUE(dosyaVar());
    EXPECT_TRUE(metinler(dosya()[QStringLiteral("oncelikKlasorler")]).isEmpty());
    // Cancelled: nothing saved.
    dosyayiSil();
    // An empty answer stands for a cancelled panel.
    paneller.push_back({});
    QTest::mouseClick(bul<QToolButton>("oncelikEkle"), Qt::LeftButton);
    EXPECT_FALSE(dosyaVar());
}

TEST_F(KurtarmaAyarlariTest, RemovingARestoreFirstFolderNeedsItsSelection) {
    Ayarlar a = m->ayarlar();
    a.kaynaklar = {QStringLiteral("/ev")};
    a.oncelikKlasorler = {QStringLiteral("/ev/a"), QStringLiteral("/ev/b")};
    ayarlaVeKaydet(a);
    auto* liste = bul<CubukluListe>("oncelikListesi");
    auto* cikar = bul<QToolButton>("oncelikCikar");
    // The remove button follows the selection: disabled before a row is chosen, and disabled again
    // after the removal because the selection is cleared rather than moved to a neighbour.
    EXPECT_FALSE(cikar->isEnabled());
    tikla(liste, 1);
    EXPECT_TRUE(cikar->isEnabled());
    QTest::mouseClick(cikar, Qt::LeftButton);
    EXPECT_EQ(metinler(dosya()[QStringLiteral("oncelikKlasorler")]), QStringList{QStringLiteral("/ev/a")});
    EXPECT_FALSE(cikar->isEnabled());
    EXPECT_EQ(liste->secim(), std::nullopt);
}

TEST_F(KurtarmaAyarlariTest, TheHeaderCountsProgramsOnlyOnceTheSearchIsDone) {
    // The semaphore starts at 0, so the search blocks in acquire() until the release() below,
    // which holds the tab in its searching state for the checks. This needs the search to run off
    // the test's thread; on the same thread acquire() would never return.
    QSemaphore birak;
    o.programBul = [&birak] {
        birak.acquire();
        return std::vector<Program>{};
    };
    auto* bolum = bul<QGroupBox>("programlarBolumu");
    EXPECT_EQ(bolum->title(), QStringLiteral("Programs"));
    EXPECT_TRUE(bul<QWidget>("programAraniyor")->isVisible());
    EXPECT_FALSE(bul<CubukluListe>("programListesi")->isVisible());
    birak.release();
    // Zero is shown as a count here, which sets a finished search with no hits apart from the bare
    // "Programs" of a running one.
    EXPECT_TRUE(QTest::qWaitFor([&] { return bolum->title() == QStringLiteral("Programs (0)"); }));
    EXPECT_FALSE(bul<QWidget>("programAraniyor")->isVisible());
    EXPECT_TRUE(bul<CubukluListe>("programListesi")->isVisible());
    EXPECT_EQ(bul<CubukluListe>("programListesi")->satirSayisi(), 0);
}

TEST_F(KurtarmaAyarlariTest, AddingAndRemovingProgramsEditsTheTwoLists) {
    const QString bulunanYol = ortam.yol(QStringLiteral("uygulamalar/bulunan.desktop"));
    const QString elleYol = ortam.yol(QStringLiteral("uygulamalar/elle eklenen.desktop"));
    // Captures by value, so the search keeps its own copies of the paths wherever it runs.
    o.programBul = [=] {
        return std::vector<Program>{bulunanProgram(bulunanYol, QStringLiteral("Bulunan"))};
    };
    arandi();
    auto* liste = bul<CubukluListe>("programListesi");
    auto* geri = bul<QPushButton>("geriGetir");
    ASSERT_EQ(liste->satirSayisi(), 1);
    EXPECT_FALSE(geri->isVisible());

    // A found program, removed: its id goes to programCikar and the bring-back button appears.
    tikla(liste, 0);
    QTest::mouseClick(bul<QToolButton>("programCikar"), Qt::LeftButton);
    EXPECT_EQ(metinler(dosya()[QStringLiteral("programCikar")]),
              QStringList{QStringLiteral("app:") + bulunanYol});
    EXPECT_EQ(liste->secim(), std::nullopt);
    EXPECT_TRUE(geri->isVisible());
    EXPECT_EQ(geri->text(), QStringLiteral("Bring Back Removed (1)"));
    // The header counts what is listed: one program found, less one removed, gives 0.
    EXPECT_EQ(bul<QGroupBox>("programlarBolumu")->title(), QStringLiteral("Programs (0)"));

    // One pick in the panel and the two stored lists expected after it. The rows run in order on
    // the same tab and build on each other: the first undoes the removal above, and the fourth
    // repeats the third to show that no second copy is stored.
    struct Durum {
        QStringList secilen;
        QStringList cikar, ek; // the lists afterwards
    } const durumlar[] = {
        // Added again after its removal: it comes back, its path is not added.
        {{bulunanYol}, {}, {}},
        // Found and never removed: nothing changes.
        {{bulunanYol}, {}, {}},
        // A hand-added one is stored once.
        {{elleYol}, {}, {elleYol}},
        {{elleYol}, {}, {elleYol}},
    };
    for (const Durum& d : durumlar) {
        paneller.push_back(d.secilen);
        QTest::mouseClick(bul<QToolButton>("programEkle"), Qt::LeftButton);
        EXPECT_EQ(metinler(dosya()[QStringLiteral("programCikar")]), d.cikar)
            << d.secilen.join(',').toStdString();
        EXPECT_EQ(metinler(dosya()[QStringLiteral("programEk")]), d.ek) << d.secilen.join(',').toStdString();
    }
    EXPECT_FALSE(panelIstekleri.back().klasor);
    EXPECT_TRUE(panelIstekleri.back().coklu);
    EXPECT_FALSE(geri->isVisible());
    // The found program, back again, and the hand-added one.
    ASSERT_EQ(liste->satirSayisi(), 2);

    // The hand-added one, removed: its path leaves programEk; no bring-back.
    const auto programlar = sekme()->programlar();
    // Does not assume where the hand-added program is sorted. With two programs it is at 0 or 1,
    // and the index serves as the row number because rows follow the order of programlar().
    const int elle = programlar[0].elle ? 0 : 1;
    tikla(liste, elle);
    QTest::mouseClick(bul<QToolButton>("programCikar"), Qt::LeftButton);
    EXPECT_TRUE(metinler(dosya()[QStringLiteral("programEk")]).isEmpty());
    EXPECT_FALSE(geri->isVisible());
}

TEST_F(KurtarmaAyarlariTest, BringBackEmptiesTheRemovedList) {
    Ayarlar a = m->ayarlar();
    a.programCikar = {QStringLiteral("app:/x"), QStringLiteral("cask:y")};
    ayarlaVeKaydet(a);
    arandi();
    auto* geri = bul<QPushButton>("geriGetir");
    // The count comes from the stored ids, whatever their prefix: one "app:" and one "cask:" entry
    // give 2.
    EXPECT_EQ(geri->text(), QStringLiteral("Bring Back Removed (2)"));
    geri->click();
    EXPECT_TRUE(metinler(dosya()[QStringLiteral("programCikar")]).isEmpty());
    EXPECT_FALSE(geri->isVisible());
}

TEST_F(KurtarmaAyarlariTest, TheNoteIsSavedOnEditNotOnLoad) {
    Ayarlar a = m->ayarlar();
    a.notMetni = QStringLiteral("Kart çekmecede");
    ayarlaVeKaydet(a);
    // Removes the file that the setup wrote, so a file found after loading the note could only
    // come from the load itself.
    dosyayiSil();
    auto* not_ = bul<QPlainTextEdit>("notMetni");
    EXPECT_EQ(not_->toPlainText(), QStringLiteral("Kart çekmecede"));
    EXPECT_FALSE(dosyaVar());
    not_->moveCursor(QTextCursor::End);
    QTest::keyClicks(not_, QStringLiteral("."));
    EXPECT_EQ(dosya()[QStringLiteral("notMetni")].toString(), QStringLiteral("Kart çekmecede."));
    not_->clear();
    // The fallback "?" tells a stored empty string from a missing key, which would return "?" and
    // fail.
    EXPECT_EQ(dosya()[QStringLiteral("notMetni")].toString(QStringLiteral("?")), QString());
    EXPECT_EQ(not_->placeholderText(),
              QStringLiteral("For example: The emergency card is in the desk drawer."));
}

TEST_F(KurtarmaAyarlariTest, AdvancedRowsChooseAndRemoveAPath) {
    // `ad` completes the object names deger_, sec_ and kaldir_ of a row, while `anahtar` is its
    // key in the file.
    struct Durum {
        const char* ad;
        QString anahtar;
    } const durumlar[] = {{"oncelikListesi", QStringLiteral("oncelikListesi")},
                          {"kurulumBetigi", QStringLiteral("kurulumBetigi")}};
    auto* ac = bul<QToolButton>("gelismis");
    EXPECT_FALSE(bul<QWidget>("gelismisIcerik")->isVisible());
    // The section has to be opened first: isVisible() is false for a widget inside a hidden
    // parent, so the checks on the remove buttons depend on it.
    ac->click();
    EXPECT_TRUE(bul<QWidget>("gelismisIcerik")->isVisible());
    for (const Durum& d : durumlar) {
        SCOPED_TRACE(d.ad);
        auto* deger = sekme()->findChild<KisaltilmisEtiket*>(QStringLiteral("deger_") + d.ad);
        auto* kaldir = sekme()->findChild<QPushButton*>(QStringLiteral("kaldir_") + d.ad);
        EXPECT_EQ(deger->metin(), QStringLiteral("None"));
        EXPECT_FALSE(kaldir->isVisible());
        // The space and the quotes in the name must reach the file unchanged, while the label
        // shortens the home folder to "~".
        const QString yol =
            QDir::homePath() + QStringLiteral("/kurtarma/") + d.ad + QStringLiteral(" 'x'.txt");
        paneller.push_back({yol});
        sekme()->findChild<QPushButton*>(QStringLiteral("sec_") + d.ad)->click();
        EXPECT_EQ(dosya()[d.anahtar].toString(), yol);
        EXPECT_EQ(deger->metin(), QStringLiteral("~/kurtarma/") + d.ad + QStringLiteral(" 'x'.txt"));
        EXPECT_TRUE(kaldir->isVisible());
        kaldir->click();
        // A removed path may be left out of the file or written as null; both count as none.
        EXPECT_TRUE(dosya()[d.anahtar].isUndefined() || dosya()[d.anahtar].isNull());
        EXPECT_EQ(deger->metin(), QStringLiteral("None"));
    }
}
// Rows built while the list was hidden (during the search) keep their height and scroll.
TEST_F(KurtarmaAyarlariTest, AProgramListTallerThanItsPlaceScrolls) {
    o.programBul = [] {
        std::vector<Program> l;
        for (int i = 0; i < 12; ++i) {
            Program p;
            p.id = QStringLiteral("x:%1").arg(i);
            p.ad = QStringLiteral("Program %1").arg(i);
            l.push_back(p);
        }
        return l;
    };
    arandi();
    // Lets pending layout work finish before heights and the scroll range are read.
    QApplication::processEvents();
    auto* liste = bul<CubukluListe>("programListesi");
    ASSERT_EQ(liste->satirSayisi(), 12);
    // A row squeezed to fit would fall below its size hint. Full-height rows together with a
    // scroll maximum above 0 show that the list scrolls instead of shrinking them.
    for (int i = 0; i < liste->satirSayisi(); ++i)
        EXPECT_GE(liste->satir(i)->height(), liste->satir(i)->sizeHint().height()) << i;
    EXPECT_GT(liste->verticalScrollBar()->maximum(), 0);
}
