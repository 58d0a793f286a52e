// The main window's root: spinner, permissions screen and split view as the model measures; the
// sidebar's rows, badge and selection bound to the section; the question, What's New, message and
// open-at-login dialogs in their order of precedence.

#include "ui/main/AnaPencere.h"

#include "core/GeriYukleme.h"
#include "core/SunucuAyari.h"
#include "tests/ui/main/PencereDuzenegi.h"
#include "ui/main/GenelBakis.h"
#include "ui/main/GunlukGorunumu.h"

#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QUuid>

namespace {

class AnaPencereTest : public PencereDuzenegi {
protected:
    // The sheets as plain dialogs the test closes, counted by kind.
    AnaPencere::Parcalar parcalar() {
        AnaPencere::Parcalar p;
        p.soruSayfasi = [](Model&, QWidget* ust) { return new QDialog(ust); };
        p.yeniliklerSayfasi = [](Model&, QWidget* ust) { return new QDialog(ust); };
        return p;
    }
    QStringList satirMetinleri(AnaPencere& p) {
        QStringList l;
        for (int i = 0; i < p.kenarCubugu()->count(); ++i)
            l << p.kenarCubugu()->item(i)->text();
        return l;
    }
    static GeriYukleme kayit(const QString& durum, std::optional<QString> damgali) {
        GeriYukleme g;
        g.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        g.zaman = 1.7e9;
        g.rel = QStringLiteral("a.txt");
        g.kopya = QStringLiteral("2024-01-01-000000");
        g.hedef = QStringLiteral("/ev/a.txt");
        g.damgali = std::move(damgali);
        g.durum = durum;
        return g;
    }
};

} // namespace

TEST_F(AnaPencereTest, RootFollowsTheMeasuredPermissions) {
    EXPECT_EQ(AnaPencere::kok(false, true), AnaPencere::Kok::bekleme);
    EXPECT_EQ(AnaPencere::kok(false, false), AnaPencere::Kok::bekleme);
    EXPECT_EQ(AnaPencere::kok(true, false), AnaPencere::Kok::izinler);
    EXPECT_EQ(AnaPencere::kok(true, true), AnaPencere::Kok::icerik);

    // Not measured yet: the spinner, at its minimum size.
    tamDisk = false;
    auto m = kur(false);
    AnaPencere p(*m);
    p.show();
    EXPECT_EQ(p.gosterilen(), AnaPencere::Kok::bekleme);
    EXPECT_TRUE(bul<QWidget>(&p, "izinBekleniyor")->isVisible());
    EXPECT_GE(p.minimumSizeHint().width(), 820);
    EXPECT_GE(p.minimumSizeHint().height(), 560);

    // A permission is missing: the permissions screen; once granted, the content.
    saat.ilerle(0.3);
    m->isleriBekle();
    EXPECT_EQ(p.gosterilen(), AnaPencere::Kok::izinler);
    EXPECT_TRUE(p.isVisible());
    tamDisk = true;
    tik(*m);
    EXPECT_EQ(p.gosterilen(), AnaPencere::Kok::icerik);
    EXPECT_TRUE(bul<QListWidget>(&p, "kenarCubugu")->isVisible());
    // Withdrawn again: back to the permissions screen.
    tamDisk = false;
    tik(*m);
    EXPECT_EQ(p.gosterilen(), AnaPencere::Kok::izinler);
}

TEST_F(AnaPencereTest, SidebarRowsBadgeAndSelectionFollowTheModel) {
    // The rows, with and without the server.
    EXPECT_EQ(AnaPencere::satirlar(false),
              (QList<Bolum>{Bolum::genel, Bolum::geriYukle, Bolum::kopyalar, Bolum::gunluk}));
    EXPECT_EQ(AnaPencere::satirlar(true),
              (QList<Bolum>{Bolum::genel, Bolum::geriYukle, Bolum::sunucu, Bolum::kopyalar, Bolum::gunluk}));

    // The badge counts only restores that stand with a kept item.
    struct Durum {
        QList<GeriYukleme> kayitlar;
        int rozet;
    } const durumlar[] = {
        {{}, 0},
        {{kayit(GeriYukleme::duruyor, QStringLiteral("/ev/a (replaced).txt")),
          kayit(GeriYukleme::geriAlindi, "/x")},
         1},
        {{kayit(GeriYukleme::duruyor, std::nullopt), kayit(GeriYukleme::duruyor, QString())}, 0},
        {{kayit(GeriYukleme::copeAtildi, "/x"), kayit(GeriYukleme::duruyor, "/y"),
          kayit(GeriYukleme::duruyor, "/z")},
         2},
    };
    for (const Durum& d : durumlar)
        EXPECT_EQ(AnaPencere::rozet(d.kayitlar), d.rozet);

    auto m = kur();
    AnaPencere p(*m);
    p.show();
    EXPECT_EQ(satirMetinleri(p), (QStringList{"Overview", "Restore", "Replaced Items", "Log"}));
    EXPECT_EQ(p.kenarCubugu()->currentItem()->text(), QStringLiteral("Overview"));
    ASSERT_NE(bul<GenelBakis>(&p, "genelBakis"), nullptr);

    // Choosing a row sets the section and shows its page, made afresh.
    p.kenarCubugu()->setCurrentRow(3);
    EXPECT_EQ(m->bolum(), Bolum::gunluk);
    EXPECT_EQ(bul<GenelBakis>(&p, "genelBakis"), nullptr);
    ASSERT_NE(bul<GunlukGorunumu>(&p, "gunlukGorunumu"), nullptr);
    EXPECT_GE(p.sayfa()->minimumWidth(), 560);
    // No row chosen leaves the section as it was.
    p.kenarCubugu()->setCurrentItem(nullptr);
    EXPECT_EQ(m->bolum(), Bolum::gunluk);

    // Completing the server settings adds its row third, without a restart.
    Ayarlar a = m->ayarlar();
    a.sunucu.adres = QStringLiteral("ombrel@yedek.example.org");
    a.sunucu.depoYolu = QStringLiteral("/srv/yedek");
    m->ayarlarAta(a);
    ASSERT_TRUE(m->ayarlar().sunucu.tanimli());
    EXPECT_EQ(satirMetinleri(p),
              (QStringList{"Overview", "Restore", "Restore from Server", "Replaced Items", "Log"}));
    EXPECT_EQ(p.kenarCubugu()->currentItem()->text(), QStringLiteral("Log"));
}

TEST_F(AnaPencereTest, ServerSectionWithoutItsRowShowsThePageAndSelectsNoRow) {
    ortam.ayarla("OMBREL_BOLUM", QStringLiteral("sunucu"));
    auto m = kur();
    ASSERT_EQ(m->bolum(), Bolum::sunucu);
    AnaPencere::Parcalar pp;
    pp.sayfa = [](Model&, Bolum b, QWidget* ust) {
        auto* w = new QLabel(Bolumler::metin(b), ust);
        w->setObjectName(QStringLiteral("verilenSayfa"));
        return w;
    };
    AnaPencere p(*m, pp);
    p.show();
    EXPECT_EQ(p.kenarCubugu()->currentItem(), nullptr);
    EXPECT_TRUE(p.kenarCubugu()->selectedItems().isEmpty());
    auto* sayfa = bul<QLabel>(&p, "verilenSayfa");
    ASSERT_NE(sayfa, nullptr);
    EXPECT_EQ(sayfa->text(), QStringLiteral("sunucu"));
}

TEST_F(AnaPencereTest, QuestionComesBeforeWhatsNewAndMessagesBeforeTheOffer) {
    o.acilis.ilkAcilis = [] { return true; };
    o.yeniliklerGosterilmeli = [] { return true; };
    // The engine waits for the answer: the question opens.
    diskTak();
    asama("soru\t1700000000\t4242\n");
    auto m = kur();
    ASSERT_TRUE(m->soruAcik());
    ASSERT_TRUE(m->yeniliklerAcik());
    ASSERT_TRUE(m->acilisTeklif());
    AnaPencere p(*m, parcalar());
    p.show();
    // The update the showing queued has run: What's New could open now, and must wait.
    QCoreApplication::sendPostedEvents(&p, QEvent::MetaCall);
    ASSERT_TRUE(p.soru() && p.soru()->isVisible());
    EXPECT_FALSE(p.yenilikler() && p.yenilikler()->isVisible());
    EXPECT_FALSE(p.acilisTeklifi());

    // The answer closes the question; What's New follows, still before the offer.
    m->karar(KararIslemi::iptal, {});
    EXPECT_FALSE(p.soru());
    ASSERT_TRUE(p.yenilikler() && p.yenilikler()->isVisible());
    EXPECT_FALSE(p.acilisTeklifi());
    p.yenilikler()->reject();
    EXPECT_FALSE(m->yeniliklerAcik());

    // No sheet left: the offer; but a message that arrives first goes first.
    ASSERT_TRUE(p.acilisTeklifi());
    p.acilisTeklifi()->close();
    EXPECT_FALSE(m->acilisTeklif());
    EXPECT_TRUE(acilisCagrilari.isEmpty());
}

TEST_F(AnaPencereTest, MessageAlertShowsFirstAndTheOfferAfterIt) {
    o.acilis.ilkAcilis = [] { return true; };
    auto m = kur();
    m->mesajAta(QStringLiteral("The disk could not be reconnected. Unplug the cable and plug it in again."));
    AnaPencere p(*m, parcalar());
    p.show();
    ASSERT_TRUE(p.mesajKutusu());
    EXPECT_EQ(p.mesajKutusu()->windowTitle(), QStringLiteral("Dravik Ombrel"));
    EXPECT_EQ(p.mesajKutusu()->informativeText(), *m->mesaj());
    EXPECT_FALSE(p.acilisTeklifi());

    // A second message while the first is open waits for it instead of being lost.
    m->mesajAta(QStringLiteral("second"));
    EXPECT_EQ(p.mesajKutusu()->informativeText(),
              QStringLiteral("The disk could not be reconnected. Unplug the cable and plug it in again."));
    QTest::mouseClick(p.mesajKutusu()->button(QMessageBox::Ok), Qt::LeftButton);
    QCoreApplication::processEvents();
    ASSERT_TRUE(p.mesajKutusu());
    EXPECT_EQ(p.mesajKutusu()->informativeText(), QStringLiteral("second"));
    QTest::mouseClick(p.mesajKutusu()->button(QMessageBox::Ok), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_FALSE(m->mesaj());

    // Then the offer; the cancel key answers "Not Now", and it does not come back.
    ASSERT_TRUE(p.acilisTeklifi());
    EXPECT_EQ(p.acilisTeklifi()->text(), QStringLiteral("Open Dravik Ombrel at login?"));
    QTest::keyClick(p.acilisTeklifi(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_EQ(acilisCagrilari, QList<bool>{false});
    EXPECT_FALSE(m->acilisTeklif());
    EXPECT_FALSE(p.acilisTeklifi());
}

TEST_F(AnaPencereTest, OpenAtLoginTurnsTheLoginItemOn) {
    o.acilis.ilkAcilis = [] { return true; };
    auto m = kur();
    AnaPencere p(*m, parcalar());
    p.show();
    ASSERT_TRUE(p.acilisTeklifi());
    QTest::mouseClick(bul<QPushButton>(p.acilisTeklifi(), "giristeAc"), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(acilisCagrilari, QList<bool>{true});
    EXPECT_FALSE(m->acilisTeklif());
}

TEST_F(AnaPencereTest, TheAgentsInstallErrorShowsOverThePermissionsScreen) {
    tamDisk = false;
    o.acilis.ilkAcilis = [] { return true; };
    auto m = kur();
    AnaPencere p(*m, parcalar());
    p.show();
    ASSERT_EQ(p.gosterilen(), AnaPencere::Kok::izinler);
    m->mesajAta(QStringLiteral("The background agent could not be installed."));
    ASSERT_TRUE(p.mesajKutusu()) << "the reason the agent's permission stays off";
    EXPECT_TRUE(p.mesajKutusu()->isVisible());
    EXPECT_EQ(p.mesajKutusu()->informativeText(), *m->mesaj());
    // What's New and the offer still wait for the content.
    m->yeniliklerAcikAta(true);
    EXPECT_FALSE(p.yenilikler());
    QTest::mouseClick(p.mesajKutusu()->button(QMessageBox::Ok), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_FALSE(m->mesaj());
    EXPECT_FALSE(p.acilisTeklifi());
}

// A run that asks its question holds the disk: the window opens on the question, not on a
// permissions screen whose buttons would only answer that a backup is running.
TEST_F(AnaPencereTest, AWaitingQuestionComesBeforeThePermissionsScreen) {
    EXPECT_EQ(AnaPencere::kok(true, false, true), AnaPencere::Kok::icerik);
    EXPECT_EQ(AnaPencere::kok(false, false, true), AnaPencere::Kok::icerik);
    tamDisk = false;
    diskTak();
    asama("soru\t1700000000\t4242\n");
    auto m = kur();
    ASSERT_TRUE(m->soruAcik());
    AnaPencere p(*m, parcalar());
    p.show();
    QCoreApplication::sendPostedEvents(&p, QEvent::MetaCall);
    EXPECT_EQ(p.gosterilen(), AnaPencere::Kok::icerik);
    ASSERT_TRUE(p.soru() && p.soru()->isVisible());
    // Answered: the permissions screen again.
    m->karar(KararIslemi::iptal, {});
    EXPECT_FALSE(p.soru());
    EXPECT_EQ(p.gosterilen(), AnaPencere::Kok::izinler);
}

TEST_F(AnaPencereTest, WhatsNewWaitsForTheWindowToShow) {
    auto m = kur();
    m->yeniliklerAcikAta(true);
    AnaPencere p(*m, parcalar());
    QCoreApplication::processEvents();
    EXPECT_FALSE(p.yenilikler()) << "a hidden start shows no sheet on its own";
    p.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.yenilikler() && p.yenilikler()->isVisible(); }));
    p.showMinimized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.yenilikler() && !p.yenilikler()->isVisible(); }));
    EXPECT_TRUE(m->yeniliklerAcik()) << "hidden with the window, still to be read";
    p.showNormal();
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.yenilikler() && p.yenilikler()->isVisible(); }));
    p.yenilikler()->reject();
    QCoreApplication::processEvents();
    EXPECT_FALSE(m->yeniliklerAcik());
}
