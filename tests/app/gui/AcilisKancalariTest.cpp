// The window application's launch hooks as a test harness drives them: the modal alert, the
// read-only attach, the invisible mode, the layout log's column watch and the printed view tree.

#include "shell/DenemeKancalari.h"

#include "shell/Gorunum.h"
#include "shell/Kapanis.h"
#include "core/Disk.h"
#include "core/DiskImaj.h"
#include "tests/support/GeciciOrtam.h"
#include "tests/support/TestDepo.h"
#include "tests/support/TestGrubu.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QMessageBox>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Test mode on a private state folder with a layout log, and these hook variables.
struct Kancalar {
    GeciciOrtam o;
    explicit Kancalar(const QHash<QString, QString>& degiskenler = {}) {
        o.ayarla("OMBREL_DUZEN_GUNLUGU", o.yol(QStringLiteral("duzen.log")));
        for (auto it = degiskenler.begin(); it != degiskenler.end(); ++it)
            o.ayarla(it.key().toUtf8().constData(), it.value());
    }
    void baslat() {
        DenemeKancalari::baslat([] {});
    }
    QStringList satirlar() const { return duzenSatirlari(o.yol(QStringLiteral("duzen.log"))); }
    bool bekle(const QString& satir, int ms = 10000) const {
        return QTest::qWaitFor([&] { return satirlar().contains(satir); }, ms);
    }
};

} // namespace

// Ends the hook's alert from inside its modal loop (nothing else runs while the loop does), after
// `gordu` has looked at it.
struct UyariKapatici {
    QTimer t;
    explicit UyariKapatici(std::function<void(QMessageBox&)> gordu = {}) {
        QObject::connect(&t, &QTimer::timeout, [this, gordu] {
            auto* m = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!m || m->objectName() != QLatin1String("denemeUyarisi")) return;
            t.stop();
            if (gordu) gordu(*m);
            Kapanis::pencereleriBirak();
        });
        t.start(20);
    }
};

// Each hook shows itself by its log line once the launch installed it, and only in test mode.
TEST(AcilisKancalariTest, EachHookWritesItsLineAndNoneWorksOutsideTestMode) {
    const struct {
        const char* degisken;
        const char* deger;
        const char* satir;
    } kancalar[] = {
        {"OMBREL_MODAL", "uyari", "modal acik"},
        {"OMBREL_SALT_AC", "", "salt-ac: disk yok"},
        {"OMBREL_UZUN_KOMUT", "0", "uzun komut"},
    };
    for (const auto& k : kancalar) {
        for (bool deneme : {true, false}) {
            Kancalar h({{QLatin1String(k.degisken), QString::fromUtf8(k.deger)}});
            if (!deneme) h.o.ayarla("OMBREL_DURUM", std::nullopt);
            UyariKapatici kapatici;
            h.baslat();
            if (deneme) {
                EXPECT_TRUE(h.bekle(QLatin1String(k.satir)))
                    << k.degisken << ": " << h.satirlar().join('|').toStdString();
            } else {
                QTest::qWait(1500);
                EXPECT_FALSE(h.satirlar().contains(QLatin1String(k.satir))) << k.degisken;
            }
        }
    }
}

// The alert the hook opens is application-modal; the quit's first step ends it, and the hook logs
// that it closed.
TEST(AcilisKancalariTest, TheModalAlertIsEndedByTheQuitsFirstStep) {
    Kancalar h({{QStringLiteral("OMBREL_MODAL"), QStringLiteral("uyari")}});
    QString metin;
    QStringList oncesi;
    UyariKapatici kapatici([&](QMessageBox& m) {
        metin = m.text();
        oncesi = h.satirlar();
    });
    h.baslat();
    ASSERT_TRUE(h.bekle(QStringLiteral("modal kapandi"))) << h.satirlar().join('|').toStdString();
    EXPECT_EQ(metin, QStringLiteral("Ombrel deneme"));
    EXPECT_TRUE(oncesi.contains(QStringLiteral("modal acik")));
    EXPECT_FALSE(oncesi.contains(QStringLiteral("modal kapandi")));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// Invisible: every window that appears is transparent and lets the mouse through, and the form of
// the application never changes (nothing is logged for it).
TEST(AcilisKancalariTest, InvisibleWindowsAndAFormThatNeverChanges) {
    Kancalar h({{QStringLiteral("OMBREL_GORUNMEZ"), QString()}});
    h.baslat();
    Gorunum::baslat({});
    EXPECT_TRUE(Gorunum::gorunmezDeneme());
    QWidget pencere;
    pencere.show();
    QDialog diyalog;
    diyalog.show();
    for (QWidget* w : {&pencere, static_cast<QWidget*>(&diyalog)}) {
        EXPECT_EQ(w->windowOpacity(), 0.0);
        EXPECT_TRUE(w->testAttribute(Qt::WA_TransparentForMouseEvents));
    }
    Gorunum::dockaGetir();
    Gorunum::menuyeCekil();
    for (const QString& s : h.satirlar())
        EXPECT_FALSE(s.startsWith(QLatin1String("politika:"))) << s.toStdString();
    Gorunum::baslat({});
}

// With a real store: the image is attached read-only, as the window's browsing does; a disk that is
// not chosen is said instead.
// A real store on a loop volume.
OMBREL_TEST_GRUBU(AcilisKancalariTest.TheReadOnlyAttachOnARealStore, "root");
TEST(AcilisKancalariTest, TheReadOnlyAttachOnARealStore) {
    Kancalar h({{QStringLiteral("OMBREL_SALT_AC"), QString()}});
    TestDepo depo(h.o);
    TEST_DEPOSU_YOKSA_ATLA(depo);
    h.o.ayarla("OMBREL_SALT_AC", QString()); // the store's settings are written: read them anew
    h.baslat();
    ASSERT_TRUE(h.bekle(QStringLiteral("salt-ac: tamam"), 60000)) << h.satirlar().join('|').toStdString();
    EXPECT_EQ(Disk::imajDurumu(), Disk::Baglanti::okuma);
    EXPECT_EQ(Disk::imajiAyir(), std::nullopt);
}

// The column watch: the first look at a splitter logs each column; later looks log only a change of
// a column's minimum width, once.
TEST(AcilisKancalariTest, TheColumnWatchLogsNewSplittersAndChangedMinimumWidths) {
    Kancalar h;
    QWidget pencere;
    auto* l = new QVBoxLayout(&pencere);
    auto* s = new QSplitter(&pencere);
    l->addWidget(s);
    auto* sol = new QWidget;
    auto* sag = new QWidget;
    sol->setMinimumWidth(120);
    sag->setMinimumWidth(200);
    s->addWidget(sol);
    s->addWidget(sag);
    pencere.resize(600, 300);
    pencere.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pencere));
    DenemeKancalari::sutunlariIzle();
    QStringList l1 = h.satirlar();
    ASSERT_EQ(l1.size(), 2) << l1.join('|').toStdString();
    const QRegularExpression sutun(
        QStringLiteral("^sutun (\\d+)/(\\d) QWidget çerçeve=\\((\\d+)\\.0, (\\d+)\\.0\\) "
                       "min=(\\d+)\\.0 kısıt=0$"));
    const auto m0 = sutun.match(l1[0]), m1 = sutun.match(l1[1]);
    ASSERT_TRUE(m0.hasMatch()) << l1[0].toStdString();
    ASSERT_TRUE(m1.hasMatch()) << l1[1].toStdString();
    const QString no = m0.captured(1);
    EXPECT_EQ(m1.captured(1), no);
    EXPECT_EQ(m0.captured(2), "0");
    EXPECT_EQ(m1.captured(2), "1");
    EXPECT_EQ(m0.captured(3).toInt(), sol->width());
    EXPECT_EQ(m1.captured(4).toInt(), sag->height());
    EXPECT_EQ(m0.captured(5), "120");
    EXPECT_EQ(m1.captured(5), "200");

    DenemeKancalari::sutunlariIzle();
    EXPECT_EQ(h.satirlar().size(), 2) << "nothing changed, nothing logged";
    sag->setMinimumWidth(260);
    DenemeKancalari::sutunlariIzle();
    DenemeKancalari::sutunlariIzle();
    const QStringList l2 = h.satirlar();
    ASSERT_EQ(l2.size(), 3) << l2.join('|').toStdString();
    EXPECT_EQ(l2[2], QStringLiteral("minimumThickness %1/1 200.0 → 260.0").arg(no));
}

// The printed view tree: one line per widget with its class, its top and its height in the window;
// scroll areas with their policy, scroll bars with their state; below 11 levels only those two.
TEST(AcilisKancalariTest, TheViewTreeNamesEachWidgetWithItsPlaceAndScrollState) {
    QWidget kok;
    kok.resize(400, 300);
    auto* alan = new QScrollArea(&kok);
    alan->setGeometry(0, 40, 400, 200);
    auto* icerik = new QWidget;
    icerik->resize(380, 800);
    alan->setWidget(icerik);
    // A chain twelve levels deep: its last plain widget is left out, its scroll bar is not.
    QWidget* ust = &kok;
    for (int i = 0; i < 12; ++i)
        ust = new QWidget(ust);
    auto* derin = new QScrollBar(Qt::Vertical, ust);
    derin->resize(14, 50);
    kok.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&kok));

    const QStringList satirlar = DenemeKancalari::agac(&kok).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_FALSE(satirlar.isEmpty());
    EXPECT_EQ(satirlar[0], QStringLiteral("QWidget 0 300"));
    EXPECT_TRUE(satirlar.contains(QStringLiteral(" QScrollArea 40 200 stil=0 gizle=true dik=true")))
        << satirlar.join('\n').toStdString();
    // The area's own vertical bar, shown for content taller than the area.
    const QRegularExpression cubuk(QStringLiteral(
        "^ +QScrollBar \\d+ \\d+ gizli=false alfa=1\\.0 en=\\d+ topuz=0\\.\\d\\d etkin=true$"));
    EXPECT_TRUE(std::any_of(satirlar.begin(), satirlar.end(), [&](const QString& s) {
        return cubuk.match(s).hasMatch();
    })) << satirlar.join('\n').toStdString();
    // Below depth 12 (the chain's last plain widget) only the deep bar is printed.
    const QString girinti(12, QLatin1Char(' '));
    int derinSatir = 0;
    for (const QString& s : satirlar) {
        if (!s.startsWith(girinti + QLatin1Char(' '))) continue;
        ++derinSatir;
        EXPECT_TRUE(
            s.trimmed().startsWith(QLatin1String("QScrollBar 0 50 gizli=false alfa=1.0 en=14 topuz=")))
            << s.toStdString();
    }
    EXPECT_EQ(derinSatir, 1) << satirlar.join('\n').toStdString();
}
