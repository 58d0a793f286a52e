// The backup question: both layouts, the marks shared by the table and the grid, and every answer
// reaching the agent's decision file through the model.

#include "ui/main/SoruSayfasi.h"

#include "core/Bayt.h"
#include "core/GeriYukle.h"
#include "core/Kopyalar.h"
#include "core/Yol.h"
#include "engine/Karar.h"
#include "engine/Ozet.h"
#include "engine/Yedekleme.h"
#include "tests/ui/main/YedekliDepo.h"
#include "tests/support/TestGrubu.h"
#include "ui/main/Kucukresim.h"
#include "ui/main/SilinenModeli.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QSignalSpy>
#include <QListView>
#include <QPushButton>
#include <QTableView>
#include <QMutex>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

Ozet silmeliOzet(int adet, bool esik, std::optional<QString> sonYedek = std::nullopt) {
    Ozet o;
    for (int i = 0; i < adet; ++i)
        o.silinen.push_back({i, QStringLiteral("Belgeler/sil/dosya %1.txt").arg(i), 1000.0 * (i + 1), 1.7e9});
    o.silinenBayt = 1000.0 * adet;
    o.yeni = 2;
    o.degisen = 1;
    o.esik = esik;
    o.enCok = {{"Documents", 12, 1}, {"Photos", 3, 1}, {"Desktop", 1, 1}, {"Music", 1, 1}, {"Other", 1, 1}};
    o.sonYedek = sonYedek;
    return o;
}

// A model whose poller has read `o` as the waiting summary.
std::unique_ptr<Model> ozetliModel(const std::optional<Ozet>& o, bool otomatikCikar = true) {
    if (o) {
        EXPECT_FALSE(o->yaz());
    }
    auto m = testModeli();
    Ayarlar a = m->ayarlar();
    a.otomatikCikar = otomatikCikar;
    m->ayarlarAta(a);
    m->yenile();
    m->isleriBekle();
    EXPECT_EQ(m->ozet(), o);
    m->soruAcikAta(true);
    return m;
}

template <class T> T* bul(QWidget& w, const char* ad) {
    T* r = w.findChild<T*>(QLatin1String(ad));
    EXPECT_NE(r, nullptr) << ad;
    return r;
}

} // namespace

TEST(SoruSayfasiTest, PlainViewTextsAndAnswers) {
    struct Durum {
        const char* dugme; // nullptr: a key
        Qt::Key tus;
        KararIslemi islem;
    } const durumlar[] = {
        {"simdiDegil", Qt::Key_unknown, KararIslemi::iptal},
        {"diskiCikar", Qt::Key_unknown, KararIslemi::cikar},
        {"onayla", Qt::Key_unknown, KararIslemi::yedekle},
        {nullptr, Qt::Key_Escape, KararIslemi::iptal},
        {nullptr, Qt::Key_Return, KararIslemi::yedekle},
    };
    for (const Durum& d : durumlar) {
        GeciciOrtam ortam;
        auto m = ozetliModel(std::nullopt);
        SoruSayfasi sayfa(*m);
        sayfa.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&sayfa));
        EXPECT_EQ(sayfa.width(), 460);
        EXPECT_EQ(bul<QLabel>(sayfa, "sonYedek")->text(), "This will be the first backup.");
        EXPECT_EQ(bul<QLabel>(sayfa, "sayilar")->text(),
                  "0 new and 0 changed files since the last backup. Nothing was deleted.");
        EXPECT_NE(sayfa.findChild<QLabel*>("cikarmaNotu"), nullptr);
        if (d.dugme)
            QTest::mouseClick(bul<QPushButton>(sayfa, d.dugme), Qt::LeftButton);
        else
            QTest::keyClick(&sayfa, d.tus);
        const auto k = Yedekleme::kararOku();
        ASSERT_TRUE(k) << (d.dugme ? d.dugme : "key");
        EXPECT_EQ(k->islem, d.islem) << (d.dugme ? d.dugme : "key");
        EXPECT_TRUE(k->sec.empty());
        EXPECT_FALSE(m->soruAcik());
        EXPECT_FALSE(sayfa.isVisible());
    }
    // Closing the window is no answer; without automatic eject there is no eject note.
    GeciciOrtam ortam;
    auto m = ozetliModel(std::nullopt, false);
    SoruSayfasi sayfa(*m);
    sayfa.show();
    EXPECT_EQ(sayfa.findChild<QLabel*>("cikarmaNotu"), nullptr);
    sayfa.close();
    EXPECT_TRUE(sayfa.isVisible());
    EXPECT_FALSE(Yedekleme::kararOku());
}

TEST(SoruSayfasiTest, DeletedFilesViewHeaderAndLayouts) {
    struct Durum {
        bool esik;
        const char* baslik;
    } const durumlar[] = {{true, "Many files were deleted"}, {false, "Files were deleted on this computer"}};
    for (const Durum& d : durumlar) {
        GeciciOrtam ortam;
        auto m = ozetliModel(silmeliOzet(4, d.esik));
        SoruSayfasi sayfa(*m);
        sayfa.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&sayfa));
        EXPECT_EQ(sayfa.width(), 780);
        EXPECT_GE(sayfa.height(), 560);
        EXPECT_EQ(bul<QLabel>(sayfa, "soruBaslik")->text(), d.baslik);
        EXPECT_EQ(bul<QLabel>(sayfa, "silinenMetni")->text(),
                  "4 files (" + Bayt::metin(4000) +
                      ") were deleted since the last backup. They stay in your older backups until those are "
                      "thinned out; the new backup will not contain them.");
        EXPECT_EQ(bul<QLabel>(sayfa, "enCokMetni")->text(),
                  "Mostly in: Documents (12), Photos (3), Desktop (1)");
        EXPECT_EQ(sayfa.findChild<QPushButton*>("diskiCikar"), nullptr);
        EXPECT_FALSE(sayfa.izgara());
        EXPECT_TRUE(bul<QTableView>(sayfa, "silinenTablosu")->isVisible());
        EXPECT_EQ(bul<QLabel>(sayfa, "ipucu")->text(), "Double-click opens a copy from the backup.");
        QTest::mouseClick(bul<QToolButton>(sayfa, "izgaraDugmesi"), Qt::LeftButton);
        EXPECT_TRUE(bul<QListView>(sayfa, "kucukResimler")->isVisible());
        EXPECT_EQ(bul<QLabel>(sayfa, "ipucu")->text(), "Click a picture to mark it for restoring.");
    }
    // The grid first when the variable is present, even empty.
    GeciciOrtam ortam;
    ortam.ayarla("OMBREL_IZGARA", QString());
    auto m = ozetliModel(silmeliOzet(1, false));
    SoruSayfasi sayfa(*m);
    EXPECT_TRUE(sayfa.izgara());
}

TEST(SoruSayfasiTest, MarksAreSharedAndReachTheDecision) {
    GeciciOrtam ortam;
    auto m = ozetliModel(silmeliOzet(5, false));
    SoruSayfasi sayfa(*m);
    sayfa.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sayfa));
    auto* tablo = bul<QTableView>(sayfa, "silinenTablosu");
    auto* onayla = bul<QPushButton>(sayfa, "onayla");
    auto* hepsi = bul<QPushButton>(sayfa, "hepsiniIsaretle");
    EXPECT_EQ(onayla->text(), "Back Up");
    EXPECT_EQ(hepsi->text(), "Mark All");
    // A checkbox in the table shows as marked in the grid; a click there unmarks it.
    QAbstractItemModel* model = tablo->model();
    ASSERT_TRUE(model->setData(model->index(1, 0), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(sayfa.sec(), QSet<qint64>{1});
    EXPECT_EQ(onayla->text(), "Restore 1 and Back Up");
    QTest::mouseClick(bul<QToolButton>(sayfa, "izgaraDugmesi"), Qt::LeftButton);
    auto* izgara = bul<QListView>(sayfa, "kucukResimler");
    EXPECT_TRUE(izgara->model()->index(1, 1).data(SilinenModeli::isaretRolu).toBool());
    const QRect hucre = izgara->visualRect(izgara->model()->index(1, 1));
    ASSERT_FALSE(hucre.isEmpty());
    QTest::mouseClick(izgara->viewport(), Qt::LeftButton, {}, hucre.center());
    EXPECT_TRUE(sayfa.sec().isEmpty());
    EXPECT_EQ(model->index(1, 0).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    QTest::mouseClick(izgara->viewport(), Qt::LeftButton, {},
                      izgara->visualRect(izgara->model()->index(3, 1)).center());
    EXPECT_EQ(sayfa.sec(), QSet<qint64>{3});
    // Mark All with some marked marks all; then Unmark All empties.
    QTest::mouseClick(hepsi, Qt::LeftButton);
    EXPECT_EQ(sayfa.sec().size(), 5);
    EXPECT_EQ(hepsi->text(), "Unmark All");
    QTest::mouseClick(hepsi, Qt::LeftButton);
    EXPECT_TRUE(sayfa.sec().isEmpty());
    // The table's selection drives the menu's marks, not the row under the pointer.
    sayfa.izgaraAta(false);
    tablo->selectRow(0);
    tablo->selectionModel()->select(model->index(2, 0),
                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    tablo->selectionModel()->select(model->index(4, 0),
                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(sayfa.secili(), (QSet<qint64>{0, 2, 4}));
    QTest::mouseClick(hepsi, Qt::LeftButton);
    QTest::mouseClick(hepsi, Qt::LeftButton);
    for (int r : {0, 2, 4})
        model->setData(model->index(r, 0), Qt::Checked, Qt::CheckStateRole);
    EXPECT_EQ(onayla->text(), "Restore 3 and Back Up");
    QTest::keyClick(&sayfa, Qt::Key_Return);
    const auto k = Yedekleme::kararOku();
    ASSERT_TRUE(k);
    EXPECT_EQ(k->islem, KararIslemi::yedekle);
    EXPECT_EQ(k->sec, (std::vector<qint64>{0, 2, 4}));
    EXPECT_FALSE(m->soruAcik());
}

TEST(SoruSayfasiTest, MarksOutliveARedrawAndKeepOnlyTheFilesStillListed) {
    GeciciOrtam ortam;
    auto m = ozetliModel(silmeliOzet(5, false));
    SoruSayfasi sayfa(*m);
    sayfa.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sayfa));
    QAbstractItemModel* model = bul<QTableView>(sayfa, "silinenTablosu")->model();
    for (int r : {1, 3})
        ASSERT_TRUE(model->setData(model->index(r, 0), Qt::Checked, Qt::CheckStateRole));
    // A tick that reads the same summary keeps the page and its marks.
    m->yenile();
    m->isleriBekle();
    EXPECT_EQ(sayfa.sec(), (QSet<qint64>{1, 3}));
    // A new summary listing three of the files keeps the marks that still name one.
    ASSERT_FALSE(silmeliOzet(3, true).yaz());
    m->yenile();
    m->isleriBekle();
    ASSERT_EQ(bul<QTableView>(sayfa, "silinenTablosu")->model()->rowCount(), 3);
    EXPECT_EQ(sayfa.sec(), QSet<qint64>{1});
    EXPECT_EQ(sayfa.isaretAdet(), 1);
    EXPECT_EQ(bul<QPushButton>(sayfa, "onayla")->text(), "Restore 1 and Back Up");
    EXPECT_TRUE(model->index(1, 0).data(SilinenModeli::isaretRolu).toBool());
    EXPECT_FALSE(model->index(2, 0).data(SilinenModeli::isaretRolu).toBool());
    // Mark All then reaches the three.
    QTest::mouseClick(bul<QPushButton>(sayfa, "hepsiniIsaretle"), Qt::LeftButton);
    EXPECT_EQ(sayfa.sec(), (QSet<qint64>{0, 1, 2}));
    EXPECT_EQ(bul<QPushButton>(sayfa, "hepsiniIsaretle")->text(), "Unmark All");
}

// A real store on a loop volume.
OMBREL_TEST_GRUBU(SoruSayfasiGercekTest, "root");
TEST(SoruSayfasiGercekTest, ThumbnailsAndCopiesComeFromTheLastBackup) {
    YedekliDepo& d = YedekliDepo::al();
    YEDEKLI_DEPO_YOKSA_ATLA(d);
    Ozet o;
    o.silinen = {{0, "Belgeler/foto.png", 500, 1.7e9}, {1, "Belgeler/rapor.txt", 8, 1.7e9}};
    o.silinenBayt = 508;
    o.sonYedek = d.kopyalar().back();
    ASSERT_FALSE(o.yaz());
    auto m = d.model();
    m->yenile();
    m->isleriBekle();
    m->soruAcikAta(true);
    SoruSayfasi sayfa(*m);
    sayfa.izgaraAta(true);
    sayfa.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sayfa));
    auto* izgara = bul<QListView>(sayfa, "kucukResimler");
    // The picture's thumbnail is its image, made in the background.
    const QModelIndex foto = izgara->model()->index(0, 1);
    ASSERT_TRUE(bekle([&] {
        const QIcon s = foto.data(Qt::UserRole).value<QIcon>();
        return s.cacheKey() != Kucukresim::yerTutucu().cacheKey() && !s.isNull() &&
               s.pixmap(110).toImage().pixelColor(55, 55).red() > 150;
    }));
    // Open a Copy on the selected row copies it from the last backup.
    // The opener runs on a worker: what it saw is read once the model tells the outcome.
    QMutex kilit;
    QStringList acilan;
    sayfa.aciciAta([&](const QString& y) {
        QMutexLocker k(&kilit);
        acilan << y;
        return false; // no program for it
    });
    sayfa.izgaraAta(false);
    bul<QTableView>(sayfa, "silinenTablosu")->selectRow(1);
    sayfa.kopyasiniAc();
    ASSERT_TRUE(bekle([&] { return m->mesaj().has_value(); }));
    EXPECT_TRUE(m->mesaj()->startsWith(QString::fromUtf8("No program could open “")))
        << m->mesaj()->toStdString();
    {
        QMutexLocker kapali(&kilit);
        ASSERT_EQ(acilan.size(), 1);
        EXPECT_EQ(YedekliDepo::icerik(acilan[0]), "rapor 3\n");
    }
    QTest::keyClick(&sayfa, Qt::Key_Escape);
    const auto k = Yedekleme::kararOku();
    ASSERT_TRUE(k);
    EXPECT_EQ(k->islem, KararIslemi::iptal);
    QFile::remove(Ozet::yol());
    QFile::remove(Yedekleme::kararYolu());
}

TEST(SoruSayfasiTest, ThumbnailsMadeWhileTheWindowIsBusyComeBackTogether) {
    GeciciOrtam ortam;
    Kucukresim kucuk(32);
    QSignalSpy geldi(&kucuk, &Kucukresim::hazir);
    QStringList yollar;
    for (int i = 0; i < 6; ++i) {
        yollar << ortam.yol(QStringLiteral("resimler/dosya %1.txt").arg(i));
        ortam.dosya(QStringLiteral("resimler/dosya %1.txt").arg(i), "metin\n");
        (void)kucuk.simge(yollar.back());
    }
    // The window does not turn its loop while the six are made: they land as one answer.
    kucuk.isleriBekle();
    ASSERT_TRUE(bekle([&] {
        return std::all_of(yollar.begin(), yollar.end(), [&](const QString& y) { return kucuk.hazirMi(y); });
    }));
    QCoreApplication::processEvents();
    ASSERT_EQ(geldi.count(), 1);
    QStringList gelen = geldi[0][0].toStringList();
    gelen.sort();
    yollar.sort();
    EXPECT_EQ(gelen, yollar);
}

// Each source's deleted files are kept in the copy its dry run compared with: the page reads each
// file from that copy, a source that the newest copy left out from the older copy that holds it.
TEST(SoruSayfasiTest, EachDeletedFileIsReadFromTheCopyItsSourceWasComparedWith) {
    GeciciOrtam ortam;
    const QString eski = QStringLiteral("2026-03-01_100000"), yeni = QStringLiteral("2026-03-02_100000");
    Ozet o = silmeliOzet(1, false, yeni);
    o.silinen.push_back({1, QStringLiteral("Resimler/r.png"), 10, 1.7e9});
    o.tabanlar = {{QStringLiteral("Belgeler"), yeni}, {QStringLiteral("Resimler"), eski}};
    auto m = ozetliModel(o);
    SoruSayfasi sayfa(*m);
    sayfa.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sayfa));
    auto* silinen = sayfa.findChild<SilinenModeli*>();
    ASSERT_NE(silinen, nullptr);
    EXPECT_EQ(silinen->yedekYolu(0), GeriYukle::kopyaYolu(yeni, o.silinen[0].yol));
    EXPECT_EQ(silinen->yedekYolu(1), GeriYukle::kopyaYolu(eski, QStringLiteral("Resimler/r.png")));
}

TEST(SoruSayfasiTest, AHundredThousandDeletedFilesWorkOutOnlyTheDrawnRows) {
    GeciciOrtam ortam;
    qputenv("TZ", "Europe/Istanbul");
    const QString kopya = Kopyalar::yeniAd(QDateTime(QDate(2026, 3, 1), QTime(10, 0)));
    constexpr int adet = 100000;
    Ozet o = silmeliOzet(adet, true, kopya);
    const QString sil = Yol::yedekler() + QStringLiteral("/%1/Belgeler/sil").arg(kopya);
    ASSERT_TRUE(QDir().mkpath(sil));
    for (int i = 0; i < 40; ++i) {
        QFile f(sil + QStringLiteral("/dosya %1.txt").arg(adet - 1 - i));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    auto m = ozetliModel(o);
    SoruSayfasi sayfa(*m);
    sayfa.resize(780, 600);
    sayfa.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sayfa));
    auto* tablo = bul<QTableView>(sayfa, "silinenTablosu");
    auto* silinen = sayfa.findChild<SilinenModeli*>();
    ASSERT_NE(silinen, nullptr);
    tablo->scrollToBottom();
    // The last row's thumbnail is made and drawn.
    const auto sonYol = silinen->yedekYolu(adet - 1);
    ASSERT_EQ(sonYol, GeriYukle::kopyaYolu(kopya, o.silinen.back().yol));
    Kucukresim* kucuk = nullptr;
    for (Kucukresim* k : sayfa.findChildren<Kucukresim*>())
        if (k->boyut() == 32) kucuk = k;
    ASSERT_NE(kucuk, nullptr);
    ASSERT_TRUE(bekle([&] {
        tablo->viewport()->repaint();
        return kucuk->hazirMi(*sonYol);
    }));
    tablo->viewport()->repaint();
    // Only the rows drawn (the first screen and the last, and the last row asked above) had their
    // places in the copy worked out, not every row for every thumbnail.
    EXPECT_GT(silinen->bulunanYollar(), 0);
    EXPECT_LT(silinen->bulunanYollar(), 200);
    // The rows keep their dates in the local time of the computer.
    const QModelIndex tarih = silinen->index(adet - 1, 3);
    EXPECT_EQ(tarih.data().toString(),
              QLocale().toString(QDateTime::fromSecsSinceEpoch(qint64(o.silinen.back().zaman)),
                                 QLocale::ShortFormat));
    // Mark All reaches every file.
    QTest::mouseClick(bul<QPushButton>(sayfa, "hepsiniIsaretle"), Qt::LeftButton);
    EXPECT_EQ(sayfa.sec().size(), adet);
    qunsetenv("TZ");
}
