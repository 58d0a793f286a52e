// The Restore page on a real image with three dated copies made by real backups: the locked state
// and the unlock through the password check, the timeline's bars and selection, the lazily listed
// tree, the name search, and every action of the version panel checked on disk afterwards.

#include "ui/main/GeriYukleGorunumu.h"

#include "core/GeriYukle.h"
#include "core/Kopyalar.h"
#include "core/Yol.h"
#include "platform/YolKodu.h"
#include "tests/ui/main/YedekliDepo.h"
#include "tests/support/TestGrubu.h"
#include "core/Arama.h"
#include "ui/main/DenemeStresi.h"
#include "ui/main/Simge.h"
#include "ui/main/DugumModeli.h"
#include "ui/main/IkiSatir.h"
#include "ui/main/PamDogrulama.h"
#include "ui/main/SurumPaneli.h"
#include "ui/main/ZamanCizelgesi.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSplitter>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <atomic>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// A real store on a loop volume.
OMBREL_TEST_GRUBU(GeriYukleTest, "root");
class GeriYukleTest : public ::testing::Test {
protected:
    void SetUp() override {
        YEDEKLI_DEPO_YOKSA_ATLA(d);
        m = d.model();
        ASSERT_EQ(m->a().imaj, Disk::Baglanti::okuma);
        ASSERT_EQ(m->kopyalar(), d.kopyalar());
        sayfa = std::make_unique<GeriYukleGorunumu>(*m);
        sayfa->resize(1100, 700);
        sayfa->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(sayfa.get()));
        ASSERT_TRUE(bekle([&] { return sayfa->agacModeli()->kokHazir(); }));
    }
    template <class T> T* bul(const char* ad) {
        T* w = sayfa->findChild<T*>(QLatin1String(ad));
        EXPECT_NE(w, nullptr) << ad;
        return w;
    }
    // Selects an item through the tree, listing its folders as a user's clicks would.
    void agactaSec(const QString& id) {
        auto* agac = bul<QTreeView>("agac");
        DugumModeli* model = sayfa->agacModeli();
        ASSERT_TRUE(bekle([&] { return model->kokHazir() && model->kopya() == sayfa->kopya(); }));
        const QStringList parcalar = id.split('/');
        for (int k = 1; k < parcalar.size(); ++k) {
            const QString ust = QStringList(parcalar.mid(0, k)).join('/');
            const QModelIndex i = model->bul(ust);
            ASSERT_TRUE(i.isValid()) << ust.toStdString();
            agac->expand(i);
            ASSERT_TRUE(bekle([&] { return model->dugum(i)->okundu(); })) << ust.toStdString();
        }
        const QModelIndex i = model->bul(id);
        ASSERT_TRUE(i.isValid()) << id.toStdString();
        QSignalSpy geldi(sayfa.get(), &GeriYukleGorunumu::surumlerGeldi);
        agac->setCurrentIndex(i);
        ASSERT_EQ(sayfa->secim(), id);
        ASSERT_TRUE(bekle([&] { return geldi.count() > 0; })) << id.toStdString();
    }

    YedekliDepo& d = YedekliDepo::al();
    std::unique_ptr<Model> m;
    std::unique_ptr<GeriYukleGorunumu> sayfa;
};

QDialog* parolaSorusu() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "parolaSorusu" && w->isVisible()) return static_cast<QDialog*>(w);
    return nullptr;
}

QStringList cocukAdlari(DugumModeli* model, const QModelIndex& ust) {
    QStringList r;
    for (int i = 0; i < model->rowCount(ust); ++i)
        r << model->index(i, 0, ust).data(Qt::AccessibleTextRole).toString();
    return r;
}

} // namespace

TEST_F(GeriYukleTest, LockedStateUnlocksWithThePasswordReadOnly) {
    // Detached, the page shows the locked state; a refused password leaves it so, a right one opens
    // the image read-only.
    for (const bool dogru : {false, true}) {
        ASSERT_TRUE(d.imajiKapat());
        auto model = d.model(false, dogru);
        GeriYukleGorunumu kilitli(*model);
        auto* durum = kilitli.findChild<QStackedWidget*>("geriYukleDurumu");
        ASSERT_NE(durum, nullptr);
        EXPECT_EQ(durum->currentWidget()->objectName(), "kilitli");
        EXPECT_EQ(kilitli.findChild<QLabel*>("kilitliAciklama")->text(),
                  "Unlock them with your password to browse every backup and restore files or folders.");
        auto* ac = kilitli.findChild<QPushButton*>("kilidiAc");
        ASSERT_TRUE(ac->isEnabled());
        EXPECT_FALSE(kilitli.findChild<QToolButton*>("kilitle")->isVisibleTo(&kilitli));
        // While the image is attached the page says it is opening, in place of a grey button.
        QList<bool> aciliyor;
        QObject::connect(model.get(), &Model::mesgulDegisti, &kilitli, [&] {
            aciliyor << (kilitli.findChild<QWidget*>("aciliyor")->isVisibleTo(&kilitli) &&
                         !ac->isVisibleTo(&kilitli));
        });
        QTest::mouseClick(ac, Qt::LeftButton);
        model->isleriBekle();
        EXPECT_EQ(aciliyor, dogru ? (QList<bool>{true, false}) : QList<bool>{});
        if (!dogru) {
            EXPECT_EQ(model->a().imaj, Disk::Baglanti::yok);
            EXPECT_EQ(durum->currentWidget()->objectName(), "kilitli");
            continue;
        }
        EXPECT_EQ(model->a().imaj, Disk::Baglanti::okuma);
        EXPECT_EQ(model->kopyalar(), d.kopyalar());
        EXPECT_EQ(durum->currentWidget()->objectName(), "gozatma");
        // Lock closes it again.
        QTest::mouseClick(kilitli.findChild<QToolButton*>("kilitle"), Qt::LeftButton);
        model->isleriBekle();
        EXPECT_EQ(model->a().imaj, Disk::Baglanti::yok);
        EXPECT_EQ(durum->currentWidget()->objectName(), "kilitli");
    }
}

TEST_F(GeriYukleTest, AnAccountPamCannotCheckUnlocksWithTheBackupsPassword) {
    // An account without a password, or a locked one: PAM refuses every password typed. The dialog
    // names both passwords it takes; another password is wrong, the backup's own opens it.
    ASSERT_TRUE(d.imajiKapat());
    PamDogrulama pam([](const QString&, const QString&) { return false; });
    auto model = d.model(false, pam);
    GeriYukleGorunumu kilitli(*model);
    kilitli.resize(1100, 700);
    kilitli.show();
    QTest::mouseClick(kilitli.findChild<QPushButton*>("kilidiAc"), Qt::LeftButton);
    QDialog* s = nullptr;
    ASSERT_TRUE(bekle([&] { return (s = parolaSorusu()) != nullptr; }));
    EXPECT_EQ(s->findChild<QLabel*>("parolaMetni")->text(),
              "Dravik Ombrel wants to open your backups. Enter the password you log in with, or the backup's "
              "password.");
    auto* alan = s->findChild<QLineEdit*>("parolaAlani");
    QTest::keyClicks(alan, "yanlis");
    QTest::mouseClick(s->findChild<QPushButton*>("parolaTamam"), Qt::LeftButton);
    ASSERT_TRUE(bekle([&] { return s->findChild<QLabel*>("parolaHata")->isVisible(); }));
    EXPECT_EQ(model->a().imaj, Disk::Baglanti::yok);
    alan->setText(TestDepo::parola);
    QTest::mouseClick(s->findChild<QPushButton*>("parolaTamam"), Qt::LeftButton);
    ASSERT_TRUE(bekle([] { return parolaSorusu() == nullptr; }));
    model->isleriBekle();
    EXPECT_EQ(model->a().imaj, Disk::Baglanti::okuma);
    EXPECT_EQ(model->mesaj(), std::nullopt);
    EXPECT_EQ(kilitli.findChild<QStackedWidget*>("geriYukleDurumu")->currentWidget()->objectName(),
              "gozatma");
    // The tree holds the newest copy's folders as soon as the page browses, not only after the page
    // was left and shown again.
    DugumModeli* agac = kilitli.agacModeli();
    ASSERT_TRUE(bekle([&] { return agac->kokHazir() && agac->kopya() == kilitli.kopya(); }));
    EXPECT_EQ(kilitli.kopya(), d.kopyalar().back());
    EXPECT_GT(agac->rowCount(QModelIndex()), 0);
    model->kilitle();
    model->isleriBekle();
    EXPECT_EQ(model->a().imaj, Disk::Baglanti::yok);
}

// The tree read while one attachment lived (the engine's, perhaps while it was detaching) is not
// taken for the store the user opens next: every opening reads the copy again.
TEST_F(GeriYukleTest, EveryUnlockReadsTheTreeFromTheStoreItOpens) {
    auto model = d.model(true, true);
    GeriYukleGorunumu sayfa2(*model);
    sayfa2.resize(1100, 700);
    sayfa2.show();
    DugumModeli* agac = sayfa2.agacModeli();
    ASSERT_TRUE(bekle([&] { return agac->kokHazir() && agac->kopya() == d.kopyalar().back(); }));
    ASSERT_TRUE(d.imajiKapat());
    model->yenile();
    model->isleriBekle();
    ASSERT_EQ(sayfa2.findChild<QStackedWidget*>("geriYukleDurumu")->currentWidget()->objectName(), "kilitli");
    QSignalSpy okundu(agac, &QAbstractItemModel::modelReset);
    QTest::mouseClick(sayfa2.findChild<QPushButton*>("kilidiAc"), Qt::LeftButton);
    model->isleriBekle();
    ASSERT_EQ(model->a().imaj, Disk::Baglanti::okuma);
    ASSERT_TRUE(bekle([&] { return okundu.count() > 0 && agac->kokHazir(); }));
    EXPECT_GT(agac->rowCount(QModelIndex()), 0);
}

TEST_F(GeriYukleTest, TimelineShowsEveryCopyAndMovesTheBrowsedCopy) {
    auto* cizelge = bul<ZamanCizelgesi>("zamanCizelgesi");
    EXPECT_EQ(cizelge->gosterilenAdlar(), d.kopyalar());
    const QString yeni = d.kopyalar().back(), eski = d.kopyalar().front();
    EXPECT_EQ(sayfa->kopya(), yeni);
    EXPECT_EQ(bul<QLabel>("altBaslik")->text(), Kopyalar::goster(yeni));
    EXPECT_FALSE(bul<QToolButton>("yeniKopya")->isEnabled());
    EXPECT_TRUE(bul<QToolButton>("eskiKopya")->isEnabled());

    // At the "All" scale every copy stands apart; a click on the oldest bar browses it.
    QTest::mouseClick(bul<QToolButton>("olcek_tumu"), Qt::LeftButton);
    EXPECT_EQ(m->olcek(), Olcek::tumu);
    const auto x = cizelge->xKonumu(eski);
    ASSERT_TRUE(x);
    QTest::mouseClick(cizelge, Qt::LeftButton, {}, QPoint(int(*x), int(cizelge->cizimAlani().center().y())));
    EXPECT_EQ(m->seciliKopya(), eski);
    EXPECT_EQ(sayfa->kopya(), eski);
    EXPECT_EQ(bul<QLabel>("altBaslik")->text(), Kopyalar::goster(eski));
    EXPECT_FALSE(bul<QToolButton>("eskiKopya")->isEnabled());
    ASSERT_TRUE(
        bekle([&] { return sayfa->agacModeli()->kopya() == eski && sayfa->agacModeli()->kokHazir(); }));

    // Older/Newer step through the list and stop at its ends.
    sayfa->kaydir(1);
    EXPECT_EQ(sayfa->kopya(), d.kopyalar()[1]);
    sayfa->kaydir(5);
    EXPECT_EQ(sayfa->kopya(), yeni);
}

TEST_F(GeriYukleTest, TreeListsFoldersFirstInNaturalOrder) {
    DugumModeli* model = sayfa->agacModeli();
    EXPECT_EQ(cocukAdlari(model, {}), QStringList{"Belgeler"});
    const QModelIndex belgeler = model->bul("Belgeler");
    ASSERT_TRUE(model->canFetchMore(belgeler));
    bul<QTreeView>("agac")->expand(belgeler);
    ASSERT_TRUE(bekle([&] { return model->dugum(belgeler)->okundu(); }));
    const QStringList adlar = cocukAdlari(model, belgeler);
    const QStringList beklenen{"alt",
                               "geri",
                               "Zeta",
                               ".gizli",
                               "a b \"q\".txt",
                               "alt-bag",
                               YolKodu::metin("caf\xe9 \xff.txt"),
                               "dosya2.txt",
                               "dosya10.txt",
                               "foto.png",
                               "iki\nsat\u0131r.txt",
                               "rapor.txt",
                               "R\u00e9sum\u00e9.txt"};
    EXPECT_EQ(adlar, beklenen);
    // A line break shows as its symbol, so the row holds the whole name.
    EXPECT_EQ(model->bul("Belgeler/iki\nsat\u0131r.txt").data().toString(), "iki\u21b5sat\u0131r.txt");
    // The link to a folder is a file; a dotfile is drawn dimmed; a folder opens on demand.
    const QModelIndex bag = model->bul("Belgeler/alt-bag");
    EXPECT_FALSE(model->hasChildren(bag));
    EXPECT_TRUE(model->bul("Belgeler/.gizli").data(Qt::ForegroundRole).isValid());
    EXPECT_FALSE(model->bul("Belgeler/rapor.txt").data(Qt::ForegroundRole).isValid());
    const QModelIndex alt = model->bul("Belgeler/alt");
    EXPECT_TRUE(model->hasChildren(alt));
    EXPECT_EQ(model->rowCount(alt), 0);
    bul<QTreeView>("agac")->expand(alt);
    ASSERT_TRUE(bekle([&] { return model->dugum(alt)->okundu(); }));
    EXPECT_EQ(cocukAdlari(model, alt), QStringList{"derin.txt"});

    // The readers refuse what is not a dated copy or leaves it.
    EXPECT_TRUE(Dugum::oku(".devam", "").empty());
    EXPECT_TRUE(Dugum::oku(d.kopyalar().back(), "../..").empty());
    EXPECT_TRUE(Dugum::oku(d.kopyalar().back(), "Belgeler/alt-bag").empty());
    EXPECT_EQ(Dugum::oku(d.kopyalar().back(), "Belgeler").size(), size_t(beklenen.size()));
}

TEST_F(GeriYukleTest, SearchFindsNamesWithoutCaseOrAccentsAndReturnsToTheTree) {
    auto* alan = bul<QLineEdit>("aramaAlani");
    auto* liste = bul<QListWidget>("sonuclar");
    // Three quick edits start one enumeration, for the last text.
    QTest::keyClicks(alan, "res");
    QTest::keyClicks(alan, "u");
    QTest::keyClicks(alan, "me");
    EXPECT_TRUE(sayfa->ariyor());
    ASSERT_TRUE(bekle([&] { return !sayfa->ariyor(); }));
    EXPECT_EQ(sayfa->aramaSayisi(), 1);
    ASSERT_TRUE(sayfa->sonuclar());
    ASSERT_EQ(sayfa->sonuclar()->size(), 1u);
    EXPECT_EQ(sayfa->sonuclar()->front()->id, "Belgeler/R\u00e9sum\u00e9.txt");
    ASSERT_EQ(liste->count(), 1);
    // The name on the row, its parent folder on the second line.
    EXPECT_EQ(liste->item(0)->text(), "R\u00e9sum\u00e9.txt");
    EXPECT_EQ(liste->item(0)->data(IkiSatir::altRolu).toString(), "Belgeler");

    // A name that is not UTF-8 is found too, and quotes are plain characters.
    struct Durum {
        QString metin;
        QStringList idler;
    } const durumlar[] = {
        {"CAF", {"Belgeler/" + YolKodu::metin("caf\xe9 \xff.txt")}},
        {"\"q\"", {"Belgeler/a b \"q\".txt"}},
        {"derin", {"Belgeler/alt/derin.txt"}},
        {"yok-boyle-bir-ad", {}},
    };
    for (const Durum& dd : durumlar) {
        alan->setText(dd.metin);
        ASSERT_TRUE(bekle([&] { return !sayfa->ariyor(); })) << dd.metin.toStdString();
        QStringList idler;
        for (const auto& n : *sayfa->sonuclar())
            idler << n->id;
        EXPECT_EQ(idler, dd.idler) << dd.metin.toStdString();
    }
    EXPECT_TRUE(sayfa->findChild<QLabel*>("sonucYok")->isVisibleTo(sayfa.get()));

    // Choosing a result selects it for the version panel.
    alan->setText("rapor");
    ASSERT_TRUE(bekle([&] { return !sayfa->ariyor(); }));
    ASSERT_EQ(liste->count(), 1);
    liste->setCurrentRow(0);
    EXPECT_EQ(sayfa->secim(), "Belgeler/rapor.txt");

    // Blanks only: back to the tree; the selection stays.
    alan->setText(" \t ");
    EXPECT_FALSE(sayfa->sonuclar());
    EXPECT_FALSE(sayfa->ariyor());
    EXPECT_EQ(sayfa->secim(), "Belgeler/rapor.txt");

    // A new search whose results do not hold the selected item drops it: the version panel shows
    // no preview of an item that no row shows.
    alan->setText("derin");
    ASSERT_TRUE(bekle([&] { return !sayfa->ariyor(); }));
    EXPECT_EQ(sayfa->secim(), std::nullopt);
    EXPECT_EQ(liste->selectedItems().size(), 0);
    auto* panel = bul<SurumPaneli>("surumPaneli");
    EXPECT_TRUE(panel->findChild<QWidget*>("secimYok")->isVisibleTo(panel));
    // One that holds it keeps it, highlighted.
    liste->setCurrentRow(0);
    alan->setText("deri");
    ASSERT_TRUE(bekle([&] { return !sayfa->ariyor(); }));
    EXPECT_EQ(sayfa->secim(), "Belgeler/alt/derin.txt");
    ASSERT_EQ(liste->selectedItems().size(), 1);
    EXPECT_EQ(liste->selectedItems().front()->data(Qt::UserRole).toString(), "Belgeler/alt/derin.txt");
}

TEST_F(GeriYukleTest, SearchStopsAtItsCapAndWhenCancelled) {
    const QString k = d.kopyalar().back();
    // Every entry matches the empty-free text "e" often enough; a cancel after a few answers stops it.
    const auto hepsi = Arama::ara(k, "t", [] { return false; });
    ASSERT_GT(hepsi.size(), 5u);
    int sorulan = 0;
    const auto kesik = Arama::ara(k, "t", [&] { return ++sorulan > 3; });
    EXPECT_LT(kesik.size(), hepsi.size());
    EXPECT_LE(kesik.size(), 3u);
    EXPECT_TRUE(Arama::ara("2020-01-01_000000", "t", [] { return false; }).empty());
    EXPECT_TRUE(Arama::ara(".devam", "t", [] { return false; }).empty());
    // A newer search supersedes an older one.
    const quint64 eski = Arama::yeniArama();
    EXPECT_TRUE(Arama::gecerli(eski));
    Arama::yeniArama();
    EXPECT_FALSE(Arama::gecerli(eski));
    EXPECT_EQ(Arama::katla("R\u00c9SUM\u00c9"), "resume");
}

TEST_F(GeriYukleTest, VersionPanelListsVersionsAndHighlightsTheirCopies) {
    auto* panel = bul<SurumPaneli>("surumPaneli");
    EXPECT_TRUE(panel->findChild<QWidget*>("secimYok")->isVisibleTo(panel));
    agactaSec("Belgeler/rapor.txt");
    ASSERT_EQ(sayfa->surumler().size(), 3);
    auto* liste = bul<QListWidget>("surumListesi");
    ASSERT_EQ(liste->count(), 3);
    EXPECT_EQ(liste->item(0)->text(), Kopyalar::goster(d.kopyalar()[2]));
    EXPECT_TRUE(liste->item(0)->data(IkiSatir::altRolu).toString().contains(" \u00b7 modified "));
    EXPECT_EQ(bul<QLabel>("surumSayisi")->text(), "3 versions");
    // The count and the place in the caption style, smaller than the list's text.
    EXPECT_LT(bul<QLabel>("surumSayisi")->font().pointSizeF(), liste->font().pointSizeF());
    EXPECT_LT(bul<QLabel>("ogeYeri")->font().pointSizeF(), liste->font().pointSizeF());
    // Nothing chosen: the row of the version the browsed copy holds, the one previewed, is the
    // highlighted one.
    ASSERT_EQ(liste->selectedItems().size(), 1);
    EXPECT_EQ(liste->selectedItems().front(), liste->item(0));
    EXPECT_EQ(bul<QLabel>("ogeAdi")->text(), "rapor.txt");
    EXPECT_EQ(bul<QLabel>("ogeYeri")->text(), "~/Belgeler/rapor.txt");
    EXPECT_EQ(panel->secim()->kopya, d.kopyalar().back());
    // Choosing the oldest version moves the browser to its copy, and its row stays highlighted.
    liste->setCurrentRow(2);
    EXPECT_EQ(m->seciliKopya(), d.kopyalar().front());
    EXPECT_EQ(panel->secim()->kopya, d.kopyalar().front());
    ASSERT_EQ(liste->selectedItems().size(), 1);
    EXPECT_EQ(liste->selectedItems().front()->data(Qt::UserRole).toString(), d.kopyalar().front());
    // A file held unchanged by all three copies is one version with a range.
    agactaSec("Belgeler/dosya2.txt");
    ASSERT_EQ(sayfa->surumler().size(), 1);
    EXPECT_EQ(liste->item(0)->text(),
              Kopyalar::goster(d.kopyalar().front()) + " \u2013 " + Kopyalar::goster(d.kopyalar().back()));
    EXPECT_EQ(bul<QLabel>("surumSayisi")->text(), "1 version");
    // The choice made for the report does not carry over: the browsed copy's version shows.
    EXPECT_EQ(panel->secim()->kopya, d.kopyalar().front());
    // A folder: every copy is a version, none highlighted, no copy to open.
    agactaSec("Belgeler/alt");
    EXPECT_EQ(sayfa->surumler().size(), 3);
    EXPECT_FALSE(bul<QPushButton>("kopyaAc")->isEnabled());
    EXPECT_TRUE(bul<QPushButton>("farkliKaydet")->isEnabled());
    EXPECT_FALSE(bul<QLabel>("surumSayisi")->isVisibleTo(panel));
    // A whole source folder has no place of its own to restore into.
    agactaSec("Belgeler");
    EXPECT_FALSE(bul<QPushButton>("geriYukle")->isEnabled());
    EXPECT_EQ(bul<QLabel>("ogeYeri")->text(), "Belgeler");
}

// Choosing a version in another copy keeps the tree as it was opened, and the item selected.
TEST_F(GeriYukleTest, AnotherVersionKeepsTheTreeOpenAndTheItemSelected) {
    agactaSec("Belgeler/alt");
    auto* agac = bul<QTreeView>("agac");
    agac->expand(sayfa->agacModeli()->bul("Belgeler/alt"));
    agactaSec("Belgeler/rapor.txt");
    bul<QListWidget>("surumListesi")->setCurrentRow(2);
    ASSERT_EQ(m->seciliKopya(), d.kopyalar().front());
    DugumModeli* model = sayfa->agacModeli();
    const auto acik = [&](const char* id) {
        const QModelIndex i = model->bul(id);
        return i.isValid() && agac->isExpanded(i);
    };
    ASSERT_TRUE(bekle([&] {
        return model->kopya() == d.kopyalar().front() && acik("Belgeler") && acik("Belgeler/alt") &&
               agac->currentIndex() == model->bul("Belgeler/rapor.txt");
    }));
    EXPECT_EQ(sayfa->secim(), "Belgeler/rapor.txt");
}

TEST_F(GeriYukleTest, OpenACopyMakesAPrivateTemporaryCopy) {
    agactaSec("Belgeler/rapor.txt");
    auto* panel = bul<SurumPaneli>("surumPaneli");
    std::atomic<bool> acilir = true;
    QSignalSpy acildi(panel, &SurumPaneli::kopyaAcildi);
    panel->aciciAta([&](const QString&) { return acilir.load(); });
    bul<QListWidget>("surumListesi")->setCurrentRow(1);
    QTest::mouseClick(bul<QPushButton>("kopyaAc"), Qt::LeftButton);
    ASSERT_TRUE(bekle([&] { return !acildi.isEmpty(); }));
    const QStringList acilan{acildi.takeFirst().at(0).toString()};
    EXPECT_FALSE(m->mesaj()) << "a program took it";
    EXPECT_EQ(YedekliDepo::icerik(acilan[0]), "rapor 2\n");
    EXPECT_TRUE(QFileInfo(acilan[0]).fileName().startsWith("Ombrel-"));
    EXPECT_TRUE(acilan[0].endsWith("-rapor.txt"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(QFileInfo(acilan[0]).path()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // No program for the kind of file: the window says so instead of nothing.
    acilir = false;
    QTest::mouseClick(bul<QPushButton>("kopyaAc"), Qt::LeftButton);
    ASSERT_TRUE(bekle([&] { return !acildi.isEmpty(); }));
    EXPECT_EQ(m->mesaj(),
              QString::fromUtf8("No program could open “rapor.txt”: none is set for this kind of file."));
}

TEST_F(GeriYukleTest, SaveAsAndRestoreInPlaceKeepTheReplacedItem) {
    struct Durum {
        QString rel;
        QByteArray eski; // what the chosen version holds
    } const durumlar[] = {
        {"Belgeler/rapor.txt", "rapor 1\n"},
        {"Belgeler/a b \"q\".txt", "a b \"q\".txt\n"},
        {"Belgeler/iki\nsat\u0131r.txt", "iki\nsat\u0131r.txt\n"},
        {"Belgeler/" + YolKodu::metin("caf\xe9 \xff.txt"),
         YolKodu::metin("caf\xe9 \xff.txt").toUtf8() + "\n"},
    };
    for (const Durum& dd : durumlar) {
        const QString ad = dd.rel.section('/', -1);
        const QString hedef = d.kaynak() + "/" + ad;
        // What stands here now is not the copy's version.
        YedekliDepo::yaz(hedef, "simdiki\n");
        agactaSec(dd.rel);
        auto* liste = bul<QListWidget>("surumListesi");
        liste->setCurrentRow(liste->count() - 1);

        // Save As: into the chosen folder under its own name, byte-exact.
        QDir(d.secilen()).removeRecursively();
        QDir().mkpath(d.secilen());
        QTest::mouseClick(bul<QPushButton>("farkliKaydet"), Qt::LeftButton);
        m->isleriBekle();
        EXPECT_EQ(YedekliDepo::icerik(d.secilen() + "/" + ad), dd.eski) << dd.rel.toStdString();

        // Restore after the confirmation: the version in place, the replaced file kept and recorded.
        const qsizetype kayit = m->kayitlar().size();
        QTest::mouseClick(bul<QPushButton>("geriYukle"), Qt::LeftButton);
        // The question comes once the place was looked at, off the window's thread.
        QMessageBox* onay = nullptr;
        ASSERT_TRUE(
            bekle([&] { return (onay = sayfa->findChild<QMessageBox*>("geriYukleOnay")) != nullptr; }));
        EXPECT_EQ(onay->text(), "Restore this version?");
        EXPECT_EQ(onay->informativeText(),
                  "The current file is kept next to it with “(replaced <date>)” added to its name. "
                  "You can undo this in Replaced Items.");
        QTest::mouseClick(onay->findChild<QPushButton*>("geriYukleEvet"), Qt::LeftButton);
        m->isleriBekle();
        EXPECT_EQ(YedekliDepo::icerik(hedef), dd.eski) << dd.rel.toStdString();
        ASSERT_EQ(m->kayitlar().size(), kayit + 1) << dd.rel.toStdString();
        const GeriYukleme& g = m->kayitlar().back();
        EXPECT_EQ(YolKodu::bayt(g.hedef), YolKodu::bayt(hedef));
        ASSERT_TRUE(g.damgali);
        EXPECT_EQ(YedekliDepo::icerik(*g.damgali), "simdiki\n");
        EXPECT_TRUE(g.damgali->section('/', -1).contains("(replaced ")) << g.damgali->toStdString();
        ASSERT_TRUE(m->mesaj());
        // The name on one line, as the browser shows it.
        EXPECT_TRUE(m->mesaj()->startsWith("“" + Dugum::gorunenAd(ad) + "” was restored."))
            << m->mesaj()->toStdString();
        m->mesajAta(std::nullopt);
    }
}

// With nothing at the item's place on this computer, the question promises no kept copy: there is
// none, and Replaced Items lists nothing to undo.
TEST_F(GeriYukleTest, RestoreWhereNothingStandsSaysNothingIsReplaced) {
    const QString hedef = d.kaynak() + "/rapor.txt";
    QFile::remove(hedef);
    ASSERT_FALSE(QFileInfo::exists(hedef));
    agactaSec("Belgeler/rapor.txt");
    auto* liste = bul<QListWidget>("surumListesi");
    liste->setCurrentRow(liste->count() - 1);
    const qsizetype kayit = m->kayitlar().size();
    QTest::mouseClick(bul<QPushButton>("geriYukle"), Qt::LeftButton);
    QMessageBox* onay = nullptr;
    ASSERT_TRUE(bekle([&] { return (onay = sayfa->findChild<QMessageBox*>("geriYukleOnay")) != nullptr; }));
    EXPECT_EQ(onay->informativeText(),
              "There is no file at its place now, so nothing is replaced and no copy is kept in Replaced "
              "Items.");
    QTest::mouseClick(onay->findChild<QPushButton*>("geriYukleEvet"), Qt::LeftButton);
    m->isleriBekle();
    EXPECT_EQ(YedekliDepo::icerik(hedef), "rapor 1\n");
    ASSERT_EQ(m->kayitlar().size(), kayit + 1);
    EXPECT_FALSE(m->kayitlar().back().damgali);
    EXPECT_EQ(m->mesaj(), QStringLiteral("“rapor.txt” was restored."));
    m->mesajAta(std::nullopt);
}

TEST_F(GeriYukleTest, StressRunWalksTheSelectionAndResizesTheWindowEverySeventhStep) {
    // In test mode with a pause in OMBREL_STRES the page walks its selection through the first
    // levels of the browsed copy, logging each step, and every seventh step resizes its window.
    const QString gunluk = d.ortam().yol("stres.log");
    d.ortam().ayarla("OMBREL_DUZEN_GUNLUGU", gunluk);
    d.ortam().ayarla("OMBREL_STRES", "1");
    auto satirlar = [&] {
        QFile f(gunluk);
        QStringList r;
        if (!f.open(QIODevice::ReadOnly)) return r;
        for (const QString& s : QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts))
            r << s.section(' ', 1);
        return r;
    };
    {
        QWidget pencere;
        pencere.setWindowTitle("Dravik Ombrel");
        auto* l = new QVBoxLayout(&pencere);
        auto* stresli = new GeriYukleGorunumu(*m, &pencere);
        l->addWidget(stresli);
        pencere.resize(1100, 720);
        pencere.show();
        ASSERT_TRUE(bekle([&] { return satirlar().filter("genislik ").size() >= 2; }));
        const QStringList s = satirlar();
        const QStringList secimler = s.filter(QRegularExpression("^sec "));
        ASSERT_GE(secimler.size(), 11);
        // None first, then the top-level folder, its first child and that child's children.
        const auto ilk = Dugum::oku(sayfa->kopya(), "Belgeler");
        ASSERT_FALSE(ilk.empty());
        EXPECT_EQ(secimler[0], "sec -");
        EXPECT_EQ(secimler[1], "sec Belgeler");
        EXPECT_EQ(secimler[2], "sec " + ilk[0]->id);
        const auto torun = Dugum::oku(sayfa->kopya(), ilk[0]->id);
        if (!torun.empty()) {
            EXPECT_EQ(secimler[3], "sec " + torun[0]->id);
        }
        // Step 3 and step 10 resize to the first two widths, keeping the height.
        const QStringList genislikler = s.filter("genislik ");
        EXPECT_TRUE(genislikler[0].startsWith("genislik 820.0 → ")) << genislikler[0].toStdString();
        EXPECT_TRUE(genislikler[1].startsWith("genislik 900.0 → ")) << genislikler[1].toStdString();
        EXPECT_TRUE(genislikler[0].contains(" (pencere en küçük ")) << genislikler[0].toStdString();
        EXPECT_EQ(s.indexOf(genislikler[0]) - 1, s.indexOf(secimler[3]));
        EXPECT_EQ(pencere.height(), 720);
        EXPECT_GE(pencere.width(), 820);
        // The main thread's longest stall is logged with every step, right after it.
        const QStringList aralar = s.filter("ana iş parçacığı en uzun ara ");
        EXPECT_GE(aralar.size(), secimler.size() - 1);
        EXPECT_EQ(s.indexOf(aralar[0]) - 1, s.indexOf(secimler[0]));
    }
    d.ortam().ayarla("OMBREL_STRES", std::nullopt);
    d.ortam().ayarla("OMBREL_DUZEN_GUNLUGU", std::nullopt);
}

TEST_F(GeriYukleTest, EachStressStepReportsItsOwnLongestStall) {
    // A stall in one step shows in that step's line only, not in every line after it.
    const QString gunluk = d.ortam().yol("stres-ara.log");
    d.ortam().ayarla("OMBREL_DUZEN_GUNLUGU", gunluk);
    d.ortam().ayarla("OMBREL_STRES", "1");
    auto aralar = [&] {
        QFile f(gunluk);
        std::vector<int> r;
        if (!f.open(QIODevice::ReadOnly)) return r;
        static const QRegularExpression ara("ana iş parçacığı en uzun ara (\\d+) ms");
        for (const QString& s : QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts))
            if (const auto e = ara.match(s); e.hasMatch()) r.push_back(e.captured(1).toInt());
        return r;
    };
    {
        QObject sahip;
        int adim = 0;
        ASSERT_NE(DenemeStresi::stres(
                      d.kopyalar().back(),
                      [&](const std::optional<QString>&) {
                          if (adim++ != 1) return;
                          QElapsedTimer t;
                          t.start();
                          while (t.elapsed() < 1500) {
                          }
                      },
                      &sahip),
                  nullptr);
        ASSERT_TRUE(bekle([&] { return aralar().size() >= 7; }));
    }
    const std::vector<int> a = aralar();
    EXPECT_GE(a[1], 1500);
    EXPECT_LT(*std::min_element(a.begin() + 2, a.end()), 1500);
    d.ortam().ayarla("OMBREL_STRES", std::nullopt);
    d.ortam().ayarla("OMBREL_DUZEN_GUNLUGU", std::nullopt);
}

TEST_F(GeriYukleTest, TheBrowsingPageFitsTheSmallestMainWindow) {
    // The main window goes down to 820 points: its sidebar takes 230 and the splitter's handle.
    (void)Simge::ikon(QStringLiteral("lock.fill")); // the icon theme the application sets first
    GeriYukleGorunumu dar(*m);
    dar.resize(560, 700);
    dar.show();
    ASSERT_TRUE(bekle([&] { return dar.agacModeli()->kokHazir(); }));
    QApplication::processEvents();
    ASSERT_TRUE(dar.findChild<QWidget*>("gozatma")->isVisible());
    EXPECT_LE(dar.minimumSizeHint().width(), 820 - 230 - QSplitter().handleWidth());
    EXPECT_LE(dar.width(), 820 - 230 - QSplitter().handleWidth());
}

TEST_F(GeriYukleTest, EveryStateIsAtLeast520High) {
    for (const char* ad : {"kilitli", "kopyaYok"})
        EXPECT_GE(bul<QWidget>(ad)->minimumHeight(), 520) << ad;
    EXPECT_GE(bul<QWidget>("gozatma")->minimumSizeHint().height(), 520);
}
