/*
 * Tests the settings tab that chooses the folders to back up, the patterns to leave out and the
 * script to run first. Answers for the folder panel and the questions are queued in advance, the
 * tab's buttons are used, and the result is mostly read from the settings file, not from the
 * widgets. Where it matters whether a save happened at all, the file is deleted first and its
 * return is the sign. The last two tests open the toolkit's real folder dialog and operate it from
 * a timer.
 */
#include "tests/ui/settings/AyarlarDuzenegi.h"
#include "ui/settings/KisaltilmisEtiket.h"
#include "ui/settings/KlasorAyarlari.h"
#include "platform/YolKodu.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QListView>
#include <QTimer>
#include <QJsonArray>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

// A value that is missing or not an array gives an empty list, so this cannot tell an absent key
// from a stored empty one. Where that matters the test also asks whether the key is there.
QStringList metinler(const QJsonValue& v) {
    QStringList l;
    for (const QJsonValue& x : v.toArray())
        l << x.toString();
    return l;
}

class KlasorAyarlariTest : public SekmeDuzenegi<KlasorAyarlari> {
protected:
    // Reads the file and not the model, so a match proves that the change was saved.
    QStringList kaynaklar() const { return metinler(dosya()[QStringLiteral("kaynaklar")]); }
};

} // namespace

// The text is split into lines, each is trimmed and the empty ones are dropped. “x\r\ny\r\n”
// splits at the line feeds, and trimming takes off the carriage returns, which leaves x and y.
// Spaces inside a line stay.
TEST(KlasorAyarlariHaricTest, TheStoredListIsTheTrimmedNonEmptyLines) {
    struct Durum {
        QString metin;
        QStringList liste;
    } const durumlar[] = {
        {QStringLiteral("  a/ \n\n\tb"), {QStringLiteral("a/"), QStringLiteral("b")}},
        {QStringLiteral(""), {}},
        {QStringLiteral("\n \n\t\n"), {}},
        {QStringLiteral("x\r\ny\r\n"), {QStringLiteral("x"), QStringLiteral("y")}},
        {QStringLiteral("bir desen/ \nikinci"), {QStringLiteral("bir desen/"), QStringLiteral("ikinci")}},
    };
    for (const Durum& d : durumlar)
        EXPECT_EQ(KlasorAyarlari::haricListesi(d.metin), d.liste) << d.metin.toStdString();
}

TEST_F(KlasorAyarlariTest, TypingSavesOnlyWhenTheCleanedListChanges) {
    auto* editor = bul<QPlainTextEdit>("haricMetni");
    EXPECT_EQ(editor->toPlainText(), Ayarlar::varsayilanHaric().join(QLatin1Char('\n')));
    editor->setPlainText(QStringLiteral("  a/ \n\n\tb"));
    EXPECT_EQ(metinler(dosya()[QStringLiteral("haric")]),
              (QStringList{QStringLiteral("a/"), QStringLiteral("b")}));

    // With the file gone, its mere existence later tells that something was saved.
    dosyayiSil();
    // The cursor goes to the end so that the keys land after “b”. Two spaces and a new line there
    // still clean up to a/ and b, so nothing is saved; the “c” on the new line makes a third entry
    // and is.
    editor->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor, QStringLiteral("  "));
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_FALSE(dosyaVar()) << "blank lines and spaces change nothing";
    QTest::keyClicks(editor, QStringLiteral("c"));
    EXPECT_EQ(metinler(dosya()[QStringLiteral("haric")]).size(), 3);
    // The editor keeps the text as typed.
    EXPECT_TRUE(editor->toPlainText().startsWith(QStringLiteral("  a/ ")));

    editor->clear();
    EXPECT_TRUE(metinler(dosya()[QStringLiteral("haric")]).isEmpty());
    // An emptied list is stored as an empty array. The key has to stay, so that “leave nothing
    // out” differs from a setting never made.
    EXPECT_TRUE(dosya().contains(QStringLiteral("haric")));

    bul<QPushButton>("haricVarsayilan")->click();
    EXPECT_EQ(metinler(dosya()[QStringLiteral("haric")]), Ayarlar::varsayilanHaric());
    dosyayiSil();
    // The stored list already equals the defaults, so this second click finds no change.
    bul<QPushButton>("haricVarsayilan")->click();
    EXPECT_FALSE(dosyaVar()) << "the defaults again save nothing";
}

TEST_F(KlasorAyarlariTest, ShowingTheTabCleansAStoredListAtOnce) {
    Ayarlar a = m->ayarlar();
    // Stored past the editor, with padding and an empty entry that typing would not have let
    // through. Showing the tab is what puts it right.
    a.haric = {QStringLiteral(" x/ "), QString(), QStringLiteral("y")};
    ayarlaVeKaydet(a);
    sekme();
    EXPECT_EQ(metinler(dosya()[QStringLiteral("haric")]),
              (QStringList{QStringLiteral("x/"), QStringLiteral("y")}));
}

TEST_F(KlasorAyarlariTest, AddingFoldersAppendsTheNewOnesAndSavesOnce) {
    const QString bir = ortam.yol(QStringLiteral("ev/Belgeler")),
                  iki = ortam.yol(QStringLiteral("ev/a \"b\" 'c'")),
                  uc = ortam.yol(QStringLiteral("ev/Müzik ve Ses"));
    Ayarlar a = m->ayarlar();
    a.kaynaklar = {bir};
    ayarlaVeKaydet(a);
    // The panel returns a known folder between two new ones. The known one keeps its first place
    // without being repeated, and the new ones follow in the panel's order: bir, iki, uc.
    paneller.push_back(QStringList{iki, bir, uc});
    QTest::mouseClick(bul<QToolButton>("kaynakEkle"), Qt::LeftButton);
    // Fatal, because the lines below index the first request.
    ASSERT_EQ(panelIstekleri.size(), 1u);
    EXPECT_TRUE(panelIstekleri[0].klasor);
    EXPECT_TRUE(panelIstekleri[0].coklu);
    EXPECT_EQ(panelIstekleri[0].dugme, QStringLiteral("Back Up This Folder"));
    EXPECT_EQ(kaynaklar(), (QStringList{bir, iki, uc}));
    EXPECT_EQ(bul<QListWidget>("kaynakListesi")->count(), 3);

    // Only folders already there: saved all the same. A cancelled panel saves nothing.
    dosyayiSil();
    paneller.push_back(QStringList{bir});
    QTest::mouseClick(bul<QToolButton>("kaynakEkle"), Qt::LeftButton);
    // The list is unchanged, but it can be read again from a file deleted just before, so it was
    // written.
    EXPECT_EQ(kaynaklar(), (QStringList{bir, iki, uc}));
    dosyayiSil();
    paneller.push_back({});
    QTest::mouseClick(bul<QToolButton>("kaynakEkle"), Qt::LeftButton);
    EXPECT_FALSE(dosyaVar());
    EXPECT_TRUE(uyarilar.empty());
}

// The state folder and what is inside it are never sources; a folder that holds it (the home
// folder) is, and the tab says the state folder is left out of its copy.
TEST_F(KlasorAyarlariTest, TheStateFolderIsNeverASourceButAFolderHoldingItIs) {
    const QString iyi = ortam.yol(QStringLiteral("ev/Proje"));
    auto* not_ = bul<QLabel>("durumNotu");
    // Two of the three are refused, the state folder and one inside it, with a warning for each.
    // The good one between them is still added, so a refusal does not discard the rest of the
    // choice.
    paneller.push_back(QStringList{ortam.durum(), iyi, ortam.durum() + QStringLiteral("/mnt")});
    QTest::mouseClick(bul<QToolButton>("kaynakEkle"), Qt::LeftButton);
    EXPECT_EQ(kaynaklar(), QStringList{iyi});
    ASSERT_EQ(uyarilar.size(), 2u);
    EXPECT_TRUE(uyarilar[0].mesaj.contains(QStringLiteral("cannot be backed up")));
    EXPECT_FALSE(not_->isVisible());

    const QString ev = ortam.kok() + QLatin1Char('/'); // holds the state folder; a trailing slash
    paneller.push_back(QStringList{ev});
    QTest::mouseClick(bul<QToolButton>("kaynakEkle"), Qt::LeftButton);
    EXPECT_EQ(kaynaklar(), (QStringList{iyi, ev}));
    // Still the two earlier warnings: a folder that holds the state folder is accepted with a note
    // in the tab and no alert.
    EXPECT_EQ(uyarilar.size(), 2u);
    ASSERT_TRUE(not_->isVisible());
    // The expected name is taken from the path without its slash, because QFileInfo::fileName() is
    // empty for a path that ends in one. The tab has to cope with the slash to show the name.
    EXPECT_TRUE(not_->text().contains(QFileInfo(ortam.kok()).fileName())) << not_->text().toStdString();
    EXPECT_TRUE(not_->text().contains(QStringLiteral("left out of the backup")));

    // Row 1 is the folder that holds the state folder. Once it is gone the note has no reason to
    // stay.
    bul<QListWidget>("kaynakListesi")->item(1)->setSelected(true);
    QTest::mouseClick(bul<QToolButton>("kaynakCikar"), Qt::LeftButton);
    EXPECT_FALSE(not_->isVisible());
}

TEST_F(KlasorAyarlariTest, RemovingNeedsASelectionAndClearsIt) {
    Ayarlar a = m->ayarlar();
    a.kaynaklar = {QStringLiteral("/ev/a"), QStringLiteral("/ev/b")};
    ayarlaVeKaydet(a);
    auto* cikar = bul<QToolButton>("kaynakCikar");
    EXPECT_FALSE(cikar->isEnabled());
    auto* liste = bul<QListWidget>("kaynakListesi");
    liste->item(0)->setSelected(true);
    EXPECT_TRUE(cikar->isEnabled());
    QTest::mouseClick(cikar, Qt::LeftButton);
    EXPECT_EQ(kaynaklar(), QStringList{QStringLiteral("/ev/b")});
    // The remaining folder moves up to the removed row. If the selection stayed there, a second
    // press would remove a folder nobody had picked.
    EXPECT_FALSE(cikar->isEnabled());
    EXPECT_TRUE(liste->selectedItems().isEmpty());
}

TEST_F(KlasorAyarlariTest, TheBeforeBackupScriptIsStoredOnlyAfterApprovalAndTheApprovalIsLogged) {
    // Lies under the home folder, so the tab can show it with a tilde, while the file and the log
    // keep the full path.
    const QString betik = QDir::homePath() + QStringLiteral("/bin/önce \"yedek\".sh");
    auto* yol = bul<KisaltilmisEtiket>("onceKomutYolu");
    auto* kaldir = bul<QPushButton>("onceKomutKaldir");
    EXPECT_EQ(yol->metin(), QStringLiteral("None"));
    EXPECT_TRUE(yol->property("ikincil").toBool());
    EXPECT_FALSE(kaldir->isVisible());

    // Declined: nothing changes, nothing is logged.
    paneller.push_back(QStringList{betik});
    // The answer is the index of the button pressed: 0 is “Run Before Every Backup”, 1 is
    // “Cancel”.
    cevaplar.push_back(1);
    bul<QPushButton>("onceKomutSec")->click();
    ASSERT_EQ(uyarilar.size(), 1u);
    EXPECT_EQ(uyarilar[0].mesaj, QStringLiteral("Run “önce \"yedek\".sh” before every backup?"));
    EXPECT_TRUE(uyarilar[0].bilgi.endsWith(QStringLiteral("\n\n~/bin/önce \"yedek\".sh")));
    EXPECT_EQ(uyarilar[0].dugmeler,
              (QStringList{QStringLiteral("Run Before Every Backup"), QStringLiteral("Cancel")}));
    EXPECT_FALSE(m->ayarlar().onceKomut.has_value());
    EXPECT_TRUE(gunlukSatirlari.isEmpty());

    paneller.push_back(QStringList{betik});
    cevaplar.push_back(0);
    bul<QPushButton>("onceKomutSec")->click();
    EXPECT_EQ(dosya()[QStringLiteral("onceKomut")].toString(), betik);
    // One line in all, from the approval; the declined attempt before it added none.
    EXPECT_EQ(gunlukSatirlari, QStringList{QStringLiteral("Before-backup command approved: ") + betik});
    EXPECT_EQ(yol->metin(), QStringLiteral("~/bin/önce \"yedek\".sh"));
    EXPECT_FALSE(yol->property("ikincil").toBool());
    EXPECT_TRUE(kaldir->isVisible());

    kaldir->click();
    // Removed may mean that the key is absent or that it holds null; either passes.
    EXPECT_FALSE(dosya().contains(QStringLiteral("onceKomut")) &&
                 !dosya()[QStringLiteral("onceKomut")].isNull());
    EXPECT_FALSE(kaldir->isVisible());
}

// Names as the file system stores them come back byte for byte after a save and a fresh read.
TEST_F(KlasorAyarlariTest, PathsWithBlanksQuotesAndNonUtf8BytesRoundTrip) {
    // Between them the names hold a double space, a trailing space, both kinds of quotes and bytes
    // that are not valid UTF-8, such as a lone \xe9. Trimming would damage the first, and plain
    // UTF-8 decoding would put replacement characters into the last two. YolKodu therefore
    // converts in both directions.
    const QByteArray baytlar[] = {
        QByteArray("/ev/iki  bo\xc5\x9fluk /son "),
        QByteArray("/ev/\"tirnak\" ve 'tek'"),
        QByteArray("/ev/caf\xe9-latin1"),
        QByteArray("/ev/\xff\xfe yar\xc4\xb1m"),
    };
    QStringList yollar;
    for (const QByteArray& b : baytlar)
        yollar << YolKodu::metin(b);
    paneller.push_back(yollar);
    QTest::mouseClick(bul<QToolButton>("kaynakEkle"), Qt::LeftButton);
    // The model's pending work has to finish before the file is loaded afresh, or the load could
    // miss the save.
    m->isleriBekle();
    const Ayarlar okunan = Ayarlar::yukle();
    ASSERT_EQ(okunan.kaynaklar.size(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(YolKodu::bayt(okunan.kaynaklar[i]), baytlar[i]) << i;
}

// A panel given no folder to start in opens in the home folder, wherever the program was started,
// and is titled with its prompt rather than the toolkit's "Find Directory".
TEST_F(KlasorAyarlariTest, TheSystemPanelStartsAtHomeTitledWithItsPrompt) {
    const QString baska = ortam.yol(QStringLiteral("baska"));
    QDir().mkpath(baska);
    // The working directory belongs to the whole process, so it is kept and put back before the
    // results are checked.
    const QString once = QDir::currentPath();
    // Moved away from the home folder, so a panel that merely opened in the working directory
    // would be caught.
    ASSERT_TRUE(QDir::setCurrent(baska));
    PanelIstegi p;
    p.klasor = true;
    p.coklu = true;
    p.dugme = QStringLiteral("Back Up This Folder");
    QString klasor, baslik;
    // Tied to this test: a dialog that never opened leaves no timer to a later one.
    QObject baglam;
    // panel() blocks in the dialog's own event loop. The timer is queued before the call and fires
    // inside that loop, where it can inspect the dialog and then reject it so that the call
    // returns.
    QTimer::singleShot(0, &baglam, [&] {
        auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        klasor = d->directory().absolutePath();
        baslik = d->windowTitle();
        d->reject();
    });
    const auto secilen = sistemAyarlarOrtami().panel(p);
    QDir::setCurrent(once);
    EXPECT_FALSE(secilen.has_value());
    EXPECT_EQ(klasor.toStdString(), QDir(ortam.ev()).absolutePath().toStdString());
    EXPECT_EQ(baslik.toStdString(), "Back Up This Folder");
}

// The system's folder panel lets several folders be chosen at once and carries the confirm text.
TEST_F(KlasorAyarlariTest, TheSystemPanelTakesSeveralFolders) {
    for (const char* ad : {"bir", "iki ara", "uc"})
        QDir().mkpath(ortam.yol(QStringLiteral("secim/") + QLatin1String(ad)));
    PanelIstegi p;
    p.klasor = true;
    p.coklu = true;
    p.dugme = QStringLiteral("Back Up This Folder");
    p.baslangic = ortam.yol(QStringLiteral("secim"));
    QString dugmeMetni;
    // Tied to this test: a dialog that never opened leaves no timer to a later one.
    QObject baglam;
    QTimer::singleShot(0, &baglam, [&] {
        auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        // This is the name of the list inside Qt's own dialog; a native one has no such child.
        auto* liste = d->findChild<QListView*>(QStringLiteral("listView"));
        ASSERT_NE(liste, nullptr);
        // The dialog's file model loads the directory in the background, so the rows must have
        // arrived before they can be clicked.
        ASSERT_TRUE(QTest::qWaitFor([&] { return liste->model()->rowCount(liste->rootIndex()) == 3; }));
        const QModelIndex kok = liste->rootIndex();
        // As the user does it: a click, then a Ctrl-click.
        for (int i : {0, 1}) {
            // Clicks go to the row's place in the viewport, as a mouse would. The plain click
            // selects row 0 and the Ctrl-click adds row 1, which gives the two folders expected
            // below.
            const QRect alan = liste->visualRect(liste->model()->index(i, 0, kok));
            QTest::mouseClick(liste->viewport(), Qt::LeftButton, i ? Qt::ControlModifier : Qt::NoModifier,
                              alan.center());
        }
        auto* kutu = d->findChild<QDialogButtonBox*>();
        // Found by its standard role, because its text has been replaced by the prompt.
        QPushButton* tamam = kutu->button(QDialogButtonBox::Open);
        ASSERT_NE(tamam, nullptr);
        // Read before the click, since accepting ends the dialog.
        dugmeMetni = tamam->text();
        tamam->click();
    });
    const auto secilen = sistemAyarlarOrtami().panel(p);
    ASSERT_TRUE(secilen.has_value());
    EXPECT_EQ(secilen->size(), 2) << secilen->join(',').toStdString();
    EXPECT_EQ(dugmeMetni, QStringLiteral("Back Up This Folder"));
}
