// Renders every page of the restore group, in the states that change what it shows, into the
// folder named by OMBREL_EKRAN_KLASORU (one PNG per view and state), for looking at side by side.
// Without the variable there is nothing to do.

#include "core/GeriYukle.h"
#include "engine/Ozet.h"
#include "tests/ui/main/YedekliDepo.h"
#include "ui/main/DugumModeli.h"
#include "ui/main/GeriYukleGorunumu.h"
#include "ui/main/KayitModeli.h"
#include "ui/main/KopyalarGorunumu.h"
#include "ui/main/KucukZamanCizelgesi.h"
#include "ui/main/Kucukresim.h"
#include "ui/main/Onizleme.h"
#include "ui/main/PamDogrulama.h"
#include "ui/main/SoruSayfasi.h"
#include "ui/main/SurumPaneli.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QThread>
#include <atomic>
#include <QDialog>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>
#include <chrono>
#include <gtest/gtest.h>

namespace {

// An unset variable reads as empty, which is what makes the test skip. The folder has to exist
// already, since saving a picture does not create it.
QString klasor() {
    return qEnvironmentVariable("OMBREL_EKRAN_KLASORU");
}

// Waits until the window is exposed and runs the pending events, so that layout and late updates
// are in the picture. A failed ASSERT here leaves only this function: the test is marked as
// failed, but the caller goes on to its next picture.
void kaydet(QWidget& w, const QString& ad) {
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QApplication::processEvents();
    ASSERT_TRUE(w.grab().save(klasor() + "/" + ad + ".png")) << ad.toStdString();
}

} // namespace

TEST(EkranGoruntuleriTest, RestorePages) {
    if (klasor().isEmpty()) GTEST_SKIP() << "OMBREL_EKRAN_KLASORU names no folder to render into";
    YedekliDepo& d = YedekliDepo::al();
    YEDEKLI_DEPO_YOKSA_ATLA(d);
    // The application's icons, as it sets them; the offscreen platform looks only in the resources.
    QIcon::setThemeSearchPaths(QIcon::themeSearchPaths() << QStringLiteral("/usr/share/icons"));
    QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
    QIcon::setThemeName(QStringLiteral("Adwaita"));

    // Locked.
    ASSERT_TRUE(d.imajiKapat());
    {
        // The image was detached just before and this model is made without opening it, so the
        // page shows its locked state. The block ends the page and model before the opened model
        // below is made.
        auto m = d.model(false);
        GeriYukleGorunumu sayfa(*m);
        sayfa.resize(1100, 700);
        kaydet(sayfa, "GeriYukleGorunumu-kilitli");
    }
    // This model is used by the blocks below up to the deletion question, so what one block writes
    // or restores is visible to the next.
    auto m = d.model();
    {
        GeriYukleGorunumu sayfa(*m);
        sayfa.resize(1100, 700);
        sayfa.show();
        // The tree is filled in the background; before the root is ready, the lookup of "Belgeler"
        // below could find nothing.
        ASSERT_TRUE(bekle([&] { return sayfa.agacModeli()->kokHazir(); }));
        kaydet(sayfa, "GeriYukleGorunumu-secimsiz");
        auto* agac = sayfa.findChild<QTreeView*>("agac");
        const QModelIndex belgeler = sayfa.agacModeli()->bul("Belgeler");
        agac->expand(belgeler);
        // Children are read once their folder is expanded. The ids selected below lie inside this
        // folder, so bul() needs them to be loaded.
        ASSERT_TRUE(bekle([&] { return sayfa.agacModeli()->dugum(belgeler)->okundu(); }));
        struct Secim {
            const char* id;
            const char* ad;
        } const secimler[] = {{"Belgeler/rapor.txt", "GeriYukleGorunumu-metin"},
                              {"Belgeler/foto.png", "GeriYukleGorunumu-resim"},
                              {"Belgeler/alt", "GeriYukleGorunumu-klasor"}};
        for (const Secim& s : secimler) {
            // The spy is set up before the selection changes, so a signal sent during
            // setCurrentIndex() is counted as well.
            QSignalSpy geldi(&sayfa, &GeriYukleGorunumu::surumlerGeldi);
            agac->setCurrentIndex(sayfa.agacModeli()->bul(s.id));
            ASSERT_TRUE(bekle([&] { return geldi.count() > 0; }));
            // The versions and the preview arrive separately; without this second wait the picture
            // could show a preview that is still loading.
            ASSERT_TRUE(bekle([&] { return !sayfa.findChild<Onizleme*>("onizleme")->yukleniyor(); }));
            kaydet(sayfa, s.ad);
        }
        // The restore question, with a current file at the item's place and with none.
        {
            const QString hedef = d.kaynak() + "/rapor.txt";
            QFile f(hedef);
            // Keeps the file's present content, because the loop below deletes the file in its
            // second pass and it is written back afterwards. If it cannot be read, a short text
            // takes its place.
            const QByteArray icerik = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("rapor\n");
            f.close();
            QSignalSpy geldi(&sayfa, &GeriYukleGorunumu::surumlerGeldi);
            // The loop above ended on "Belgeler/alt", so this is a real change of selection and
            // the versions are announced again.
            agac->setCurrentIndex(sayfa.agacModeli()->bul("Belgeler/rapor.txt"));
            ASSERT_TRUE(bekle([&] { return geldi.count() > 0; }));
            for (const bool var : {true, false}) {
                if (var)
                    YedekliDepo::yaz(hedef, icerik);
                else
                    QFile::remove(hedef);
                sayfa.findChild<QPushButton*>("geriYukle")->click();
                // The question does not have to be open when click() returns, so the wait looks
                // for it repeatedly and keeps the pointer it finds.
                QMessageBox* onay = nullptr;
                ASSERT_TRUE(bekle(
                    [&] { return (onay = sayfa.findChild<QMessageBox*>("geriYukleOnay")) != nullptr; }));
                kaydet(*onay, var ? "SurumPaneli-soru" : "SurumPaneli-soru-simdikiYok");
                onay->reject();
                // The old box has to be gone before the next pass, which searches by the same
                // object name and could otherwise take a picture of the first question again.
                ASSERT_TRUE(bekle([&] { return sayfa.findChild<QMessageBox*>("geriYukleOnay") == nullptr; }));
            }
            YedekliDepo::yaz(hedef, icerik);
        }
        // Set for this one picture and removed right after, so that the search pictures of the
        // same page are drawn without it.
        qputenv("OMBREL_BALON", "son");
        kaydet(sayfa, "ZamanCizelgesi-balon");
        qunsetenv("OMBREL_BALON");
        sayfa.findChild<QLineEdit*>("aramaAlani")->setText("txt");
        // The search goes on after the text is set; until it ends, the page could still show the
        // earlier content.
        ASSERT_TRUE(bekle([&] { return !sayfa.ariyor(); }));
        kaydet(sayfa, "GeriYukleGorunumu-arama");
        sayfa.findChild<QLineEdit*>("aramaAlani")->setText("yok-boyle-bir-ad");
        ASSERT_TRUE(bekle([&] { return !sayfa.ariyor(); }));
        kaydet(sayfa, "GeriYukleGorunumu-sonucsuz");
    }
    {
        KucukZamanCizelgesi kucuk;
        kucuk.resize(700, 80);
        kucuk.ata(m->bilgiler(), m->kopyalar().back());
        kaydet(kucuk, "ZamanCizelgesi-kucuk");
    }
    {
        // Declared before the model, so that it is destroyed after it: the temporary environment
        // outlives the model that works in it.
        GeciciOrtam bos;
        auto bm = testModeli();
        KopyalarGorunumu sayfa(*bm);
        sayfa.resize(1000, 500);
        kaydet(sayfa, "KopyalarGorunumu-bos");
    }
    {
        // A differing file is put at the target first, so that the restore finds an item in its
        // way and the list gets a record of it. The restore is finished before the page is built.
        YedekliDepo::yaz(d.kaynak() + "/geri/h.txt", "h simdi\n");
        m->yerineKoy(d.kopyalar().front(), "Belgeler/geri/h.txt");
        m->isleriBekle();
        KopyalarGorunumu sayfa(*m);
        sayfa.resize(1000, 500);
        sayfa.show();
        // Sizes of kept items are measured after the page opens. Records without damgali have no
        // kept item and are skipped; waiting for a size there would never end.
        ASSERT_TRUE(bekle([&] {
            for (const GeriYukleme& g : sayfa.kayitModeli()->satirlar())
                if (g.damgali && !sayfa.kayitModeli()->olculenBoyut(*g.damgali)) return false;
            return true;
        }));
        kaydet(sayfa, "KopyalarGorunumu-liste");
    }
    {
        GeciciOrtam bos;
        auto bm = testModeli();
        SoruSayfasi sayfa(*bm);
        kaydet(sayfa, "SoruSayfasi-sade");
    }
    {
        Ozet o;
        o.silinen = {{0, "Belgeler/foto.png", 500, 1.7e9},
                     {1, "Belgeler/rapor.txt", 8, 1.7e9},
                     {2, "Belgeler/alt/derin.txt", 14, 1.7e9},
                     {3, "Belgeler/a b \"q\".txt", 15, 1.7e9}};
        // The sum of the four sizes above: 500 + 8 + 14 + 15.
        o.silinenBayt = 537;
        o.esik = true;
        o.enCok = {{"Belgeler", 3, 522}, {"Belgeler/alt", 1, 14}};
        o.sonYedek = d.kopyalar().back();
        // yaz() returns something that is true on failure, so false is the good result. The
        // summary has to be on disk before yenile(), as the model picks it up from there.
        ASSERT_FALSE(o.yaz());
        m->yenile();
        m->isleriBekle();
        SoruSayfasi sayfa(*m);
        kaydet(sayfa, "SoruSayfasi-silmeli-liste");
        sayfa.izgaraAta(true);
        auto* izgara = sayfa.findChild<QListView*>("kucukResimler");
        izgara->show();
        // Thumbnails replace a placeholder once they are loaded. QIcon has no equality operator,
        // so the cache keys are compared; only the first row is waited for.
        ASSERT_TRUE(bekle([&] {
            const QIcon s = izgara->model()->index(0, 1).data(Qt::UserRole).value<QIcon>();
            return s.cacheKey() != Kucukresim::yerTutucu().cacheKey();
        }));
        kaydet(sayfa, "SoruSayfasi-silmeli-izgara");
        QFile::remove(Ozet::yol());
    }
    {
        // The password dialog: as it opens, taking both passwords, while it checks, after a wrong one.
        auto soru = [] {
            // The dialog is not a child of any page here, so it is looked up among the top-level
            // widgets. Visibility counts too, because a closed dialog may live on for a while.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == "parolaSorusu" && w->isVisible()) return static_cast<QDialog*>(w);
            return static_cast<QDialog*>(nullptr);
        };
        // A check that refuses each password, so the wrong-password pictures need no real account.
        PamDogrulama p([](const QString&, const QString&) { return false; });
        p.dogrula("open your backups", [](bool) {});
        QDialog* s = soru();
        ASSERT_NE(s, nullptr);
        kaydet(*s, "ParolaSorusu");
        s->close();
        ASSERT_TRUE(bekle([&] { return soru() == nullptr; }));
        std::atomic<bool> birak{false};
        p.yedekParolasiyla(
            "open your backups",
            [&](const QString&) {
                // Holds the check open until birak is set, so that the "Opening" state lasts long
                // enough for its picture. The check must run on another thread, or the click below
                // would never return; hence the atomic flag.
                while (!birak)
                    QThread::msleep(5);
                return false;
            },
            [](bool) {});
        s = soru();
        ASSERT_NE(s, nullptr);
        kaydet(*s, "ParolaSorusu-ikiParola");
        s->findChild<QLineEdit*>("parolaAlani")->setText("yanlis");
        s->findChild<QPushButton*>("parolaTamam")->click();
        ASSERT_TRUE(
            bekle([&] { return s->findChild<QLabel*>("parolaDurumu")->text() == "Opening your backups…"; }));
        kaydet(*s, "ParolaSorusu-aciliyor");
        // Lets the check return false, which brings up the error line for the next picture.
        birak = true;
        ASSERT_TRUE(bekle([&] { return s->findChild<QLabel*>("parolaHata")->isVisible(); }));
        kaydet(*s, "ParolaSorusu-hata");
        s->close();
        ASSERT_TRUE(bekle([&] { return soru() == nullptr; }));
        // Wrong passwords in a row: the field waits, the error line counts down (counted from none:
        // the wrong password above is kept in the state folder).
        QFile::remove(ParolaBeklemesi::yol());
        // The last argument maps the count of wrong passwords to a delay: none for the first two,
        // an hour from the third on, so the countdown cannot run out before the picture is taken.
        PamDogrulama bekleyen(
            [](const QString&, const QString&) { return false; }, nullptr,
            [](int yanlis) { return yanlis < 3 ? std::chrono::milliseconds(0) : std::chrono::hours(1); });
        bekleyen.dogrula("open your backups", [](bool) {});
        s = soru();
        ASSERT_NE(s, nullptr);
        for (int i = 0; i < 3; ++i) {
            // Each pass waits for the field to be usable again before typing. The third wrong
            // password starts the long wait, so the loop has to end there.
            ASSERT_TRUE(bekle([&] { return s->findChild<QLineEdit*>("parolaAlani")->isEnabled(); }));
            s->findChild<QLineEdit*>("parolaAlani")->setText("yanlis");
            s->findChild<QPushButton*>("parolaTamam")->click();
            ASSERT_TRUE(bekle([&] { return s->findChild<QLabel*>("parolaHata")->isVisible(); }));
        }
        kaydet(*s, "ParolaSorusu-bekleme");
        s->close();
    }
    {
        // The page while the unlock attaches the image.
        ASSERT_TRUE(d.imajiKapat());
        auto km = d.model(false);
        GeriYukleGorunumu sayfa(*km);
        sayfa.resize(1100, 700);
        sayfa.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&sayfa));
        bool cekildi = false;
        // The picture is taken inside the signal, as the unlock may be over once control is back
        // in the test. kaydet() would run events in between and could let the state move on. The
        // signal can come more than once; cekildi keeps the first picture taken while opening.
        QObject::connect(km.get(), &Model::mesgulDegisti, &sayfa, [&] {
            if (!km->aciliyor() || cekildi) return;
            cekildi = true;
            EXPECT_TRUE(sayfa.grab().save(klasor() + "/GeriYukleGorunumu-aciliyor.png"));
        });
        sayfa.findChild<QPushButton*>("kilidiAc")->click();
        km->isleriBekle();
        // Without this check, an unlock that never reported its opening state would leave the
        // picture out unnoticed.
        EXPECT_TRUE(cekildi);
    }
}
