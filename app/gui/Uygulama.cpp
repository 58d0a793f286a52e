/*
 * Runs the window application from start to exit: it hands over to a running instance or takes
 * that place itself, builds the main window with its menus, then runs the event loop with the tray
 * icon and timers. pencereKur creates widgets under object names, and komutlariGuncelle and
 * izinleriGoster find them again by those names, so both sides must agree. calistir keeps its
 * state in local variables that callbacks capture by reference, which works because the loop runs
 * inside calistir. The order there matters: hand-over first, then the display check, the
 * QApplication, and everything that needs it.
 */
#include "app/gui/Uygulama.h"

#include "app/DestekRaporu.h"
#include "app/Guncelleyici.h"
#include "app/Ikon.h"
#include "app/TekOrnek.h"
#include "app/Yenilikler.h"
#include "app/gui/Gorunum.h"
#include "app/gui/GuncellemePenceresi.h"
#include "app/gui/Hakkinda.h"
#include "app/gui/IzinEkrani.h"
#include "app/gui/Kapanis.h"
#include "app/gui/Temsilci.h"
#include "app/gui/YeniliklerSayfasi.h"
#include "core/Deneme.h"
#include "core/Gunluk.h"
#include "core/UygulamaBilgisi.h"
#include "core/Yol.h"
#include "ui/main/MenuSimgesi.h"

#include <QAction>
#include <QApplication>
#include <QFutureWatcher>
#include <QIcon>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QProgressBar>
#include <QStackedWidget>
#include <QSystemTrayIcon>
#include <QVBoxLayout>
#include <QTimer>
#include <QtConcurrent>
#include <cstdio>
#include <tuple>
#include <vector>
#include <unistd.h>

namespace Uygulama {

namespace {

const char* const kullanim =
    "the command line works without one, for example: dravik-ombrel --yedekle, dravik-ombrel --kopyalar";

// While the platform starts, Qt's messages are held back: when it cannot start, one line of ours
// replaces them all; when it starts, they are passed on as they came.
QtMessageHandler oncekiIsleyici = nullptr;
std::vector<std::tuple<QtMsgType, QString>>& tutulanlar() {
    static std::vector<std::tuple<QtMsgType, QString>> l;
    return l;
}
// Installed only while the QApplication is constructed. Qt reports a platform it cannot start as a
// fatal message; this handler then never returns, and the messages held until then are dropped.
void baslangicIsleyicisi(QtMsgType tur, const QMessageLogContext&, const QString& mesaj) {
    if (tur != QtFatalMsg) {
        tutulanlar().emplace_back(tur, mesaj);
        return;
    }
    QByteArray ekran = qgetenv("WAYLAND_DISPLAY");
    // DISPLAY wins when both are set: with DISPLAY=:0 the line reads "the display :0 cannot be
    // reached", with neither it names none.
    if (!qgetenv("DISPLAY").isEmpty()) ekran = qgetenv("DISPLAY");
    const QByteArray satir = "dravik-ombrel: cannot open a window: the display " +
                             (ekran.isEmpty() ? "" : ekran + " ") + "cannot be reached; " + kullanim + "\n";
    // A raw write and _exit, since the half-built QApplication must not be unwound and no exit
    // handlers should run; Qt's own abort after a fatal message is not reached either.
    [[maybe_unused]] const ssize_t n =
        ::write(STDERR_FILENO, satir.constData(), static_cast<size_t>(satir.size()));
    ::_exit(1);
}
void tutulanlariBirak() {
    // The earlier handler goes back first: otherwise each replayed message would be appended to
    // the list this loop is walking.
    qInstallMessageHandler(oncekiIsleyici);
    for (const auto& [tur, mesaj] : tutulanlar()) {
        const QByteArray m = mesaj.toLocal8Bit();
        switch (tur) {
        case QtDebugMsg:
            qDebug("%s", m.constData());
            break;
        case QtInfoMsg:
            qInfo("%s", m.constData());
            break;
        default:
            qWarning("%s", m.constData());
            break;
        }
    }
    tutulanlar().clear();
}

// The object name is the key by which komutlariGuncelle finds an action later. The function is
// copied into the connection and may be empty; the entry then does nothing.
QAction* eylem(QMenu* menu, const QString& ad, const QString& metin, const std::function<void()>& is) {
    QAction* a = menu->addAction(metin);
    a->setObjectName(ad);
    QObject::connect(a, &QAction::triggered, menu, [is] {
        if (is) is();
    });
    return a;
}

// Searches all levels below the window, so actions inside the menus are found too; null when no
// object has both the name and the type T.
template <typename T> T* bul(QMainWindow* ana, const char* ad) {
    return ana->findChild<T*>(QLatin1String(ad));
}

} // namespace

// Looks at the variables only, and an empty one counts as unset. A platform named in
// QT_QPA_PLATFORM, such as offscreen, may need no display, so it passes; a display that is set but
// unreachable is left to baslangicIsleyicisi.
std::optional<QString> ekranEksik(const QProcessEnvironment& ortam) {
    if (!ortam.value(QStringLiteral("QT_QPA_PLATFORM")).isEmpty()) return std::nullopt;
    if (!ortam.value(QStringLiteral("DISPLAY")).isEmpty() ||
        !ortam.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty())
        return std::nullopt;
    return QStringLiteral(
               "dravik-ombrel: cannot open a window: no display (neither DISPLAY nor WAYLAND_DISPLAY is "
               "set); ") +
           QLatin1String(kullanim);
}

std::unique_ptr<QMainWindow> pencereKur(const QStringList& argumanlar, const AnaKomutlar& k) {
    auto pencere = std::make_unique<QMainWindow>();
    pencere->setObjectName(QStringLiteral("ana"));
    pencere->setWindowTitle(QStringLiteral("Dravik Ombrel"));
    auto* yigin = new QStackedWidget(pencere.get());
    yigin->setObjectName(QStringLiteral("anaIcerik"));
    auto* bekleme = new QProgressBar(yigin);
    bekleme->setObjectName(QStringLiteral("izinBekleniyor"));
    bekleme->setRange(0, 0);
    bekleme->setMaximumWidth(240);
    auto* beklemeSayfasi = new QWidget(yigin);
    auto* bl = new QVBoxLayout(beklemeSayfasi);
    bl->addStretch(1);
    bl->addWidget(bekleme, 0, Qt::AlignHCenter);
    bl->addStretch(1);
    auto* izin =
        new IzinEkrani({[] { Izinler::tamDiskAyari(); },
                        [] {
                            IzinEkrani::bildirimEylemi(
                                [](const std::function<void(bool)>& cevap) { Izinler::bildirimIste(cevap); },
                                [] { Izinler::bildirimAyari(); });
                        },
                        [] { IzinEkrani::arkaPlanEylemi({}); }},
                       yigin);
    auto* etiket = new QLabel(QStringLiteral("Dravik Ombrel"), yigin);
    etiket->setObjectName(QStringLiteral("anaEtiket"));
    etiket->setAlignment(Qt::AlignCenter);
    // The waiting page must stay first: izinleriGoster selects it by index 0, the other two by
    // object name.
    yigin->addWidget(beklemeSayfasi);
    yigin->addWidget(izin);
    yigin->addWidget(etiket);
    yigin->setCurrentWidget(etiket);
    pencere->setCentralWidget(yigin);

    QMenu* dosya = pencere->menuBar()->addMenu(QObject::tr("&File"));
    QAction* yedekle = eylem(dosya, "simdiYedekle", QObject::tr("Back Up Now"), k.simdiYedekle);
    yedekle->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_B));
    QAction* cikar = eylem(dosya, "diskiCikar", QObject::tr("Eject Backup Disk"), k.diskiCikar);
    cikar->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    dosya->addSeparator();
    QAction* cik = eylem(dosya, "cik", QObject::tr("Quit"), k.cik);
    cik->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    QMenu* yardim = pencere->menuBar()->addMenu(QObject::tr("&Help"));
    eylem(yardim, "yardim", QObject::tr("Dravik Ombrel Help"), k.yardim);
    eylem(yardim, "yenilikler", QObject::tr("What's New"), k.yenilikler);
    yardim->addSeparator();
    eylem(yardim, "destekRaporu", QObject::tr("Create Support Report…"), k.destekRaporu);
    yardim->addSeparator();
    eylem(yardim, "gizlilik", QObject::tr("Privacy Policy"), k.gizlilik);
    eylem(yardim, "impressum", QObject::tr("Imprint"), k.impressum);
    yardim->addSeparator();
    eylem(yardim, "guncellemeDenetle", QObject::tr("Check for Updates…"), k.guncellemeDenetle);
    eylem(yardim, "hakkinda", QObject::tr("About Dravik Ombrel"), k.hakkinda);
    komutlariGuncelle(pencere.get(), MenuDurumu{});

    pencere->resize(1100, 720);
    if (!argumanlar.contains(QStringLiteral("--gizli"))) pencere->show();
    return pencere;
}

void komutlariGuncelle(QMainWindow* ana, const MenuDurumu& d) {
    // An action that is not found is skipped. While calisiyor is set, both backup and eject are
    // off; with diskBagli but no imajVar, eject alone of the two is on.
    if (auto* a = bul<QAction>(ana, "simdiYedekle")) a->setEnabled(d.imajVar && !d.calisiyor);
    if (auto* a = bul<QAction>(ana, "diskiCikar")) a->setEnabled(d.diskBagli && !d.calisiyor);
    if (auto* a = bul<QAction>(ana, "guncellemeDenetle")) a->setEnabled(d.guncellemeEtkin);
}

void izinleriGoster(QMainWindow* ana, const std::optional<IzinDurumu>& izin) {
    auto* yigin = bul<QStackedWidget>(ana, "anaIcerik");
    auto* ekran = bul<IzinEkrani>(ana, "izinEkrani");
    if (!yigin || !ekran) return;
    // No measurement yet, as opposed to permissions that are off: the waiting page, not a screen
    // that would ask for them.
    if (!izin) {
        yigin->setCurrentIndex(0);
        return;
    }
    ekran->guncelle(*izin);
    yigin->setCurrentWidget(izin->hepsi() ? static_cast<QWidget*>(bul<QLabel>(ana, "anaEtiket")) : ekran);
}

int calistir(int argc, char** argv) {
    QStringList argumanlar;
    for (int i = 0; i < argc; ++i)
        argumanlar << QString::fromLocal8Bit(argv[i]);
    // A running instance takes the arguments and comes forward; that needs no display here.
    const std::optional<QString> soket = TekOrnek::soketYolu(Yol::durum());
    if (soket && TekOrnek::devret(*soket, argumanlar)) return 0;
    // Checked before the QApplication exists, because its constructor ends the process when no
    // platform can start.
    if (auto eksik = ekranEksik(QProcessEnvironment::systemEnvironment())) {
        std::fprintf(stderr, "%s\n", eksik->toLocal8Bit().constData());
        return 1;
    }
    oncekiIsleyici = qInstallMessageHandler(baslangicIsleyicisi);
    QApplication uygulama(argc, argv);
    tutulanlariBirak();
    QApplication::setApplicationName(QStringLiteral("Dravik Ombrel"));
    QApplication::setApplicationDisplayName(QStringLiteral("Dravik Ombrel"));
    QApplication::setApplicationVersion(UygulamaBilgisi::surum());
    QGuiApplication::setDesktopFileName(Yol::kimlik());
    // Closing the main window leaves the application running; ending it goes through
    // Kapanis::sonlandir.
    QApplication::setQuitOnLastWindowClosed(false);
    QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
    // hicolor is only the common fallback theme and holds few icons of its own, so it counts as no
    // theme.
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor"))
        QIcon::setThemeName(QStringLiteral("Adwaita"));
    QIcon simge;
    for (int boy : {16, 32, 64, 128, 256})
        simge.addPixmap(QPixmap::fromImage(Ikon::ciz(boy)));
    QApplication::setWindowIcon(simge);
    // Cached now: after an update the prefix holds the new executable under the same path.
    const QString program = QCoreApplication::applicationFilePath();

    Gorunum::baslat(argumanlar);
    TekOrnek::Sunucu tek;
    if (soket) {
        tek = TekOrnek::basla(*soket, argumanlar, [](const QStringList& a) { Gorunum::yenidenAc(a); });
        // Another instance may have started since the first attempt to hand over, so this second
        // chance ends the process too.
        if (tek.devredildi) return 0;
        if (!tek.sunucu)
            Gunluk::yaz(QStringLiteral("WARNING: a second start cannot reach this one: ") + tek.hata);
    }

    std::unique_ptr<Guncelleyici> guncelleyici;
    // Becomes null if the window is deleted, and is null from the start when updates are off; the
    // callbacks test it for both.
    QPointer<GuncellemePenceresi> guncellemePenceresi;
    if (Guncelleyici::etkin()) {
        guncelleyici = std::make_unique<Guncelleyici>(Guncelleyici::varsayilan());
        guncellemePenceresi = new GuncellemePenceresi(*guncelleyici);
    }
    bool yenidenBaslat = false;
    if (guncellemePenceresi)
        QObject::connect(guncellemePenceresi, &GuncellemePenceresi::yenidenBaslat, &uygulama,
                         [&yenidenBaslat] {
                             // Only noted here: the new process is started after the loop has
                             // ended and the socket is released.
                             yenidenBaslat = true;
                             Kapanis::sonlandir();
                         });
    auto guncellemeDenetle = [&guncellemePenceresi] {
        if (guncellemePenceresi) guncellemePenceresi->denetle(true);
    };

    // Declared empty, because the commands capture it by reference and pencereKur needs those
    // commands to build it.
    std::unique_ptr<QMainWindow> ana;
    bool yeniliklerBekliyor = Yenilikler::gosterilmeli();
    auto yenilikleriAc = [&ana] {
        // One page at a time. It deletes itself on closing, so the lookup fails again and a later
        // call opens a new one.
        if (!ana || ana->findChild<YeniliklerSayfasi*>()) return;
        auto* sayfa = new YeniliklerSayfasi(Yenilikler::metin(UygulamaBilgisi::surum()).value_or(QString()),
                                            UygulamaBilgisi::tam(), ana.get());
        sayfa->setAttribute(Qt::WA_DeleteOnClose);
        sayfa->open();
    };
    AnaKomutlar komutlar;
    komutlar.hakkinda = [] { Hakkinda::goster(); };
    komutlar.guncellemeDenetle = guncellemeDenetle;
    komutlar.yardim = [] { UygulamaBilgisi::ac(UygulamaBilgisi::yardim()); };
    komutlar.gizlilik = [] { UygulamaBilgisi::ac(UygulamaBilgisi::gizlilik()); };
    komutlar.impressum = [] { UygulamaBilgisi::ac(UygulamaBilgisi::impressum()); };
    komutlar.yenilikler = [yenilikleriAc] {
        // The page opens over the main window, which may be hidden or minimized, so that comes
        // forward first.
        Gorunum::goster();
        yenilikleriAc();
    };
    komutlar.destekRaporu = [] {
        // The mail program is a child: off the main thread; a report that could not be written beeps.
        auto* izleyici = new QFutureWatcher<bool>(qApp);
        QObject::connect(izleyici, &QFutureWatcherBase::finished, qApp, [izleyici] {
            if (!izleyici->result()) QApplication::beep();
            izleyici->deleteLater();
        });
        // The future is set after the connection, so a report that finishes at once still reaches
        // the handler.
        izleyici->setFuture(QtConcurrent::run([] { return DestekRaporu::olustur().has_value(); }));
    };
    komutlar.cik = [] { Kapanis::sonlandir(); };
    ana = pencereKur(argumanlar, komutlar);
    Gorunum::pencereAc = [&ana] {
        if (!ana) return;
        ana->show();
        ana->raise();
        ana->activateWindow();
    };

    MenuDurumu durum;
    durum.guncellemeEtkin = Guncelleyici::etkin();
    komutlariGuncelle(ana.get(), durum);

    std::unique_ptr<MenuSimgesi> tepsi;
    if (!Gorunum::gorunmezDeneme()) {
        MenuEylemleri e;
        e.anaPencereyiAc = [] { Gorunum::goster(); };
        e.hakkinda = [] { Hakkinda::goster(); };
        e.guncellemeDenetle = guncellemeDenetle;
        e.cik = [] { Kapanis::sonlandir(); };
        e.ayarlar = [] { Gorunum::goster(); };
        tepsi = std::make_unique<MenuSimgesi>(e);
        tepsi->guncelle(durum);
        tepsi->tepsi()->show();
    }
    // Where no tray shows the icon, a hidden start never leaves the user with nothing: the main
    // window, minimized. A tray that goes away later (the desktop restarts) does the same.
    auto tepsisizGoster = [&ana, &tepsi] {
        if (!Gorunum::gizliBasladi() || Gorunum::gorunmezDeneme() || !ana) return;
        if (tepsi && QSystemTrayIcon::isSystemTrayAvailable()) return;
        // Qt counts a minimized window as visible, so the repeated check neither minimizes it
        // again nor logs twice.
        if (ana->isVisible()) return;
        ana->showMinimized();
        Deneme::yaz(QStringLiteral("tepsi yok: ana pencere simge durumunda"));
    };
    QTimer tepsiBekcisi;
    QObject::connect(&tepsiBekcisi, &QTimer::timeout, &uygulama, tepsisizGoster);
    tepsiBekcisi.start(5000);

    // What's New, once per version, over the main window as soon as it shows.
    if (yeniliklerBekliyor) {
        // Even with the window already showing, the page waits for the event loop to run.
        if (ana->isVisible()) {
            QTimer::singleShot(0, &uygulama, yenilikleriAc);
        } else {
            auto* bekci = new QTimer(&uygulama);
            QObject::connect(bekci, &QTimer::timeout, &uygulama, [bekci, &ana, yenilikleriAc] {
                // Keeps waiting through a hidden start and the minimized window of tepsisizGoster;
                // the first time the window is really open the timer removes itself, so the page
                // opens once.
                if (!ana->isVisible() || ana->isMinimized()) return;
                bekci->deleteLater();
                yenilikleriAc();
            });
            bekci->start(500);
        }
    }

    // The permissions, measured off the main thread (the notification service is asked over D-Bus).
    izinleriGoster(ana.get(), std::nullopt);
    // Each call has its own watcher and a fresh IzinDurumu; the result comes back to the main
    // thread, where alone widgets may be touched.
    auto olc = [&ana] {
        auto* izleyici = new QFutureWatcher<IzinDurumu>(qApp);
        QObject::connect(izleyici, &QFutureWatcherBase::finished, qApp, [izleyici, &ana] {
            if (ana) izinleriGoster(ana.get(), izleyici->result());
            izleyici->deleteLater();
        });
        izleyici->setFuture(QtConcurrent::run([] {
            IzinDurumu d;
            d.tamDisk = Izinler::tamDiskErisimi();
            d.arkaPlan = Izinler::arkaPlan();
            Izinler::bildirimDurumu([&d](bool izin) { d.bildirim = izin; });
            return d;
        }));
    };
    QTimer izinZamani;
    QObject::connect(&izinZamani, &QTimer::timeout, &uygulama, olc);
    // Repeated, because the user can change permissions outside this window; the page shown then
    // follows without a restart.
    izinZamani.start(2000);
    olc();

    Temsilci::Adimlar adimlar;
    adimlar.guncelleyiciyiBaslat = [&guncellemePenceresi] {
        if (guncellemePenceresi) guncellemePenceresi->denetle(false);
    };
    adimlar.hakkindaGoster = [] { Hakkinda::goster(); };
    adimlar.kapat = [] { Kapanis::sonlandir(); };
    Temsilci::acilis(adimlar);
    tepsisizGoster();

    const int kod = uygulama.exec();
    Kapanis::bitir(kod);
    // Released before the new process starts, or that one could hand its arguments to this ending
    // instance and quit.
    tek.sunucu.reset();
    // Started without arguments, so a restart after a hidden start shows the window.
    if (yenidenBaslat) QProcess::startDetached(program, {});
    return kod;
}

} // namespace Uygulama
