// Renders each page and state of the main window into PNG files for a person to look at, at the
// window's first size and at its smallest, in the light and the dark palette. Runs only when
// OMBREL_EKRAN_KLASORU names the folder to write into (scripts/screenshots sets it).

#include "ui/main/AnaPencere.h"

#include "core/Yol.h"
#include "engine/Siniflama.h"
#include "tests/ui/main/PencereDuzenegi.h"
#include "ui/main/GenelBakis.h"
#include "ui/main/SonucKarti.h"

#include <QAction>
#include <QDir>
#include <QMainWindow>
#include <QStyle>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

namespace {

// Puts the fixture into one state after another, makes a model on each and saves a grab of a new
// main window over it, with the dialogs open at that moment. The fixture's members and files, the
// settings and the application palette live on from block to block, so each block builds on what
// the earlier ones left and clears what the next must not show. The order of the blocks therefore
// matters. The checks ask whether the pictures were saved; how they look is left to the person.
QPalette koyuPalet() {
    QPalette p;
    p.setColor(QPalette::Window, QColor(0x24, 0x24, 0x24));
    p.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    p.setColor(QPalette::Base, QColor(0x30, 0x30, 0x30));
    p.setColor(QPalette::AlternateBase, QColor(0x38, 0x38, 0x38));
    p.setColor(QPalette::Text, QColor(0xee, 0xee, 0xee));
    p.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3a));
    p.setColor(QPalette::ButtonText, QColor(0xee, 0xee, 0xee));
    p.setColor(QPalette::Highlight, QColor(0x35, 0x84, 0xe4));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::PlaceholderText, QColor(0x99, 0x99, 0x99));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x77, 0x77, 0x77));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x77, 0x77, 0x77));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x77, 0x77, 0x77));
    return p;
}

class EkranGoruntusuTest : public PencereDuzenegi {
protected:
    QString klasor;

    void SetUp() override {
        // Read before the base fixture is set up, so that a skipped run prepares nothing.
        // GoogleTest calls TearDown after a skip too, so TearDown may use only what exists without
        // the base SetUp.
        klasor = qEnvironmentVariable("OMBREL_EKRAN_KLASORU");
        if (klasor.isEmpty())
            GTEST_SKIP() << "OMBREL_EKRAN_KLASORU names no folder to write the screenshots into";
        PencereDuzenegi::SetUp();
        QDir().mkpath(klasor);
        // With the same name for the theme and the fallback, icons do not depend on the theme of
        // the desktop the test runs on.
        QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
        QIcon::setThemeName(QStringLiteral("Adwaita"));
    }
    // The palette belongs to the application and not to a window, and the test ends with the dark
    // one set. Without this, tests run later in the same process would inherit it.
    void TearDown() override { QApplication::setPalette(QApplication::style()->standardPalette()); }

    // The window as the application shows it, at its first size and at its smallest.
    void cek(Model& m, const QString& ad, bool kucukDe = false, std::function<void(AnaPencere&)> once = {}) {
        // The first pass takes the first size, the second the smallest and only when kucukDe asks
        // for it. "GenelBakis-diskYok" with true gives GenelBakis-diskYok.png and
        // GenelBakis-diskYok-enKucuk.png; with false, only the first.
        for (const bool kucuk : {false, true}) {
            if (kucuk && !kucukDe) continue;
            // Each pass builds its own window, so a panel or dialog opened by once in one picture
            // is not carried over as a widget into the next. The model is shared, and what once
            // changes there stays.
            QMainWindow w;
            auto* p = new AnaPencere(m);
            w.setCentralWidget(p);
            w.resize(1100, 720);
            // The hint takes in the central widget, so this has to come after setCentralWidget.
            if (kucuk) w.resize(w.minimumSizeHint());
            w.show();
            // Runs between show and the event handling below, so that what it opens is laid out
            // before the grab.
            if (once) once(*p);
            QCoreApplication::processEvents();
            QTest::qWait(20);
            const QString dosya = klasor + QLatin1Char('/') + ad +
                                  (kucuk ? QStringLiteral("-enKucuk") : QString()) + QStringLiteral(".png");
            // The grab renders this window alone. A dialog is a top-level window of its own and
            // would be missing, which is why the loop below goes through them.
            EXPECT_TRUE(w.grab().save(dosya)) << dosya.toStdString();
            // The dialogs open over it, each on its own.
            for (QWidget* d : QApplication::topLevelWidgets()) {
                // The object name becomes the end of the file name, so a window without one is
                // passed over. The small pass saves no dialogs: they would only overwrite the
                // pictures of the first pass.
                if (d == &w || !d->isVisible() || d->objectName().isEmpty() || kucuk) continue;
                const QString yol =
                    klasor + QLatin1Char('/') + ad + QLatin1Char('-') + d->objectName() + ".png";
                EXPECT_TRUE(d->grab().save(yol)) << yol.toStdString();
            }
        }
    }
    static void ac(QWidget* kok, const char* ad) {
        // A button that is not there is no failure, since one callback serves results with
        // different contents; the picture is then taken without the click.
        if (auto* b = kok->findChild<QToolButton*>(QLatin1String(ad))) b->click();
    }
    // Each kind fills other fields: tamam has only a title and a description, bilgi adds advice,
    // dikkat adds skipped files and sorun adds technical text instead of them. Together the four
    // pictures show every part filled here.
    static YedekSonucu sonuc(SonucTuru tur) {
        YedekSonucu s;
        s.tur = tur;
        s.zaman = 1.765e9;
        switch (tur) {
        case SonucTuru::tamam:
            s.baslik = QStringLiteral("Backup completed");
            s.aciklama = QStringLiteral("1,204 files were copied; everything else was unchanged.");
            break;
        case SonucTuru::bilgi:
            s.baslik = QStringLiteral("Nothing new to back up");
            s.aciklama = QStringLiteral("No file changed since the last backup.");
            s.oneri = QStringLiteral("You can unplug the disk after ejecting it.");
            break;
        case SonucTuru::dikkat:
            s.baslik = QStringLiteral("Backup completed with skipped files");
            s.aciklama = QStringLiteral("3 files could not be read and were left out.");
            s.oneri = QStringLiteral("Close the programs that hold these files open and back up again.");
            // Two paths under the home folder, one of them deep enough to need shortening, and one
            // outside it.
            s.atlanan = {
                QDir::homePath() + QStringLiteral("/Belgeler/kilitli.odt"),
                QDir::homePath() +
                    QStringLiteral("/Belgeler/cok/uzun/bir/klasor/yolu/ki/ortadan/kisalir/dosya.txt"),
                QStringLiteral("/media/Yedek/baska.db")};
            break;
        case SonucTuru::sorun:
            s.baslik = QStringLiteral("Backup failed");
            s.aciklama = QStringLiteral("The backup disk became full while the files were copied.");
            s.oneri = QStringLiteral(
                "Free space on the disk or thin out old backups in Settings, then back up again.");
            s.teknik = QStringLiteral(
                "rsync: [receiver] write failed on \"/mnt/yedekler/.devam/a.bin\": No space left on "
                "device (28)\nrsync error: error in file IO (code 11) at receiver.c(381)\n");
            break;
        }
        return s;
    }
    void gecmisli() {
        std::vector<KopyaBilgisi> g;
        // Ages in days, oldest first, so that g.back() below is the newest copy.
        for (double gun : {25.0, 14.0, 7.5, 3.0, 0.2}) {
            KopyaBilgisi k = kopya(gun);
            k.toplamBoyut = 48.2e9;
            k.dosyaSayisi = 183204;
            g.push_back(k);
        }
        // Only the newest copy gets folder sizes. They add up to its total, 21.4 + 18.9 + 7.9 + 0
        // = 48.2 GB, and the zero shows how an empty folder is drawn.
        g.back().kaynaklar = std::map<QString, double>{{QStringLiteral("Belgeler"), 21.4e9},
                                                       {QStringLiteral("Resimler"), 18.9e9},
                                                       {QStringLiteral("Projeler"), 7.9e9},
                                                       {QStringLiteral("Notlar"), 0}};
        gecmisYaz(g);
    }
};

} // namespace

TEST_F(EkranGoruntusuTest, EveryPageAndState) {
    // Before the permissions are measured, and with one missing.
    {
        tamDisk = false;
        auto m = kur(false);
        cek(*m, QStringLiteral("AnaPencere-bekleme"));
        // The first picture is taken before the clock moves and the jobs are awaited, the second
        // after. Waiting earlier would make both show the measured state.
        saat.ilerle(0.3);
        m->isleriBekle();
        cek(*m, QStringLiteral("AnaPencere-izinEksik"));
        // The fixture is shared by all blocks, so the missing permission is given back here.
        tamDisk = true;
    }
    // Not set up.
    ayarlariYaz(false);
    {
        auto m = kur();
        cek(*m, QStringLiteral("GenelBakis-kurulmamis"), true);
    }
    ayarlariYaz(true);
    // Idle, no disk, no history.
    {
        auto m = kur();
        cek(*m, QStringLiteral("GenelBakis-diskYok"), true);
    }
    // Disk connected, a history, the last backup completed.
    gecmisli();
    diskTak();
    birimler.usbler.insert(QStringLiteral("sdb"), {QStringLiteral("SERI-1"), 5e9});
    calistirici.cevaplar.insert(QStringLiteral("/usr/bin/du"), {0, QStringLiteral("47100000\t/x\n")});
    yaz("son-yedek.txt", "Today at 09:12\n");
    bosta("bitti");
    {
        auto m = kur();
        tik(*m, 3);
        cek(*m, QStringLiteral("GenelBakis-diskBagli"), true);
        // Set before cek builds its window and put back right after, or the result pictures that
        // follow would be dark as well.
        QApplication::setPalette(koyuPalet());
        cek(*m, QStringLiteral("GenelBakis-diskBagli-koyu"));
        QApplication::setPalette(QApplication::style()->standardPalette());
    }
    // Each kind of result.
    const struct {
        SonucTuru tur;
        const char* ad;
    } turler[] = {{SonucTuru::tamam, "tamam"},
                  {SonucTuru::bilgi, "bilgi"},
                  {SonucTuru::dikkat, "dikkat"},
                  {SonucTuru::sorun, "sorun"}};
    for (const auto& t : turler) {
        // The result and the last state are written before the model is made, because no tick
        // follows that could bring them in later.
        sonucYaz(sonuc(t.tur));
        // A problem is the result of a run that failed, which the status cards show too.
        bosta(t.tur == SonucTuru::sorun ? "hata" : "bitti");
        auto m = kur();
        cek(*m, QStringLiteral("GenelBakis-sonuc-") + QLatin1String(t.ad), t.tur == SonucTuru::sorun,
            [](AnaPencere& p) { ac(&p, "ayrintilar"); });
    }
    // A finished copy that passed over files at paths longer than 4096 bytes, as the copy step words it.
    {
        // 15 + 4200 + 14 = 4229 characters, all of one byte, so the path is over the 4096 limit.
        const QString derin = QStringLiteral("Belgeler/derin/") + QString(4200, QLatin1Char('k')) +
                              QStringLiteral("/son-dosya.txt");
        QString hata;
        // Four lines for three different paths: a long one, a short one, one that differs from the
        // first only in its last character, and the first again as a duplicate.
        for (const QString& y : {derin, QStringLiteral("Belgeler/kisa.txt"), derin + QLatin1Char('2'), derin})
            hata += QStringLiteral("filename overflows max-path len by 9: ") + y + QLatin1Char('\n');
        // Unlike the results from sonuc(), this one is worded by the engine's own code, so the
        // picture shows its real text. 23 is rsync's exit code for a partial transfer.
        sonucYaz(Siniflama::esitlemeSonucu(23, hata, QStringLiteral("2 minutes"), 1.5e6, 3, {}));
        auto m = kur();
        cek(*m, QStringLiteral("GenelBakis-sonuc-uzunYol"), true,
            [](AnaPencere& p) { ac(&p, "ayrintilar"); });
    }
    // A complete backup on a disk whose top folder other users can write: the warning, whole.
    {
        // Only the kind and the description change: the title stays "Backup completed", with no
        // advice and no skipped files.
        YedekSonucu r = sonuc(SonucTuru::tamam);
        r.tur = SonucTuru::dikkat;
        r.aciklama =
            QStringLiteral("36 bytes copied in 0 min. Everything is in the backup. Other users of this "
                           "computer can write the disk's top folder /media/kullanici/YEDEK DISKI 2: "
                           "they could change the recovery files there.");
        sonucYaz(r);
        bosta("bitti");
        auto m = kur();
        cek(*m, QStringLiteral("GenelBakis-sonuc-paylasilanDisk"), true);
    }
    // Takes the result away so that its card does not appear in the states that follow.
    QFile::remove(YedekSonucu::yol());
    bosta("bitti");
    // A postponed backup, the USB 2 link.
    birimler.usbler.insert(QStringLiteral("sdb"), {QStringLiteral("SERI-1"), 480e6});
    // A word, a tab and whole seconds: the postponement lies 1200 seconds, or 20 minutes, before
    // the test's clock.
    yaz("ertelendi", "takilis\t" + QByteArray::number(qint64(saat.simdi() - 1200)) + "\n");
    {
        auto m = kur();
        cek(*m, QStringLiteral("GenelBakis-ertelendi"));
    }
    QFile::remove(Yol::ertelendi());
    // Running: the dry run, the question, the copy with its speed, paused.
    asama("prova\t1700000000\t4242\n");
    {
        auto m = kur();
        cek(*m, QStringLiteral("GenelBakis-prova"));
        asama("soru\t1700000000\t4242\n");
        QDir().mkpath(Yol::durum() + QStringLiteral("/is"));
        yaz("is/karar.json", R"({"islem":"iptal","sec":[]})");
        // The stage and the decision file changed under a living model, which takes them in with a
        // tick.
        tik(*m);
        cek(*m, QStringLiteral("GenelBakis-soru"));
        QFile::remove(Yol::durum() + QStringLiteral("/is/karar.json"));
    }
    kopyalama(12.4e9, 3.1e9);
    {
        auto m = kur();
        for (int i = 0; i < 12; ++i) {
            // The growth cycles through 42, 67 and 92 MB, so the speed goes up and down and the
            // chart gets a visible shape.
            dolu += 4.2e7 + (i % 3) * 2.5e7;
            tik(*m);
        }
        cek(*m, QStringLiteral("GenelBakis-yedekleniyor"), true);
        durdu = true;
        tik(*m);
        cek(*m, QStringLiteral("GenelBakis-duraklatildi"));
        // Not seen by the model until the next tick, which takes in the end of the pause and the
        // folder pass together.
        durdu = false;
        // The folder pass after the files.
        yaz("is/klasorler", "");
        tik(*m);
        cek(*m, QStringLiteral("GenelBakis-klasorGecisi"));
        // The file is empty and its presence alone marks the folder pass; removing it and ticking
        // returns to the plain copy for the next picture.
        QFile::remove(Yol::durum() + QStringLiteral("/is/klasorler"));
        tik(*m);
        cek(*m, QStringLiteral("GenelBakis-durdurmaOnayi"), false, [](AnaPencere& p) {
            auto* g = p.findChild<GenelBakis*>();
            // Opens the confirmation and answers nothing, so no stop is sent; cek saves the dialog
            // as a picture of its own.
            g->findChild<QAction*>(QStringLiteral("durdur"))->trigger();
        });
    }
    // Ejected with the cable in.
    pid.reset();
    imaj = Disk::Baglanti::yok;
    bosta("durduruldu");
    diskCikarilmis();
    {
        auto m = kur();
        cek(*m, QStringLiteral("GenelBakis-cikarilmis"));
        m->mesajAta(
            QStringLiteral("The disk could not be reconnected. Unplug the cable and plug it in again."));
        cek(*m, QStringLiteral("AnaPencere-mesaj"));
    }
    // The log: empty, with lines, with the technical lines, the error output.
    {
        // Set before the model is made, so that its windows open on the log and not on the
        // overview.
        ortam.ayarla("OMBREL_BOLUM", QStringLiteral("gunluk"));
        QFile::remove(Yol::gunluk());
        QFile::remove(Yol::ertelendi());
        auto m = kur();
        cek(*m, QStringLiteral("GunlukGorunumu-bos"), true);
        QByteArray gunluk;
        for (int i = 0; i < 40; ++i) {
            // The minutes run from 10 to 49. Each round adds a plain line, an rsync line and one
            // with backslash escapes as literal text, 120 lines in all.
            gunluk += "2026-12-19 09:" + QByteArray::number(10 + i).rightJustified(2, '0') +
                      ":00 Backup started: 3 folders to the disk Yedek\n";
            gunluk += "2026-12-19 09:" + QByteArray::number(10 + i).rightJustified(2, '0') +
                      ":05 rsync: sent 1,204 files, 3.1 GB\n";
            gunluk += "2026-12-19 09:" + QByteArray::number(10 + i).rightJustified(2, '0') +
                      ":07 Backup finished: 2026-12-19-091007 (\\xff name\\ttab)\n";
        }
        yaz("gunluk.log", gunluk);
        yaz("son-hatalar.txt",
            "rsync: [sender] read errors mapping \"/ev/Belgeler/kilitli.odt\": Input/output error "
            "(5)\nrsync error: some files/attrs were not transferred (code 23)\n");
        tik(*m);
        cek(*m, QStringLiteral("GunlukGorunumu-satirlar"), true);
        cek(*m, QStringLiteral("GunlukGorunumu-teknik"), false,
            [](AnaPencere& p) { ac(&p, "teknikGoster"); });
        cek(*m, QStringLiteral("GunlukGorunumu-hatalar"), false, [](AnaPencere& p) { ac(&p, "hatalarSec"); });
        // Stays set to the end of the test; TearDown puts the standard palette back.
        QApplication::setPalette(koyuPalet());
        cek(*m, QStringLiteral("GunlukGorunumu-koyu"));
    }
}
