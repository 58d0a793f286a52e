// Renders every page, sheet and panel of the window application built so far, in each state that
// changes what it shows, into one PNG each named after the view and its state
// ("MenuIcerigi-yedekleniyor.png"). scripts/screenshots runs it under Xvfb; the state it shows is
// fixed here and in a temporary state folder, so two runs give the same pictures.

#include "app/update/Guncelleyici.h"
#include "app/model/Model.h"
#include "app/lifecycle/Yenilikler.h"
#include "shell/Gorunum.h"
#include "shell/GuncellemePenceresi.h"
#include "shell/Hakkinda.h"
#include "shell/IzinEkrani.h"
#include "shell/Uygulama.h"
#include "shell/YeniliklerSayfasi.h"
#include "ui/main/MenuIcerigi.h"
#include "tests/ui/settings/AyarlarDuzenegi.h"
#include "ui/main/MenuSimgesi.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QIcon>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <cstdio>
#include <cstdlib>

namespace {

// The target folder, set by main before the first view is drawn and read by each place that saves
// a picture.
QString klasor;
// Counts the pictures that were saved; main reports it and derives the exit status from it.
int yazilan = 0;

// Shows the widget, lets it settle, saves what it looks like and hides it again. The widget stays
// the caller's. A picture that cannot be written is reported on stderr and not counted, and the
// run goes on.
void kaydet(QWidget* w, const QString& ad) {
    w->show();
    (void)QTest::qWaitForWindowExposed(w);
    // Exposure alone does not mean that the layout and queued updates are done, so pending events
    // run first and a short wait leaves time for late ones.
    QApplication::processEvents();
    QTest::qWait(50);
    const QString yol = klasor + QLatin1Char('/') + ad + QStringLiteral(".png");
    if (w->grab().save(yol, "PNG")) {
        ++yazilan;
        std::printf("%s\n", qPrintable(yol));
    } else {
        std::fprintf(stderr, "could not write %s\n", qPrintable(yol));
    }
    w->hide();
}

// The fixed moment that the menu's states are measured against; with the real clock, the ages and
// times shown would differ from run to run.
const QDateTime simdi = QDateTime(QDate(2026, 6, 10), QTime(14, 0));

// The states build on each other by copying: yedek, hata and bekleyen start from bagli, and durak
// from yedek. A field changed in bagli before those copies therefore reaches all the pictures but
// "bosta".
void menuIcerigi() {
    struct Durum {
        const char* ad;
        MenuDurumu d;
    };
    MenuDurumu bosta;
    MenuDurumu bagli;
    bagli.diskBagli = bagli.imajVar = true;
    bagli.sonYedek = simdi.addSecs(-3 * 3600);
    MenuDurumu yedek = bagli;
    yedek.calisiyor = yedek.esitleme = true;
    yedek.toplamBayt = 12.4e9;
    yedek.bitenBayt = 4.1e9;
    yedek.hiz = 85e6;
    // Set by hand to match the two byte counts above: 4.1 of 12.4 is about 0.33. Change them
    // together, or the bar and the numbers disagree.
    yedek.oran = 4.1 / 12.4;
    yedek.sunucuTanimli = true;
    yedek.sunucuSonBasari = simdi.addDays(-1);
    MenuDurumu durak = yedek;
    durak.duraklatildi = true;
    // The copy brought along the speed of the running backup, which a paused one does not have.
    durak.hiz = 0;
    MenuDurumu hata = bagli;
    hata.sonHata = true;
    hata.sunucuTanimli = true;
    hata.sunucuSorun = true;
    hata.sunucuCalisiyor = true;
    hata.calisiyor = true;
    MenuDurumu bekleyen = bagli;
    bekleyen.bekleyen = true;
    bekleyen.guncellemeEtkin = true;
    const Durum durumlar[] = {{"bosta", bosta},        {"bagli", bagli},     {"yedekleniyor", yedek},
                              {"duraklatildi", durak}, {"sunucuHata", hata}, {"bekleyen", bekleyen}};
    for (const Durum& d : durumlar) {
        MenuIcerigi m({});
        // The flags make the content a window of its own without a frame. They are set before it
        // is shown, since Qt hides a widget whose window flags change.
        m.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        m.guncelle(d.d, simdi);
        kaydet(&m, QStringLiteral("MenuIcerigi-") + QLatin1String(d.ad));

        // The tray icon's symbol for the same state.
        QImage resim(200, 48, QImage::Format_ARGB32);
        // A new QImage holds undefined pixels, so it is filled before anything is drawn on it.
        resim.fill(Qt::white);
        QPainter p(&resim);
        QIcon::fromTheme(MenuSimgesi::simgeSec(d.d)).paint(&p, QRect(8, 8, 32, 32));
        // The icon's name is written beside it, so the picture still tells which symbol was chosen
        // if the theme lacks it.
        p.drawText(QRect(48, 0, 150, 48), Qt::AlignVCenter, MenuSimgesi::simgeSec(d.d));
        // Painting must have ended before the image is turned into a pixmap.
        p.end();
        QLabel l;
        l.setPixmap(QPixmap::fromImage(resim));
        kaydet(&l, QStringLiteral("MenuSimgesi-") + QLatin1String(d.ad));
    }
}

// The fourth value is given only for "bildirimServisiYok"; the other rows leave it at the default
// of IzinDurumu.
void izinEkrani() {
    struct Durum {
        const char* ad;
        IzinDurumu izin;
    } const durumlar[] = {{"hepsiKapali", {false, false, false}},
                          {"tamDiskAcik", {true, false, false}},
                          {"bildirimServisiYok", {true, false, false, false}},
                          {"hepsiAcik", {true, true, true}}};
    for (const Durum& d : durumlar) {
        IzinEkrani e({});
        e.guncelle(d.izin);
        e.resize(1100, 720);
        kaydet(&e, QStringLiteral("IzinEkrani-") + QLatin1String(d.ad));
    }
}

// The application's main window on its own model, as it starts: before the permissions are
// measured, then with what the test mode measures (the pages' other states are ui/main's).
void anaPencere() {
    // Declared before the window, so the model is destroyed after the window that uses it.
    Model model;
    auto ana = Uygulama::pencereKur(model, {QStringLiteral("--gizli")});
    kaydet(ana.get(), QStringLiteral("Uygulama-olculuyor"));
    // kaydet has hidden the window, so it is shown again while the model measures the permissions.
    // The wait ends after ten seconds at the latest, and the picture is then taken with whatever
    // is known.
    ana->show();
    (void)QTest::qWaitFor([&model] { return model.izinOlculdu(); }, 10000);
    // The file name follows the measurement: "icerik" if all permissions are there, otherwise
    // "izinler".
    kaydet(ana.get(), QStringLiteral("Uygulama-") +
                          (model.izin().hepsi() ? QStringLiteral("icerik") : QStringLiteral("izinler")));
}

// A short question as every message box of the application shows it (the title bar is the window
// manager's: under a real session it shows the whole title).
void mesajKutusu() {
    Gorunum::kutulariGenislet();
    // The box is shown through kaydet and not with exec(), which would wait for an answer that
    // nobody gives.
    QMessageBox kutu(QMessageBox::Question, QStringLiteral("Dravik Ombrel"),
                     QStringLiteral("Restore this version?"), QMessageBox::Cancel);
    kutu.addButton(QStringLiteral("Restore"), QMessageBox::AcceptRole);
    kaydet(&kutu, QStringLiteral("MesajKutusu-kisa"));
}

void yenilikler() {
    // The notes bring together a heading, a list, bold text, a plain line and a link, so one
    // picture covers how each is laid out.
    const QString notlar = QStringLiteral(
        "### Backups\n- Copies are **faster** on slow disks.\n- The tray shows when a backup waits for you.\n"
        "A plain line with a [link](https://dravik.com).\n### Fixes\n- A long name no longer clips the "
        "panel.");
    YeniliklerSayfasi s(notlar, QStringLiteral("1.3 (57)"));
    kaydet(&s, QStringLiteral("YeniliklerSayfasi-notlar"));
    YeniliklerSayfasi bos(QString(), QStringLiteral("1.3 (57)"));
    kaydet(&bos, QStringLiteral("YeniliklerSayfasi-bos"));
    // Uses the notes the application itself has for 0.1.0; if there are none, the sheet gets an
    // empty text like the one above.
    const auto gercek = Yenilikler::metin(QStringLiteral("0.1.0"));
    YeniliklerSayfasi degisiklik(gercek.value_or(QString()), QStringLiteral("0.1.0 (1)"));
    kaydet(&degisiklik, QStringLiteral("YeniliklerSayfasi-degisiklikler"));
}

void hakkinda() {
    QDialog* d = Hakkinda::goster();
    kaydet(d, QStringLiteral("Hakkinda"));
    // kaydet only hides the dialog, so it is closed here.
    d->close();
}

void guncelleme() {
    Guncelleyici::Ayar ayar;
    // One engine serves all the rows. Its states are not reached by working through an update: the
    // rows emit its signals by hand, in the order the window should receive them.
    Guncelleyici g(ayar);
    GuncellemeOgesi oge;
    oge.surum = QStringLiteral("58");
    oge.gorunenSurum = QStringLiteral("1.4");
    struct Durum {
        const char* ad;
        std::function<void(Guncelleyici&)> yap;
    } const durumlar[] = {
        {"bulundu", [&](Guncelleyici& x) { emit x.bulundu(oge); }},
        {"indiriliyor",
         [&](Guncelleyici& x) {
             // The found update comes first, so the window knows the version before the download
             // stage begins. The progress then stands at 3.4 of 9.8 million, about 35 percent.
             emit x.bulundu(oge);
             emit x.asamaDegisti(Guncelleyici::Asama::indiriliyor);
             emit x.ilerleme(3'400'000, 9'800'000);
         }},
        {"ertelendi", [&](Guncelleyici& x) { emit x.ertelendi(oge); }},
        {"kuruldu", [&](Guncelleyici& x) { emit x.kuruldu(oge); }},
        {"guncel",
         [&](Guncelleyici& x) {
             emit x.asamaDegisti(Guncelleyici::Asama::denetleniyor);
             emit x.guncellemeYok();
         }},
        {"hata", [&](Guncelleyici& x) { emit x.basarisiz(QStringLiteral("the feed cannot be reached")); }},
    };
    for (const Durum& d : durumlar) {
        // A new window for each row, so no outcome carries over from the row before. It must exist
        // before the signals are emitted, because a signal reaches only the receivers connected at
        // that moment.
        GuncellemePenceresi p(g);
        p.denetle(true); // user-initiated: every outcome shows (the engine, without a feed, starts nothing)
        d.yap(g);
        kaydet(&p, QStringLiteral("GuncellemePenceresi-") + QLatin1String(d.ad));
    }
}

// The settings window's tabs and the image sheet, each in its own private state folder and home.
void ayarlar() {
    AyarlarDunyasi d;
    // The callback only handles pending events and saves the picture; unlike kaydet, it does not
    // show, wait for or hide the widget it is given. Names and counting work the same way, so
    // these pictures are part of the total.
    ayarlarEkranlari(d, [](QWidget* w, const QString& ad) {
        QApplication::processEvents();
        const QString yol = klasor + QLatin1Char('/') + ad + QStringLiteral(".png");
        if (w->grab().save(yol, "PNG")) {
            ++yazilan;
            std::printf("%s\n", qPrintable(yol));
        } else {
            std::fprintf(stderr, "could not write %s\n", qPrintable(yol));
        }
    });
}

} // namespace

// Prepares the environment, then draws the views one after the other into the folder named by the
// first argument, or "screenshots" without one. The variables are set before the application
// object and the first view, because Qt reads some of them at start and the state folder is fixed
// at its first use.
int main(int argc, char** argv) {
    // Lives until main returns and then removes the folder with everything the views wrote there.
    QTemporaryDir durum;
    qputenv("OMBREL_DURUM", QFile::encodeName(durum.path() + QStringLiteral("/durum")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(durum.path() + QStringLiteral("/veri")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(durum.path() + QStringLiteral("/ayar")));
    // The time zone and the language affect how dates and numbers read, so both are fixed for
    // pictures that can be compared.
    qputenv("TZ", "Europe/Berlin");
    qputenv("LANG", "en_US.UTF-8");
    QApplication uygulama(argc, argv);
    QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
    // Without a desktop session Qt reports no theme or just "hicolor", the bare base theme, so
    // Adwaita is chosen outright. A session's own theme is kept, with Adwaita filling in for icons
    // it lacks.
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor"))
        QIcon::setThemeName(QStringLiteral("Adwaita"));
    klasor = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
    // Saving a picture does not create folders, so the target must exist before the first view.
    QDir().mkpath(klasor);
    menuIcerigi();
    izinEkrani();
    anaPencere();
    mesajKutusu();
    yenilikler();
    hakkinda();
    guncelleme();
    ayarlar();
    std::printf("%d pictures in %s\n", yazilan, qPrintable(klasor));
    // The run counts as failed only if no picture at all was written; single failures appear on
    // stderr.
    return yazilan > 0 ? 0 : 1;
}
