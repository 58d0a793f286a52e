#include "shell/Uygulama.h"
#include "shell/Iz.h"

#include "app/cli/DestekRaporu.h"
#include "app/update/Guncelleyici.h"
#include "app/lifecycle/Ikon.h"
#include "app/lifecycle/TekOrnek.h"
#include "app/model/AjanDenetimi.h"
#include "app/agent/KurulumAjan.h"
#include "app/model/Model.h"
#include "app/lifecycle/Yenilikler.h"
#include "shell/DogrudanAjan.h"
#include "shell/Gorunum.h"
#include "shell/GuncellemeBaglantisi.h"
#include "shell/Hakkinda.h"
#include "shell/IzinEkrani.h"
#include "shell/Kapanis.h"
#include "shell/TepsiBaglantisi.h"
#include "shell/Temsilci.h"
#include "shell/YeniliklerSayfasi.h"
#include "core/ArkaIs.h"
#include "core/Deneme.h"
#include "core/Gunluk.h"
#include "core/UygulamaBilgisi.h"
#include "core/Yol.h"
#include "ui/main/GeciciKopya.h"
#include "ui/main/BolumBilgisi.h"
#include "ui/main/Sayfalar.h"
#include "ui/server/SunucuGeriYukle.h"
#include "ui/server/SunucuIslemleri.h"
#include "ui/server/SunucuKarti.h"
#include "ui/main/PamDogrulama.h"
#include "ui/server/SunucuAyarlari.h"
#include "ui/settings/AyarlarPenceresi.h"

#include <QAction>
#include <QFileDialog>
#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <cstdio>
#include <vector>
#include <unistd.h>

namespace Uygulama {

namespace {

const char* const kullanim =
    "the command line works without one, for example: dravik-ombrel --yedekle, dravik-ombrel --kopyalar";

// While the platform starts, Qt's messages are held back: when it cannot start, one line of ours
// replaces them all; when it starts, they are passed on as they came, each under its own category
// and type. The logging rules chose them when they were written, so they are not asked again.
QtMessageHandler oncekiIsleyici = nullptr;
struct Tutulan {
    QtMsgType tur;
    QByteArray kategori;
    QString mesaj;
};
std::vector<Tutulan>& tutulanlar() {
    static std::vector<Tutulan> l;
    return l;
}
void baslangicIsleyicisi(QtMsgType tur, const QMessageLogContext& baglam, const QString& mesaj) {
    if (tur != QtFatalMsg) {
        tutulanlar().push_back({tur, QByteArray(baglam.category ? baglam.category : "default"), mesaj});
        return;
    }
    QByteArray ekran = qgetenv("WAYLAND_DISPLAY");
    if (!qgetenv("DISPLAY").isEmpty()) ekran = qgetenv("DISPLAY");
    const QByteArray satir = "dravik-ombrel: cannot open a window: the display " +
                             (ekran.isEmpty() ? "" : ekran + " ") + "cannot be reached; " + kullanim + "\n";
    [[maybe_unused]] const ssize_t n =
        ::write(STDERR_FILENO, satir.constData(), static_cast<size_t>(satir.size()));
    ::_exit(1);
}
void tutulanlariBirak() {
    qInstallMessageHandler(oncekiIsleyici);
    for (const Tutulan& t : tutulanlar()) {
        const QMessageLogger yazan(nullptr, 0, nullptr, t.kategori.constData());
        const QByteArray m = t.mesaj.toLocal8Bit();
        switch (t.tur) {
        case QtDebugMsg:
            yazan.debug("%s", m.constData());
            break;
        case QtInfoMsg:
            yazan.info("%s", m.constData());
            break;
        case QtCriticalMsg:
            yazan.critical("%s", m.constData());
            break;
        default:
            yazan.warning("%s", m.constData());
            break;
        }
    }
    tutulanlar().clear();
}

QAction* eylem(QMenu* menu, const QString& ad, const QString& metin, const std::function<void()>& is) {
    QAction* a = menu->addAction(metin);
    a->setObjectName(ad);
    QObject::connect(a, &QAction::triggered, menu, [is, ad] {
        qCDebug(izAppGui) << "menu command:" << ad;
        if (is) is();
    });
    return a;
}

// A menu command by name. Only the menu bar is searched: the pages' toolbars have actions of the
// same names.
QAction* komut(QMainWindow* ana, const char* ad) {
    return ana->menuBar()->findChild<QAction*>(QLatin1String(ad));
}

// Qt's application-wide settings: the names, the desktop file, the icon theme and the window icon;
// the last window closed leaves the application running in its tray.
void uygulamayiTanit() {
    QApplication::setApplicationName(QStringLiteral("Dravik Ombrel"));
    QApplication::setApplicationDisplayName(QStringLiteral("Dravik Ombrel"));
    QApplication::setApplicationVersion(UygulamaBilgisi::surum());
    QGuiApplication::setDesktopFileName(Yol::kimlik());
    QApplication::setQuitOnLastWindowClosed(false);
    Gorunum::kutulariGenislet();
    QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor"))
        QIcon::setThemeName(QStringLiteral("Adwaita"));
    QIcon simge;
    for (int boy : {16, 32, 64, 128, 256})
        simge.addPixmap(QPixmap::fromImage(Ikon::ciz(boy)));
    QApplication::setWindowIcon(simge);
}

// The commands of the main window's menus, on the one model.
AnaKomutlar anaKomutlari(Model& model, const std::function<void()>& ayarlariAc,
                         GuncellemeBaglantisi& guncelleme) {
    AnaKomutlar komutlar;
    komutlar.ayarlar = ayarlariAc;
    komutlar.hakkinda = [] { Hakkinda::goster(); };
    komutlar.guncellemeDenetle = [&guncelleme] { guncelleme.denetle(true); };
    komutlar.yardim = [] { UygulamaBilgisi::ac(UygulamaBilgisi::yardim()); };
    komutlar.gizlilik = [] { UygulamaBilgisi::ac(UygulamaBilgisi::gizlilik()); };
    komutlar.impressum = [] { UygulamaBilgisi::ac(UygulamaBilgisi::impressum()); };
    komutlar.yenilikler = [&model] {
        Gorunum::goster();
        model.yeniliklerAcikAta(true);
    };
    komutlar.destekRaporu = [] {
        // The mail program is a child: off the main thread; a report that could not be written beeps.
        ArkaIs::calistir(
            qApp, [] { return DestekRaporu::olustur().has_value(); },
            [](bool yazildi) {
                if (!yazildi) QApplication::beep();
            });
    };
    komutlar.simdiYedekle = [&model] { model.simdiYedekle(); };
    komutlar.diskiCikar = [&model] { model.diskiCikar(false); };
    komutlar.cik = [] { Kapanis::sonlandir(); };
    return komutlar;
}

// The buttons of the permissions screen.
IzinEkrani::Eylemler izinKomutlari(Model& model) {
    IzinEkrani::Eylemler eylemler;
    eylemler.tamDisk = [] { Izinler::tamDiskAyari(); };
    eylemler.bildirim = [] {
        IzinEkrani::bildirimEylemi(
            [](const std::function<void(bool)>& cevap) { Izinler::bildirimIste(cevap); },
            [] { Izinler::bildirimAyari(); });
    };
    eylemler.arkaPlan = [&model] {
        // The service manager is asked on a worker; its message and the settings come back here,
        // the message only while the model lives.
        ArkaIs::calistir(
            qApp,
            [] {
                IzinEkrani::Ajan a;
                a.kurulu = [] { return Kurulum::ajanKurulu(); };
                a.kur = [] { return Kurulum::ajaniKur(); };
                std::optional<QString> mesaj;
                a.mesaj = [&mesaj](const QString& metin) { mesaj = metin; };
                a.ayarlariAc = [] {}; // at the end of every way, so here once the answer is back
                IzinEkrani::arkaPlanEylemi(a);
                return mesaj;
            },
            [m = QPointer<Model>(&model)](const std::optional<QString>& mesaj) {
                if (mesaj && m) m->mesajAta(*mesaj);
                Izinler::arkaPlanAyari();
            });
    };
    return eylemler;
}

// The commands of the tray's panel and menu.
MenuEylemleri menuEylemleri(Model& model, const std::function<void()>& ayarlariAc,
                            GuncellemeBaglantisi& guncelleme) {
    MenuEylemleri e;
    e.anaPencereyiAc = [] { Gorunum::goster(); };
    e.hakkinda = [] { Hakkinda::goster(); };
    e.guncellemeDenetle = [&guncelleme] { guncelleme.denetle(true); };
    e.cik = [] { Kapanis::sonlandir(); };
    e.ayarlar = ayarlariAc;
    e.simdiYedekle = [&model] { model.simdiYedekle(); };
    e.diskiCikar = [&model] { model.diskiCikar(false); };
    return e;
}

// Every publication of the model redraws the menus, the tray and the title, while `baglam` lives;
// drawn once now.
void durumuBagla(Model& model, QMainWindow& ana, TepsiBaglantisi& tepsi, QObject* baglam) {
    auto durumuYay = [&model, &ana, &tepsi] {
        const MenuDurumu d = menuDurumu(model);
        komutlariGuncelle(&ana, d);
        ana.setWindowTitle(pencereBasligi(model.rozet()));
        tepsi.guncelle(d);
    };
    for (auto sinyal :
         {&Model::aDegisti, &Model::gecmisDegisti, &Model::sunucuDurumDegisti, &Model::sunucuIlerlemeDegisti,
          &Model::mesgulDegisti, &Model::ayarlarDegisti, &Model::rozetDegisti})
        QObject::connect(&model, sinyal, baglam, durumuYay);
    durumuYay();
}

// The launch sequence's steps.
Temsilci::Adimlar acilisAdimlari(GuncellemeBaglantisi& guncelleme) {
    Temsilci::Adimlar adimlar;
    adimlar.ajanaDokunulur = [] { return Kurulum::ajanaDokunulur(); };
    adimlar.ajaniKur = [] {
        // It waits on the service manager: on a worker; its error is dropped as at every launch.
        ArkaIs::cevapsizCalistir([] { return Kurulum::ajaniKur(); });
        return std::optional<QString>();
    };
    adimlar.hazir = [] { Kurulum::hazir = true; };
    adimlar.guncelleyiciyiBaslat = [&guncelleme] { guncelleme.denetle(false); };
    adimlar.hakkindaGoster = [] { Hakkinda::goster(); };
    adimlar.kapat = [] { Kapanis::sonlandir(); };
    return adimlar;
}

} // namespace

QString pencereBasligi(const QString& rozet) {
    // Qt appends " — " and the display name to a title on X11 and Wayland unless it ends with it.
    const QString ad = QStringLiteral("Dravik Ombrel");
    return rozet.isEmpty() ? ad : rozet + QStringLiteral(" \u2014 ") + ad;
}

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

AnaPencere::Parcalar anaParcalari(const AnaKomutlar& k, const IzinEkrani::Eylemler& izinEylemleri,
                                  AnaPencere::Parcalar parcalar) {
    if (!parcalar.izinEkrani)
        parcalar.izinEkrani = [izinEylemleri](Model& model, QWidget* ust) {
            auto* ekran = new IzinEkrani(izinEylemleri, ust);
            auto yenile = [ekran, &model] { ekran->guncelle(model.izin()); };
            QObject::connect(&model, &Model::izinDegisti, ekran, yenile);
            yenile();
            return static_cast<QWidget*>(ekran);
        };
    if (!parcalar.yeniliklerSayfasi)
        parcalar.yeniliklerSayfasi = [](Model&, QWidget* ust) {
            Deneme::yaz(QStringLiteral("sayfa: yenilikler"));
            return static_cast<QDialog*>(
                new YeniliklerSayfasi(Yenilikler::metin(UygulamaBilgisi::surum()).value_or(QString()),
                                      UygulamaBilgisi::tam(), ust));
        };
    if (!parcalar.genel.ayarlariAc) parcalar.genel.ayarlariAc = k.ayarlar;
    // The server's pieces, then the restore group's (which keeps the page it does not serve).
    if (!parcalar.genel.sunucuKarti)
        parcalar.genel.sunucuKarti = [](Model& model, QWidget* ust) {
            return static_cast<QWidget*>(new SunucuKarti(model, {}, ust));
        };
    if (!parcalar.sayfa)
        parcalar.sayfa = [](Model& model, Bolum b, QWidget* ust) -> QWidget* {
            if (b == Bolum::sunucu) return new SunucuGeriYukle(model, {}, ust);
            return new QLabel(BolumBilgisi::baslik(b), ust);
        };
    if (!parcalar.soruSayfasi) Sayfalar::ekle(parcalar);
    return parcalar;
}

std::unique_ptr<QMainWindow> pencereKur(Model& m, const QStringList& argumanlar, const AnaKomutlar& k,
                                        const IzinEkrani::Eylemler& izinEylemleri,
                                        AnaPencere::Parcalar parcalar) {
    auto pencere = std::make_unique<QMainWindow>();
    pencere->setObjectName(QStringLiteral("ana"));
    pencere->setWindowTitle(QStringLiteral("Dravik Ombrel"));
    pencere->setCentralWidget(
        new AnaPencere(m, anaParcalari(k, izinEylemleri, std::move(parcalar)), pencere.get()));

    QMenu* dosya = pencere->menuBar()->addMenu(QObject::tr("&File"));
    QAction* yedekle = eylem(dosya, "simdiYedekle", QObject::tr("Back Up Now"), k.simdiYedekle);
    yedekle->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_B));
    QAction* cikar = eylem(dosya, "diskiCikar", QObject::tr("Eject Backup Disk"), k.diskiCikar);
    cikar->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    dosya->addSeparator();
    QAction* ayarlar = eylem(dosya, "ayarlar", QObject::tr("Settings…"), k.ayarlar);
    ayarlar->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    ayarlar->setMenuRole(QAction::PreferencesRole);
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

AyarlarOrtami ayarlarOrtami(Model& m) {
    AyarlarOrtami o;
    o.sunucuSekmesi = [&m] { return new SunucuAyarlari(m); };
    o.cik = [] { Kapanis::sonlandir(); };
    return o;
}

MenuDurumu menuDurumu(const Model& m) {
    const Anlik& a = m.a();
    MenuDurumu d;
    d.diskBagli = a.diskBagli;
    d.imajVar = a.imajVar;
    d.calisiyor = a.calisiyor;
    d.esitleme = a.asama == Yedekleme::Asama::esitleme;
    d.duraklatildi = a.duraklatildi;
    d.sonHata = a.asama == Yedekleme::Asama::bosta && a.sonuc == Yedekleme::KosuSonucu::hata;
    d.bekleyen = a.bekleyen();
    d.mesgul = m.mesgul();
    d.toplamBayt = a.toplamBayt;
    d.bitenBayt = a.bitenBayt;
    d.hiz = a.hiz;
    d.oran = m.oran();
    if (!m.gecmis().empty()) d.sonYedek = m.gecmis().back().tarih();
    d.sunucuTanimli = m.ayarlar().sunucu.tanimli();
    d.sunucuCalisiyor = m.sunucuIlerleme().has_value();
    if (m.sunucuDurum().sonBasari)
        d.sunucuSonBasari =
            QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(*m.sunucuDurum().sonBasari * 1000));
    d.sunucuSorun = m.sunucuDurum().tur == SonucTuru::sorun;
    d.guncellemeEtkin = Guncelleyici::etkin();
    return d;
}

void komutlariGuncelle(QMainWindow* ana, const MenuDurumu& d) {
    if (auto* a = komut(ana, "simdiYedekle")) a->setEnabled(d.imajVar && !d.calisiyor);
    if (auto* a = komut(ana, "diskiCikar")) a->setEnabled(d.diskBagli && !d.calisiyor);
    if (auto* a = komut(ana, "guncellemeDenetle")) a->setEnabled(d.guncellemeEtkin);
}

std::optional<QString> klasorSec(QWidget* ust) {
    return SunucuIslemleri::tamamla({}).klasorSec(ust);
}

int calistir(int argc, char** argv) {
    QStringList argumanlar;
    for (int i = 0; i < argc; ++i)
        argumanlar << QString::fromLocal8Bit(argv[i]);
    // A running instance takes the arguments and comes forward; that needs no display here.
    const std::optional<QString> soket = TekOrnek::soketYolu(Yol::durum());
    if (soket && TekOrnek::devret(*soket, argumanlar)) return 0;
    if (auto eksik = ekranEksik(QProcessEnvironment::systemEnvironment())) {
        std::fprintf(stderr, "%s\n", eksik->toLocal8Bit().constData());
        return 1;
    }
    oncekiIsleyici = qInstallMessageHandler(baslangicIsleyicisi);
    QApplication uygulama(argc, argv);
    tutulanlariBirak();
    uygulamayiTanit();
    // Cached now: after an update the prefix holds the new executable under the same path.
    const QString program = QCoreApplication::applicationFilePath();

    Gorunum::baslat(argumanlar);
    TekOrnek::Baslangic tek;
    if (soket) {
        tek = TekOrnek::basla(*soket, argumanlar, [](const QStringList& a) { Gorunum::yenidenAc(a); });
        if (tek.devredildi) return 0;
        if (!tek.sunucu)
            Gunluk::yaz(QStringLiteral("WARNING: a second start cannot reach this one: ") + tek.hata);
    }

    GuncellemeBaglantisi guncelleme;

    // The one model of every window; in test mode it grants the permissions unless told otherwise.
    // The backups open after the user's own password; "Save Here" asks for a folder.
    PamDogrulama parola;
    ModelOrtami ortam;
    ortam.dogrulama = &parola;
    ortam.klasorSec = [] { return klasorSec(QApplication::activeWindow()); };
    // Temporary copies opened from the backups live only as long as the application.
    GeciciKopya::temizle();
    Model model(ortam);

    std::unique_ptr<QMainWindow> ana;
    // One settings window, made on first use and kept while the application runs.
    std::unique_ptr<AyarlarPenceresi> ayarlar;
    const auto ayarlariAc = [&model, &ayarlar, &ana] {
        if (!ayarlar) ayarlar = std::make_unique<AyarlarPenceresi>(model, ayarlarOrtami(model));
        // Each opening comes over the main window, wholly on its screen.
        if (!ayarlar->isVisible()) Gorunum::uzerindeAc(ayarlar.get(), ana.get());
        ayarlar->show();
        ayarlar->raise();
        ayarlar->activateWindow();
    };
    ana = pencereKur(model, argumanlar, anaKomutlari(model, ayarlariAc, guncelleme), izinKomutlari(model));
    Gorunum::pencereAc = [&ana] {
        if (!ana) return;
        ana->show();
        ana->raise();
        ana->activateWindow();
    };
    TepsiBaglantisi tepsi(menuEylemleri(model, ayarlariAc, guncelleme), ana.get());
    durumuBagla(model, *ana, tepsi, &uygulama);

    // Without a user service manager (the direct mode) this application starts the agent: when the
    // backup disk is mounted and on the schedule's period. Asking systemctl waits: on a worker.
    std::unique_ptr<DogrudanAjan> dogrudan;
    if (!Deneme::etkin() || Deneme::e().contains(QStringLiteral("OMBREL_AJAN_DENE")))
        dogrudan = std::make_unique<DogrudanAjan>();

    Temsilci::acilis(acilisAdimlari(guncelleme));
    tepsi.tepsisizGoster();

    const int kod = uygulama.exec();
    GeciciKopya::temizle();
    if (dogrudan) dogrudan->durdur();
    Kapanis::bitir(kod);
    tek.sunucu.reset();
    if (guncelleme.yenidenBaslatilacak()) QProcess::startDetached(program, {});
    return kod;
}

} // namespace Uygulama
