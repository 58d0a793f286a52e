// The Replaced Items page: its rows and texts from records given by hand, and undo and move to the
// Trash on restores made on a real image, checked on disk afterwards.

#include "ui/main/KopyalarGorunumu.h"

#include "core/GeriYukle.h"
#include "core/Kopyalar.h"
#include "tests/ui/main/YedekliDepo.h"
#include "tests/support/TestGrubu.h"
#include "ui/main/Bicim.h"
#include "ui/main/KayitModeli.h"

#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

constexpr double simdi = 1.8e9;

GeriYukleme kayit(const QString& id, double zaman, const QString& hedef, std::optional<QString> damgali,
                  const QString& durum = GeriYukleme::duruyor) {
    GeriYukleme g;
    g.id = id;
    g.zaman = zaman;
    g.rel = "Belgeler/" + hedef.section('/', -1);
    g.kopya = "2025-03-01_101500";
    g.hedef = hedef;
    g.damgali = damgali;
    g.durum = durum;
    return g;
}

} // namespace

TEST(KopyalarTest, StatusAgeAndSizeOfTheRows) {
    GeciciOrtam ortam;
    const QString var = ortam.dosya("ev/a (replaced x).txt", "12345");
    ortam.dosya("ev/klasor (replaced x)/1", QByteArray(1000, 'a'));
    ortam.dosya("ev/klasor (replaced x)/2", QByteArray(1000, 'b'));
    ortam.dosya("ev/klasor (replaced x)/alt/3", QByteArray(1000, 'c'));
    const QString yok = ortam.yol("ev/gitti (replaced x).txt");
    struct Durum {
        GeriYukleme g;
        QString metin;
    } const durumlar[] = {
        {kayit("1", 0, "/h", var, GeriYukleme::geriAlindi), "Undone"},
        {kayit("2", 0, "/h", var, GeriYukleme::copeAtildi), "In the Trash"},
        {kayit("3", 0, "/h", var), "Kept"},
        {kayit("4", 0, "/h", yok), "No longer there"},
        {kayit("5", 0, "/h", std::nullopt), "Restored (no copy)"},
    };
    for (const Durum& d : durumlar)
        EXPECT_EQ(KayitModeli::durumMetni(d.g), d.metin) << d.g.id.toStdString();
    using Y = KayitModeli::Yas;
    const std::pair<double, Y> yaslar[] = {
        {simdi + 100, Y::yeni},        {simdi - (7 * 86400 - 3600), Y::yeni}, {simdi - 7 * 86400, Y::orta},
        {simdi - 29 * 86400, Y::orta}, {simdi - 30 * 86400, Y::eski},
    };
    for (const auto& [zaman, yas] : yaslar)
        EXPECT_EQ(KayitModeli::yas(zaman, simdi), yas) << (simdi - zaman);
    EXPECT_EQ(KayitModeli::boyut(var), 5);
    const auto klasor = KayitModeli::boyut(ortam.yol("ev/klasor (replaced x)"));
    ASSERT_TRUE(klasor);
    QFileInfo kendi(ortam.yol("ev/klasor (replaced x)")), alt(ortam.yol("ev/klasor (replaced x)/alt"));
    EXPECT_EQ(*klasor, double(kendi.size() + alt.size() + 3000));
    EXPECT_FALSE(KayitModeli::boyut(yok));
}

TEST(KopyalarTest, FilterOrderSelectionAndTheirButtons) {
    GeciciOrtam ortam;
    const QString a = ortam.dosya("ev/a (replaced 1).txt", "a");
    const QString b = ortam.dosya("ev/b (replaced 1).txt", "b");
    const QString c1 = ortam.dosya("ev/c (replaced 1).txt", "c1");
    const QString c2 = ortam.dosya("ev/c (replaced 2).txt", "c2");
    const QString ev = ortam.ev();
    const QList<GeriYukleme> kayitlar{
        kayit("eski", simdi - 40 * 86400, ev + "/a.txt", a),
        kayit("ayni1", simdi - 86400, ev + "/b.txt", b),
        kayit("bitti", simdi - 86400, ev + "/x.txt", std::nullopt, GeriYukleme::geriAlindi),
        kayit("kopyasiz", simdi - 86400, ev + "/y.txt", std::nullopt),
        kayit("c-eski", simdi - 3 * 86400, ev + "/c.txt", c1),
        kayit("c-yeni", simdi - 2 * 86400, ev + "/c.txt", c2),
    };
    ASSERT_FALSE(GeriYukle::kaydet(kayitlar));
    auto m = testModeli();
    ASSERT_EQ(m->kayitlar(), kayitlar);
    QStringList gosterilen;
    KopyalarGorunumu sayfa(
        *m, [&](const QStringList& y) { gosterilen = y; }, [] { return simdi; });
    sayfa.resize(1000, 500);
    auto* model = sayfa.kayitModeli();
    auto satirIdleri = [&] {
        QStringList r;
        for (const GeriYukleme& g : model->satirlar())
            r << g.id;
        return r;
    };
    // Only waiting kept items, newest first, equal moments in file order.
    EXPECT_EQ(satirIdleri(), (QStringList{"ayni1", "c-yeni", "c-eski", "eski"}));
    EXPECT_EQ(model->index(3, 1).data(Qt::UserRole).toInt(), int(KayitModeli::Yas::eski));
    EXPECT_EQ(model->index(0, 2).data().toString(), Kopyalar::goster("2025-03-01_101500"));
    // The age in named relative time, as the status cards write it.
    EXPECT_EQ(model->index(0, 1).data().toString(), Bicim::goreli(simdi - 86400, simdi));
    EXPECT_EQ(model->index(3, 1).data().toString(), QStringLiteral("1 month ago"));
    // Age, Version from, Size, Status at their set widths, a date at least as wide as its text.
    auto* tablo = sayfa.findChild<QTableView*>("degistirilenler");
    EXPECT_EQ(tablo->columnWidth(1), 130);
    EXPECT_GE(tablo->columnWidth(2), 140);
    EXPECT_GT(tablo->columnWidth(2),
              tablo->fontMetrics().horizontalAdvance(model->index(0, 2).data().toString()));
    EXPECT_EQ(tablo->columnWidth(3), 80);
    EXPECT_EQ(tablo->columnWidth(4), 110);
    QTest::mouseClick(sayfa.findChild<QToolButton*>("bitenleriGoster"), Qt::LeftButton);
    EXPECT_EQ(satirIdleri(), (QStringList{"ayni1", "bitti", "kopyasiz", "c-yeni", "c-eski", "eski"}));

    auto* geriAl = sayfa.findChild<QToolButton*>("geriAl");
    auto* copeAt = sayfa.findChild<QToolButton*>("copeAt");
    auto* goster = sayfa.findChild<QToolButton*>("dosyalardaGoster");
    struct Durum {
        const char* ne;
        QSet<QString> secim;
        bool etkin;
    } const durumlar[] = {
        {"nothing selected", {}, false},
        {"one kept item", {"ayni1"}, true},
        {"a kept item and one without a copy", {"ayni1", "kopyasiz"}, false},
        {"a finished record", {"bitti"}, false},
        // Undoing the older restore of an item while a newer one stands would trash the original.
        {"an older restore of a twice-restored item", {"c-eski"}, false},
        {"the newer restore of it", {"c-yeni"}, true},
    };
    for (const Durum& d : durumlar) {
        sayfa.secimAta(d.secim);
        EXPECT_EQ(sayfa.secim(), d.secim) << d.ne;
        EXPECT_EQ(geriAl->isEnabled(), d.etkin) << d.ne;
        EXPECT_EQ(copeAt->isEnabled(), d.etkin) << d.ne;
        EXPECT_EQ(goster->isEnabled(), !d.secim.isEmpty()) << d.ne;
    }
    // Show in Files selects the kept item, or the restored item where none was kept.
    sayfa.secimAta({"ayni1", "kopyasiz"});
    QTest::mouseClick(goster, Qt::LeftButton);
    EXPECT_EQ(gosterilen, (QStringList{b, ev + "/y.txt"}));
    // The menu acts on the selection when its row belongs to it, else on its row alone.
    EXPECT_EQ(sayfa.menuKumesi(0), (QSet<QString>{"ayni1", "kopyasiz"}));
    EXPECT_EQ(sayfa.menuKumesi(3), QSet<QString>{"c-yeni"});
    EXPECT_TRUE(sayfa.menuKumesi(-1).isEmpty());
    // Hidden rows leave the selection.
    QTest::mouseClick(sayfa.findChild<QToolButton*>("bitenleriGoster"), Qt::LeftButton);
    EXPECT_EQ(sayfa.secim(), QSet<QString>{"ayni1"});
    // The confirmation counts the selection; cancelling keeps it.
    sayfa.secimAta({"ayni1", "c-yeni"});
    sayfa.copeOnayla();
    auto* onay = sayfa.findChild<QMessageBox*>("copeOnay");
    ASSERT_NE(onay, nullptr);
    EXPECT_EQ(onay->text(), "Move 2 kept copies to the Trash?");
    onay->reject();
    EXPECT_EQ(sayfa.secim(), (QSet<QString>{"ayni1", "c-yeni"}));
}

TEST(KopyalarTest, AgeOfARestoreMadeHoursAgoNamesTheHours) {
    GeciciOrtam ortam;
    const QString a = ortam.dosya("ev/a (replaced 1).txt", "a");
    ASSERT_FALSE(GeriYukle::kaydet({kayit("saat", simdi - 2 * 3600 - 60, ortam.ev() + "/a.txt", a)}));
    auto m = testModeli();
    KopyalarGorunumu sayfa(*m, {}, [] { return simdi; });
    EXPECT_EQ(sayfa.kayitModeli()->index(0, 1).data().toString(), QStringLiteral("2 hours ago"));
}

TEST(KopyalarTest, AVersionDateWiderThanItsSetWidthWidensItsColumn) {
    GeciciOrtam ortam;
    const QString a = ortam.dosya("ev/a (replaced 1).txt", "a");
    const QString b = ortam.dosya("ev/b (replaced 1).txt", "b");
    const GeriYukleme bir = kayit("bir", simdi - 3600, ortam.ev() + "/a.txt", a);
    ASSERT_FALSE(GeriYukle::kaydet({bir}));
    auto m = testModeli();
    KopyalarGorunumu sayfa(*m, {}, [] { return simdi; });
    auto* tablo = sayfa.findChild<QTableView*>("degistirilenler");
    ASSERT_GE(tablo->columnWidth(2), 140);
    // A larger font, as a desktop's own may be: the date no longer fits.
    QFont f = tablo->font();
    f.setPointSizeF(f.pointSizeF() * 2);
    tablo->setFont(f);
    m->kayitlarAta({bir, kayit("iki", simdi - 60, ortam.ev() + "/b.txt", b)});
    const int en = tablo->fontMetrics().horizontalAdvance(sayfa.kayitModeli()->index(0, 2).data().toString());
    ASSERT_GT(en, 150);
    EXPECT_GT(tablo->columnWidth(2), en);
}

TEST(KopyalarTest, EmptyPageWithoutWaitingItems) {
    GeciciOrtam ortam;
    auto m = testModeli();
    KopyalarGorunumu sayfa(*m);
    EXPECT_EQ(sayfa.findChild<QStackedWidget*>()->currentWidget()->objectName(), "kopyaYok");
    // The description shows whole, its lines centred, at the narrowest and a wide page.
    sayfa.show();
    auto* aciklama = sayfa.findChild<QLabel*>("kopyaYokAciklama");
    ASSERT_NE(aciklama, nullptr);
    for (const QSize boy : {QSize(420, 320), QSize(1000, 500)}) {
        sayfa.resize(boy);
        QCoreApplication::processEvents();
        SCOPED_TRACE(boy.width());
        EXPECT_GE(aciklama->height(), aciklama->heightForWidth(aciklama->width()));
        EXPECT_GT(aciklama->width(), 300);
        EXPECT_LE(aciklama->width(), 520);
        const int orta = aciklama->mapTo(&sayfa, aciklama->rect().center()).x();
        EXPECT_NEAR(orta, sayfa.width() / 2, 2);
    }
}

// A real store on a loop volume.
OMBREL_TEST_GRUBU(KopyalarGercekTest, "root");
TEST(KopyalarGercekTest, UndoPutsTheKeptItemBackAndTrashMovesIt) {
    YedekliDepo& d = YedekliDepo::al();
    YEDEKLI_DEPO_YOKSA_ATLA(d);
    auto m = d.model();
    const QString g = d.kaynak() + "/geri/g.txt";
    const QString h = d.kaynak() + "/geri/h.txt";
    YedekliDepo::yaz(g, "g simdi\n");
    YedekliDepo::yaz(h, "h simdi\n");
    m->yerineKoy(d.kopyalar().front(), "Belgeler/geri/g.txt");
    m->isleriBekle();
    m->yerineKoy(d.kopyalar().front(), "Belgeler/geri/h.txt");
    m->isleriBekle();
    ASSERT_EQ(YedekliDepo::icerik(g), "g 1\n");
    ASSERT_EQ(YedekliDepo::icerik(h), "geri/h.txt\n");
    QString gId, hId;
    std::optional<QString> hDamgali;
    for (const GeriYukleme& k : m->kayitlar()) {
        if (k.hedef == g && k.durum == GeriYukleme::duruyor) gId = k.id;
        if (k.hedef == h && k.durum == GeriYukleme::duruyor) {
            hId = k.id;
            hDamgali = k.damgali;
        }
    }
    ASSERT_FALSE(gId.isEmpty());
    ASSERT_TRUE(hDamgali);

    KopyalarGorunumu sayfa(*m);
    sayfa.resize(1000, 500);
    sayfa.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sayfa));
    auto* tablo = sayfa.findChild<QTableView*>("degistirilenler");
    ASSERT_NE(tablo, nullptr);
    ASSERT_GE(tablo->model()->rowCount(), 2);
    // The size of a kept file is measured in the background.
    ASSERT_TRUE(bekle([&] { return sayfa.kayitModeli()->olculenBoyut(*hDamgali).has_value(); }));

    // Undo: the kept item back in place, the restored version in the Trash, the record finished.
    sayfa.secimAta({gId});
    auto* geriAl = sayfa.findChild<QToolButton*>("geriAl");
    ASSERT_TRUE(geriAl->isEnabled());
    QTest::mouseClick(geriAl, Qt::LeftButton);
    m->isleriBekle();
    EXPECT_EQ(YedekliDepo::icerik(g), "g simdi\n");
    for (const GeriYukleme& k : m->kayitlar())
        if (k.id == gId) {
            EXPECT_EQ(k.durum, GeriYukleme::geriAlindi);
        }

    // Move to Trash after the confirmation: the kept item leaves, the restored one stays.
    sayfa.secimAta({hId});
    QTest::mouseClick(sayfa.findChild<QToolButton*>("copeAt"), Qt::LeftButton);
    auto* onay = sayfa.findChild<QMessageBox*>("copeOnay");
    ASSERT_NE(onay, nullptr);
    EXPECT_EQ(onay->text(), "Move 1 kept copies to the Trash?");
    QTest::mouseClick(onay->findChild<QPushButton*>("copeEvet"), Qt::LeftButton);
    m->isleriBekle();
    EXPECT_EQ(YedekliDepo::icerik(*hDamgali), "<missing>");
    EXPECT_EQ(YedekliDepo::icerik(h), "geri/h.txt\n");
    EXPECT_TRUE(sayfa.secim().isEmpty());
    bool cope = false;
    for (const QString& ad : QDir(d.ortam().yol("cop")).entryList(QDir::Files))
        cope = cope || ad.endsWith(hDamgali->section('/', -1));
    EXPECT_TRUE(cope);
    for (const GeriYukleme& k : m->kayitlar())
        if (k.id == hId) {
            EXPECT_EQ(k.durum, GeriYukleme::copeAtildi);
        }
}
