#include "tests/ui/settings/AyarlarDuzenegi.h"
#include "ui/settings/AyarlarPenceresi.h"
#include "ui/settings/GenelAyarlar.h"
#include "ui/settings/ImajOlustur.h"
#include "ui/settings/KurtarmaAyarlari.h"

#include <QApplication>
#include <QCheckBox>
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
    if (resim.isNull()) return false;
    const QRgb ilk = resim.pixel(0, 0);
    for (int y = 0; y < resim.height(); y += 3)
        for (int x = 0; x < resim.width(); x += 3)
            if (resim.pixel(x, y) != ilk) return true;
    return false;
}

} // namespace

TEST_F(AyarlarPenceresiTest, FiveTabsInOrderInAFixedWindowWithoutAnApplyButton) {
    AyarlarPenceresi p(*m, o);
    p.show();
    EXPECT_EQ(p.objectName(), QStringLiteral("ayarlar"));
    EXPECT_EQ(p.size(), QSize(560, 480));
    EXPECT_EQ(p.minimumSize(), p.maximumSize());
    const QStringList basliklar{QStringLiteral("General"), QStringLiteral("Folders"), QStringLiteral("History"),
                                QStringLiteral("Server"), QStringLiteral("Recovery")};
    const QStringList simgeler{QStringLiteral("gearshape"), QStringLiteral("folder"),
                               QStringLiteral("clock.arrow.circlepath"), QStringLiteral("server.rack"),
                               QStringLiteral("lifepreserver")};
    const QStringList gorunumler{QStringLiteral("genelAyarlar"), QStringLiteral("klasorAyarlari"),
                                 QStringLiteral("saklamaAyarlari"), QStringLiteral("sunucuYeri"),
                                 QStringLiteral("kurtarmaAyarlari")};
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

// Renders every tab and the sheet in the states that change what they show; with
// OMBREL_EKRAN_KLASORU set, writes each as "<View>-<state>.png" into that folder.
TEST_F(AyarlarPenceresiTest, EveryTabAndTheSheetRender) {
    const QString klasor = qEnvironmentVariable("OMBREL_EKRAN_KLASORU");
    if (!klasor.isEmpty()) QDir().mkpath(klasor);
    QStringList bos;
    const auto kaydet = [&](QWidget* w, const QString& ad) {
        QApplication::processEvents();
        const QImage resim = w->grab().toImage();
        if (!cizilmis(resim)) bos << ad;
        if (!klasor.isEmpty()) {
            EXPECT_TRUE(resim.save(klasor + QLatin1Char('/') + ad + QStringLiteral(".png"))) << ad.toStdString();
        }
    };

    const QString ev = QDir::homePath();
    const Birim alfa = birim(QStringLiteral("AAAA-1111"), QStringLiteral("Yedek Diski"), 2e12, 1.2e12);
    const Birim beta = birim(QStringLiteral("BBBB-2222"), QStringLiteral("Ventoy"), 64e9, 20e9);
    birimler = {alfa, beta};
    Ayarlar a = m->ayarlar();
    a.diskUUID = alfa.id;
    a.kaynaklar = {ev + QStringLiteral("/Belgeler"), ev + QStringLiteral("/Projeler/ombrel"),
                   ev + QStringLiteral("/Resimler")};
    a.onceKomut = ev + QStringLiteral("/bin/ayarlari-kopyala.sh");
    a.oncelikKlasorler = {ev + QStringLiteral("/Projeler/ombrel")};
    a.programCikar = {QStringLiteral("app:/usr/share/applications/eski.desktop")};
    a.notMetni = QStringLiteral("The emergency card is in the desk drawer.");
    a.oncelikListesi = ev + QStringLiteral("/oncelik.txt");
    ayarlaVeKaydet(a);
    o.programBul = [] {
        std::vector<Program> l;
        for (const auto& [ad, kaynak] : {std::pair{"Firefox", Program::Kaynak::indirme},
                                          std::pair{"GIMP", Program::Kaynak::flatpak},
                                          std::pair{"git", Program::Kaynak::apt},
                                          std::pair{"Inkscape", Program::Kaynak::flatpak},
                                          std::pair{"LibreOffice", Program::Kaynak::indirme},
                                          std::pair{"VLC", Program::Kaynak::apt}}) {
            Program p;
            p.id = QStringLiteral("x:") + QString::fromUtf8(ad);
            p.ad = QString::fromUtf8(ad);
            p.kaynak = kaynak;
            l.push_back(p);
        }
        return l;
    };
    ajan.kuruluMu = true;

    AyarlarPenceresi p(*m, o);
    p.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&p));
    QTabWidget* sekmeler = p.sekmeler();
    const auto sekme = [&](int i, const QString& ad) {
        sekmeler->setCurrentIndex(i);
        kaydet(&p, ad);
    };
    sekme(0, QStringLiteral("GenelAyarlar-imajYok"));
    QDir().mkpath(alfa.yol + QLatin1Char('/') + a.imajAdi);
    p.findChild<GenelAyarlar*>()->birimleriYenile();
    kaydet(&p, QStringLiteral("GenelAyarlar-imajVar"));
    const auto asagi = [&](const char* sayfa) {
        auto* alan = p.findChild<QScrollArea*>(QLatin1String(sayfa));
        QApplication::processEvents();
        alan->verticalScrollBar()->setValue(alan->verticalScrollBar()->maximum());
    };
    asagi("genelSayfasi");
    kaydet(&p, QStringLiteral("GenelAyarlar-alt"));
    birimler = {beta};
    p.findChild<GenelAyarlar*>()->birimleriYenile();
    ajan.kuruluMu = false;
    sekmeler->setCurrentIndex(1);
    sekme(0, QStringLiteral("GenelAyarlar-bagliDegil"));
    sekme(1, QStringLiteral("KlasorAyarlari"));
    asagi("klasorSayfasi");
    kaydet(&p, QStringLiteral("KlasorAyarlari-alt"));
    sekme(2, QStringLiteral("SaklamaAyarlari"));
    p.findChild<QCheckBox*>(QStringLiteral("seyrelt"))->click();
    kaydet(&p, QStringLiteral("SaklamaAyarlari-seyreltmeKapali"));
    asagi("saklamaSayfasi");
    kaydet(&p, QStringLiteral("SaklamaAyarlari-alt"));
    sekme(3, QStringLiteral("SunucuYeri"));
    auto* kurtarma = p.findChild<KurtarmaAyarlari*>();
    sekmeler->setCurrentIndex(4);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !kurtarma->araniyor(); }));
    kaydet(&p, QStringLiteral("KurtarmaAyarlari"));
    p.findChild<QToolButton*>(QStringLiteral("gelismis"))->click();
    asagi("kurtarmaSayfasi");
    kaydet(&p, QStringLiteral("KurtarmaAyarlari-gelismis"));

    // The sheet.
    QSemaphore birak;
    AyarlarOrtami so = o;
    so.imajKur = [&](const Birim&, const Ayarlar&, const QString&) -> std::optional<QString> {
        birak.acquire();
        return QStringLiteral("gocryptfs: the volume is full.");
    };
    ImajOlustur s(*m, beta, so, &p);
    s.show();
    kaydet(&s, QStringLiteral("ImajOlustur-bos"));
    s.findChild<QLineEdit*>(QStringLiteral("parola1"))->setText(QStringLiteral("kisa"));
    kaydet(&s, QStringLiteral("ImajOlustur-kisa"));
    s.findChild<QLineEdit*>(QStringLiteral("parola1"))->setText(QStringLiteral("uzun bir parola"));
    s.findChild<QLineEdit*>(QStringLiteral("parola2"))->setText(QStringLiteral("uzun bir parola"));
    s.findChild<QPushButton*>(QStringLiteral("olustur"))->click();
    kaydet(&s, QStringLiteral("ImajOlustur-calisiyor"));
    birak.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !s.yaziyor(); }));
    kaydet(&s, QStringLiteral("ImajOlustur-hata"));
    AyarlarOrtami yo = o;
    yo.yoneticiKomutlari = [](const Birim&, const Ayarlar&) {
        return QStringList{QStringLiteral("/usr/bin/fscrypt setup --quiet"),
                           QStringLiteral("/usr/bin/fscrypt setup '/media/Yedek Diski' --quiet")};
    };
    ImajOlustur y(*m, beta, yo, &p);
    y.show();
    y.findChild<QLineEdit*>(QStringLiteral("parola1"))->setText(QStringLiteral("uzun bir parola"));
    y.findChild<QLineEdit*>(QStringLiteral("parola2"))->setText(QStringLiteral("uzun bir parola"));
    y.findChild<QPushButton*>(QStringLiteral("olustur"))->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !y.yaziyor(); }));
    kaydet(&y, QStringLiteral("ImajOlustur-yonetici"));
    EXPECT_TRUE(bos.isEmpty()) << bos.join(' ').toStdString();
}
