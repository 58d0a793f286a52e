/*
 * Tests the application's shell in two ways. The fixture tests build the main window in this
 * process with Uygulama::pencereKur on a model from kur(), then change the model or trigger
 * commands and look up widgets by object name. The others start the built program, either to its
 * end with ombrel() or in the background with CalisanUygulama, and judge it by exit code, error
 * output, files and the layout log. Background runs are steered by environment variables and get a
 * state folder from a GeciciOrtam, which must outlive them. Tests wait for a log line or a socket
 * file before they signal the process or start a second one.
 */
#include "shell/Uygulama.h"

#include "shell/IzinEkrani.h"
#include "tests/ui/main/PencereDuzenegi.h"
#include "ui/main/AnaPencere.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QTimer>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The top-level window of that object name, or null.
QWidget* pencereBul(const QString& ad) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == ad) return w;
    return nullptr;
}

} // namespace

// The main window on a model whose outside answers the test holds.
class UygulamaPenceresi : public PencereDuzenegi {};

// Each pass builds a window and drops it at the end of the loop body, so the lookup by name can't
// find the window of the pass before. The content must be the same whether or not the window is
// shown.
TEST_F(UygulamaPenceresi, MainWindowIsShownUnlessStartedHidden) {
    const auto m = kur();
    struct Durum {
        QStringList argumanlar;
        bool gorunur;
    } const durumlar[] = {
        {{QStringLiteral("dravik-ombrel")}, true},
        {{QStringLiteral("dravik-ombrel"), QStringLiteral("--gizli")}, false},
    };
    for (const Durum& d : durumlar) {
        const auto kurulan = Uygulama::pencereKur(*m, d.argumanlar);
        QWidget* pencere = pencereBul(QStringLiteral("ana"));
        ASSERT_EQ(pencere, kurulan.get()) << d.argumanlar.join(' ').toStdString();
        EXPECT_EQ(pencere->isVisible(), d.gorunur) << d.argumanlar.join(' ').toStdString();
        if (d.gorunur) {
            // Only asked of the visible window: a hidden one is never exposed, and the wait would
            // run into its timeout.
            EXPECT_TRUE(QTest::qWaitForWindowExposed(pencere));
        }
        EXPECT_EQ(pencere->windowTitle(), QStringLiteral("Dravik Ombrel"));
        auto* ana = pencere->findChild<AnaPencere*>(QStringLiteral("anaPencere"));
        ASSERT_NE(ana, nullptr) << "the main window's content";
        EXPECT_EQ(kurulan->centralWidget(), ana);
        EXPECT_EQ(ana->gosterilen(), AnaPencere::Kok::icerik);
        ASSERT_NE(ana->kenarCubugu(), nullptr);
        EXPECT_GE(ana->kenarCubugu()->count(), 4) << "the sidebar's sections";
        EXPECT_EQ(ana->sayfa()->property("bolum").toString(), QStringLiteral("genel"));
    }
    // The returned pointer owns the window, so nothing named "ana" may remain once the last pass
    // has ended.
    EXPECT_EQ(pencereBul(QStringLiteral("ana")), nullptr);
}

TEST_F(UygulamaPenceresi, EverySectionShowsItsRealPage) {
    const auto m = kur();
    const auto ana = Uygulama::pencereKur(*m, {QStringLiteral("--gizli")});
    auto* p = ana->findChild<AnaPencere*>(QStringLiteral("anaPencere"));
    ASSERT_NE(p, nullptr);
    // The names are compared with the meta object's class name, so each page class needs its own
    // Q_OBJECT; without it the name of its base class would be reported.
    const std::pair<Bolum, const char*> bolumler[] = {
        {Bolum::genel, "GenelBakis"},       {Bolum::geriYukle, "GeriYukleGorunumu"},
        {Bolum::sunucu, "SunucuGeriYukle"}, {Bolum::kopyalar, "KopyalarGorunumu"},
        {Bolum::gunluk, "GunlukGorunumu"},
    };
    for (const auto& [b, sinif] : bolumler) {
        // The section is changed on the model, not by clicking the sidebar. The page is read
        // straight afterwards without running events, so the window has to follow the model
        // synchronously.
        m->bolumAta(b);
        ASSERT_NE(p->sayfa(), nullptr) << sinif;
        EXPECT_STREQ(p->sayfa()->metaObject()->className(), sinif);
    }
}

TEST_F(UygulamaPenceresi, SettingsOpenFromTheMenuAndTheOverview) {
    // The settings are written before the model is built, so that the overview starts in the state
    // that offers its settings button.
    ayarlariYaz(false);
    const auto m = kur();
    int acilan = 0;
    Uygulama::AnaKomutlar k;
    // Stands in for opening the settings window. The menu action and the overview's button must
    // both end here, which takes the counter to 1 and then to 2.
    k.ayarlar = [&acilan] { ++acilan; };
    const auto ana = Uygulama::pencereKur(*m, {QStringLiteral("--gizli")}, k);
    auto* ayarlar = ana->menuBar()->findChild<QAction*>(QStringLiteral("ayarlar"));
    ASSERT_NE(ayarlar, nullptr);
    EXPECT_EQ(ayarlar->text(), QStringLiteral("Settings…"));
    EXPECT_EQ(ayarlar->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
    ayarlar->trigger();
    EXPECT_EQ(acilan, 1);
    // The overview's "Open Settings…" (while nothing is set up) is the same command.
    auto* ac = ana->findChild<QPushButton*>(QStringLiteral("ayarlariAc"));
    ASSERT_NE(ac, nullptr);
    // click() needs the button to be enabled but not visible, so it works although the window was
    // started hidden.
    ac->click();
    EXPECT_EQ(acilan, 2);
}

#include "tests/support/GeciciOrtam.h"
#include "tests/support/Program.h"

#include <QAction>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStackedWidget>
#include <csignal>

namespace {

// The built application run in the background on the offscreen platform, in test mode on a private
// state folder, with a layout log to follow it by.
class CalisanUygulama {
public:
    // Starts from the test's own environment, replaces the home, data, configuration and state
    // locations with private ones, and applies `ek` last, so a test can override any of these
    // values. Error output is forwarded to the test's own, so it shows up in the test run and
    // can't be read back through surec().
    CalisanUygulama(const GeciciOrtam& o, const QHash<QString, QString>& ek,
                    const QStringList& argumanlar = {})
        : o_(o) {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        e.insert(QStringLiteral("OMBREL_DURUM"), o.durum());
        e.insert(QStringLiteral("OMBREL_DUZEN_GUNLUGU"), gunluk());
        e.insert(QStringLiteral("HOME"), o.ev());
        e.insert(QStringLiteral("XDG_DATA_HOME"), o.yol(QStringLiteral("veri")));
        e.insert(QStringLiteral("XDG_CONFIG_HOME"), o.yol(QStringLiteral("ayar")));
        for (auto it = ek.begin(); it != ek.end(); ++it)
            e.insert(it.key(), it.value());
        p_.setProcessEnvironment(e);
        p_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p_.start(ombrelYolu(), argumanlar);
        p_.waitForStarted();
    }
    // Ends a program that a failed assertion left running. Because the GeciciOrtam is declared
    // first, and so destroyed later, the process is gone before its folders are given up.
    ~CalisanUygulama() {
        if (p_.state() != QProcess::NotRunning) {
            p_.kill();
            p_.waitForFinished();
        }
    }
    QString gunluk() const { return o_.yol(QStringLiteral("duzen.log")); }
    QStringList satirlar() const { return duzenSatirlari(gunluk()); }
    // Reads the whole log again on each poll and matches complete lines, not parts of them. A line
    // written before the call counts too, so this shows that something happened, not that it
    // happened just now.
    bool bekle(const QString& satir, int ms = 20000) const {
        return QTest::qWaitFor([&] { return satirlar().contains(satir); }, ms);
    }
    // Waits for the end; the exit status, or -1 when it did not end within `ms`.
    int bitis(int ms = 20000) {
        if (!p_.waitForFinished(ms)) return -1;
        // On Unix, QProcess gives the signal number as the exit code of a killed process. Adding
        // 128, as shells do, keeps it apart from a normal exit: death by SIGTERM gives 128 + 15 =
        // 143, so a test that expects 0 also proves that the signal was handled.
        return p_.exitStatus() == QProcess::NormalExit ? p_.exitCode() : 128 + p_.exitCode();
    }
    QProcess& surec() { return p_; }

private:
    // A reference, not a copy: the environment must be declared before this object.
    const GeciciOrtam& o_;
    QProcess p_;
};

// Blank lines are dropped because the output ends in a newline: "a\n" splits into "a" and an empty
// piece, which would make one message count as two lines.
QStringList satirlar(const QByteArray& cikti) {
    QStringList l;
    for (const QByteArray& s : cikti.split('\n'))
        if (!s.trimmed().isEmpty()) l << QString::fromUtf8(s);
    return l;
}

} // namespace

// The settings window's uninstall ends with the application's own quit, which stops the children
// and detaches the read-only image, never with a bare quit of the event loop.
TEST_F(UygulamaPenceresi, TheEndOfAnUninstallQuitsThroughTheQuitPath) {
    const QString duzen = ortam.yol(QStringLiteral("duzen.log"));
    // Set before the quit is triggered, so that its line goes to the file read below.
    ortam.ayarla("OMBREL_DUZEN_GUNLUGU", duzen);
    const auto m = kur();
    const AyarlarOrtami o = Uygulama::ayarlarOrtami(*m);
    ASSERT_TRUE(o.cik);
    // Only the quit path writes the "hazirla" line, so finding it in the log shows that the
    // command went through Kapanis and did not just end the event loop.
    o.cik();
    QFile f(duzen);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("hazirla: modal=false sayfa=0"));
}

TEST_F(UygulamaPenceresi, MenuCommandsFollowTheModelsState) {
    const auto m0 = kur();
    const auto ana = Uygulama::pencereKur(*m0, {QStringLiteral("--gizli")});
    // The first four columns are the input, the last two the expected result. A backup needs an
    // image and an eject needs a connected disk, and a running job turns both off: the last row
    // has image and disk but is busy, so both are false. The update command follows its own flag
    // alone.
    struct Durum {
        bool imajVar, diskBagli, calisiyor, guncelleme;
        bool yedekle, cikar;
    } const durumlar[] = {
        {false, false, false, false, false, false}, {true, false, false, false, true, false},
        {false, true, false, true, false, true},    {true, true, false, true, true, true},
        {true, true, true, false, false, false},
    };
    for (const Durum& d : durumlar) {
        MenuDurumu m;
        m.imajVar = d.imajVar;
        m.diskBagli = d.diskBagli;
        m.calisiyor = d.calisiyor;
        m.guncellemeEtkin = d.guncelleme;
        // The same window takes all the rows, so an update must also switch off what an earlier
        // row switched on, as the step from the fourth row to the fifth checks.
        Uygulama::komutlariGuncelle(ana.get(), m);
        const auto* yedekle = ana->menuBar()->findChild<QAction*>(QStringLiteral("simdiYedekle"));
        const auto* cikar = ana->menuBar()->findChild<QAction*>(QStringLiteral("diskiCikar"));
        const auto* guncelleme = ana->menuBar()->findChild<QAction*>(QStringLiteral("guncellemeDenetle"));
        EXPECT_EQ(yedekle->isEnabled(), d.yedekle);
        EXPECT_EQ(cikar->isEnabled(), d.cikar);
        EXPECT_EQ(guncelleme->isEnabled(), d.guncelleme);
        EXPECT_TRUE(guncelleme->isVisible()) << "present even when disabled";
        EXPECT_EQ(yedekle->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_B));
        EXPECT_EQ(cikar->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_E));
    }
}

TEST_F(UygulamaPenceresi, TheContentWaitsForThePermissionsAndSwitchesByItself) {
    // Set before the model is built. kur(false) leaves the permissions unmeasured, which is why
    // the window first shows the waiting view and reaches a decision only at the first tik().
    tamDisk = false;
    const auto m = kur(false);
    // Started without --gizli because isVisible() is true only when all the parents are shown as
    // well; in a hidden window the checks below would fail whatever view was chosen.
    const auto ana = Uygulama::pencereKur(*m, {QStringLiteral("dravik-ombrel")});
    auto* p = ana->findChild<AnaPencere*>(QStringLiteral("anaPencere"));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->gosterilen(), AnaPencere::Kok::bekleme);
    EXPECT_TRUE(ana->findChild<QWidget*>(QStringLiteral("izinBekleniyor"))->isVisible());
    // Measured with full disk access off: the application's own permissions screen, showing it off.
    tik(*m);
    EXPECT_EQ(p->gosterilen(), AnaPencere::Kok::izinler);
    auto* ekran = ana->findChild<IzinEkrani*>(QStringLiteral("izinEkrani"));
    ASSERT_NE(ekran, nullptr);
    EXPECT_TRUE(ekran->isVisible());
    // Nothing but the measured permission changes here; the next tik() alone has to bring up the
    // content, without a restart or a click.
    tamDisk = true;
    tik(*m);
    EXPECT_EQ(p->gosterilen(), AnaPencere::Kok::icerik);
    EXPECT_TRUE(p->kenarCubugu()->isVisible());
}

// "Save As" asks for a folder starting at home, not in the working folder, with its own prompt.
TEST(UygulamaTest, TheFolderPickerOpensAtHomeWithThePrompt) {
    GeciciOrtam o;
    QDir().mkpath(o.ev() + QStringLiteral("/Belgeler"));
    const QString onceki = QDir::currentPath();
    // Moves the working folder away from the home folder, so a picker that opened in the working
    // folder would report a different path.
    QDir::setCurrent(o.kok());
    QString baslik, dugme, klasor;
    bool klasorler = false;
    // Tied to this test: a dialog that never opened leaves no timer to a later one.
    QObject baglam;
    // klasorSec blocks in the dialog's own event loop, so the inspection is queued beforehand and
    // runs inside that loop. The values are copied out and compared after the dialog has closed.
    QTimer::singleShot(0, &baglam, [&] {
        auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        baslik = d->windowTitle();
        dugme = d->labelText(QFileDialog::Accept);
        klasor = d->directory().absolutePath();
        klasorler = d->fileMode() == QFileDialog::Directory && d->testOption(QFileDialog::ShowDirsOnly);
        d->selectFile(o.ev() + QStringLiteral("/Belgeler"));
        // accept() is protected in QFileDialog, so it is invoked by name through the meta object.
        QMetaObject::invokeMethod(d, "accept");
    });
    const std::optional<QString> secilen = Uygulama::klasorSec(nullptr);
    EXPECT_EQ(baslik, QStringLiteral("Save Here"));
    EXPECT_EQ(dugme, QStringLiteral("Save Here"));
    EXPECT_EQ(klasor, QDir(o.ev()).absolutePath());
    EXPECT_TRUE(klasorler);
    EXPECT_EQ(secilen, o.ev() + QStringLiteral("/Belgeler"));

    // The second round cancels the dialog: no choice must come back as nullopt, not as an empty
    // path.
    QTimer::singleShot(0, [] {
        if (auto* d = QApplication::activeModalWidget()) static_cast<QDialog*>(d)->reject();
    });
    EXPECT_EQ(Uygulama::klasorSec(nullptr), std::nullopt);
    // The working folder belongs to the whole process, so later tests would inherit the change.
    QDir::setCurrent(onceki);
}

TEST(UygulamaTest, WithoutADisplayOneLineSaysWhatIsMissing) {
    // An entry with nullopt takes the variable out of the program's environment, which differs
    // from setting it to an empty text. This matters because the test may itself run under a
    // display.
    struct Durum {
        const char* ad;
        QHash<QString, std::optional<QString>> ortam;
        const char* parca;
    } const durumlar[] = {
        {"no display at all",
         {{QStringLiteral("DISPLAY"), std::nullopt},
          {QStringLiteral("WAYLAND_DISPLAY"), std::nullopt},
          {QStringLiteral("QT_QPA_PLATFORM"), std::nullopt}},
         "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)"},
        {"a display nobody serves",
         {{QStringLiteral("DISPLAY"), QStringLiteral(":197")},
          {QStringLiteral("WAYLAND_DISPLAY"), std::nullopt},
          {QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb")}},
         "the display :197 cannot be reached"},
    };
    for (const Durum& d : durumlar) {
        GeciciOrtam o;
        // The table is constant and each row needs its own state folder, so the row's variables
        // are copied before that folder is added.
        auto ortam = d.ortam;
        ortam.insert(QStringLiteral("OMBREL_DURUM"), o.durum());
        const ProgramSonucu s = ombrel({}, ortam);
        // Qt aborts the process when it can't start a platform, and that would not give exit code
        // 1. The program therefore has to notice the problem before Qt does.
        EXPECT_EQ(s.kod, 1) << d.ad << ": not an abort";
        const QStringList l = satirlar(s.hata);
        // Exactly one line also rules out extra messages from Qt next to the program's own.
        ASSERT_EQ(l.size(), 1) << d.ad << ": " << s.hata.toStdString();
        EXPECT_TRUE(l[0].contains(QLatin1String(d.parca))) << l[0].toStdString();
        EXPECT_TRUE(l[0].contains(QLatin1String("dravik-ombrel --yedekle"))) << "names the command line";
    }
}

// Qt's messages from the platform's start are held back, then passed on under their own category
// and type: a rule for the uncategorized messages does not drop them a second time, and the message
// pattern names the category that wrote them.
TEST(UygulamaTest, MessagesHeldWhileThePlatformStartsKeepTheirCategory) {
    GeciciOrtam o;
    // QT_DEBUG_PLUGINS makes Qt write plugin messages while the platform starts, and the rule
    // silences the "default" category. A held message passed on without its category would become
    // a "default" one and vanish. The quit time of 0 makes the program end by itself, so its
    // output can be collected.
    const ProgramSonucu s = ombrel(
        {}, {{QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen")},
             {QStringLiteral("OMBREL_DURUM"), o.durum()},
             {QStringLiteral("OMBREL_GIZLI"), QStringLiteral("1")},
             {QStringLiteral("OMBREL_KAPAT_SN"), QStringLiteral("0")},
             {QStringLiteral("QT_DEBUG_PLUGINS"), QStringLiteral("1")},
             {QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("default.debug=false")},
             {QStringLiteral("QT_MESSAGE_PATTERN"), QStringLiteral("%{type} %{category}: %{message}")}});
    EXPECT_EQ(s.kod, 0) << s.hata.toStdString();
    // The platform plugins are looked for only while the platform starts.
    const QRegularExpression arama(QStringLiteral(
        "^debug qt\\.core\\.plugin\\.factoryloader: checking directory path \"[^\"]*/platforms\""));
    bool bulundu = false;
    for (const QString& l : satirlar(s.hata))
        bulundu = bulundu || arama.match(l).hasMatch();
    // Plugin debugging is very talkative, so a failure prints only the first 2000 bytes.
    EXPECT_TRUE(bulundu) << s.hata.left(2000).toStdString();
}

TEST(UygulamaTest, ASecondStartHandsOverAndTheFirstComesForward) {
    GeciciOrtam o;
    // The second start may begin only after the socket file exists; earlier it could find nobody
    // to hand over to and become a first instance itself.
    CalisanUygulama ilk(o, {{QStringLiteral("OMBREL_GIZLI"), QStringLiteral("1")}});
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return QFile::exists(o.durum() + QStringLiteral("/ornek.sock")); }, 20000));
    const ProgramSonucu ikinci = ombrel({}, {{QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen")},
                                             {QStringLiteral("OMBREL_DURUM"), o.durum()}});
    // ombrel() returns once the second program has ended, so code 0 means it left after handing
    // over instead of staying open with a window of its own.
    EXPECT_EQ(ikinci.kod, 0) << ikinci.hata.toStdString();
    // Without a tray (offscreen) the hidden start shows the main window minimized, so it is visible.
    EXPECT_TRUE(ilk.satirlar().contains(QStringLiteral("tepsi yok: ana pencere simge durumunda")));
    EXPECT_TRUE(ilk.bekle(QStringLiteral("reopen: gorunur=true"))) << ilk.satirlar().join('|').toStdString();
    // The hand-over must not end the first instance. It is stopped by the signal that follows, and
    // its exit code of 0 shows an orderly quit.
    EXPECT_EQ(ilk.surec().state(), QProcess::Running);
    ::kill(static_cast<pid_t>(ilk.surec().processId()), SIGTERM);
    EXPECT_EQ(ilk.bitis(), 0);
    EXPECT_TRUE(ilk.satirlar().contains(QStringLiteral("cikis istegi: modal=false sayfa=0")));
}

TEST(UygulamaTest, ASignalQuitsWithoutLeavingTheChildBehind) {
    GeciciOrtam o;
    CalisanUygulama u(o, {{QStringLiteral("OMBREL_GIZLI"), QStringLiteral("1")},
                          {QStringLiteral("OMBREL_UZUN_KOMUT"), QStringLiteral("60")}});
    ASSERT_TRUE(u.bekle(QStringLiteral("uzun komut")));
    const pid_t pid = static_cast<pid_t>(u.surec().processId());
    // The log line alone does not prove that the child process exists yet, so the signal waits
    // until it can be found under the application.
    ASSERT_TRUE(QTest::qWaitFor([&] { return cocukSurec(pid, "sleep") > 0; }, 10000));
    const pid_t uyku = cocukSurec(pid, "sleep");
    ::kill(pid, SIGHUP);
    // An unhandled SIGHUP would end the process with 128 + 1 = 129 here.
    EXPECT_EQ(u.bitis(), 0);
    EXPECT_FALSE(QFile::exists(QStringLiteral("/proc/%1/cmdline").arg(uyku)) &&
                 QFile(QStringLiteral("/proc/%1/cmdline").arg(uyku)).size() > 0)
        << "the sleep child is gone";
    QFile gunluk(o.durum() + QStringLiteral("/gunluk.log"));
    ASSERT_TRUE(gunluk.open(QIODevice::ReadOnly));
    const QByteArray g = gunluk.readAll();
    EXPECT_TRUE(g.contains("NOTE: quit request (SIGHUP)")) << g.toStdString();
    // The long command among whatever else runs then (the server card's keyring lookup, when the
    // minimized window shows it).
    const QRegularExpression stop(
        QStringLiteral("NOTE: quitting: stopping \\d+ running command\\(s\\): (.*, )?sleep(, |\n)"));
    EXPECT_TRUE(stop.match(QString::fromUtf8(g)).hasMatch()) << g.toStdString();
}

// The value may be a fraction, so 0.3 has to be accepted as well as 0. Text that is no number must
// leave the application running instead of being taken as zero, which would quit it at once.
TEST(UygulamaTest, TheQuitTimerOfTheHarness) {
    struct Durum {
        const char* deger;
        bool kapanir;
    } const durumlar[] = {{"0", true}, {"0.3", true}, {"x", false}};
    for (const Durum& d : durumlar) {
        GeciciOrtam o;
        CalisanUygulama u(o, {{QStringLiteral("OMBREL_GIZLI"), QStringLiteral("1")},
                              {QStringLiteral("OMBREL_KAPAT_SN"), QLatin1String(d.deger)}});
        if (d.kapanir) {
            EXPECT_EQ(u.bitis(), 0) << d.deger;
            const QStringList l = u.satirlar();
            const qsizetype k = l.indexOf(QStringLiteral("kapanis"));
            ASSERT_GE(k, 0) << d.deger;
            // The line right after "kapanis" must come from the quit path, which shows that the
            // timer uses the ordinary quit. value() gives an empty string when no line follows, so
            // the check fails instead of reading past the end.
            EXPECT_EQ(l.value(k + 1), QStringLiteral("hazirla: modal=false sayfa=0")) << d.deger;
        } else {
            // Not a number: no quit is scheduled; the application answers a second start instead.
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return QFile::exists(o.durum() + QStringLiteral("/ornek.sock")); }, 20000));
            // This application has no quit scheduled and is still running when the row ends; the
            // destructor of `u` kills it.
            EXPECT_EQ(u.surec().state(), QProcess::Running);
            EXPECT_FALSE(u.satirlar().contains(QStringLiteral("kapanis")));
        }
    }
}

TEST(UygulamaTest, TheScreenshotHookWritesAPictureOfTheChosenViewAndQuits) {
    GeciciOrtam o;
    const QString png = o.yol(QStringLiteral("ekran.png"));
    // No quit timer is set, so the exit awaited below has to come from the screenshot hook itself.
    CalisanUygulama u(o, {{QStringLiteral("OMBREL_GIZLI"), QStringLiteral("1")},
                          {QStringLiteral("OMBREL_EKRAN"), png},
                          {QStringLiteral("OMBREL_EKRAN_SEKME"), QStringLiteral("menu")},
                          {QStringLiteral("OMBREL_EKRAN_BOY"), QStringLiteral("yuksek")}});
    EXPECT_EQ(u.bitis(30000), 0);
    const QImage resim(png);
    // A missing or unreadable file gives a null image, so this is asserted before the size is
    // compared.
    ASSERT_FALSE(resim.isNull());
    EXPECT_EQ(resim.size(), QSize(560, 980)) << "a height that is no number gives 980";
}

TEST(UygulamaTest, TheInstallAddsTheDesktopEntryTheIconsAndTheLicences) {
    GeciciOrtam o;
    const QString onek = o.yol(QStringLiteral("onek"));
    ProgramIstegi istek;
    // Installs from the build folder that belongs to this test into a temporary prefix, so the
    // system stays untouched and the checks see just what the install rules produce.
    istek.program = QStringLiteral("/usr/bin/cmake");
    istek.argumanlar = {QStringLiteral("--install"), QStringLiteral(OMBREL_INSA_KOKU),
                        QStringLiteral("--prefix"), onek};
    const ProgramSonucu s = programCalistir(istek);
    ASSERT_EQ(s.kod, 0) << s.hata.toStdString();
    QFile giris(onek + QStringLiteral("/share/applications/com.dravik.ombrel.desktop"));
    ASSERT_TRUE(giris.open(QIODevice::ReadOnly)) << "the desktop entry";
    const QByteArray metin = giris.readAll();
    // The prefix is chosen only when the test runs, so the path in the entry has to be filled in
    // during the install, not when the build was configured. The quotes keep a path with spaces in
    // one piece.
    EXPECT_TRUE(metin.contains("Exec=\"" + QFile::encodeName(onek) + "/bin/dravik-ombrel\""))
        << metin.toStdString();
    // The line breaks on both sides make this match the complete line, so a longer icon name or a
    // path would fail.
    EXPECT_TRUE(metin.contains("\nIcon=com.dravik.ombrel\n"));
    for (const char* boy : {"16x16", "32x32", "64x64", "128x128", "256x256", "512x512"})
        EXPECT_TRUE(QFile::exists(
            onek +
            QStringLiteral("/share/icons/hicolor/%1/apps/com.dravik.ombrel.png").arg(QLatin1String(boy))))
            << boy;
    for (const char* bilesen : {"Qt", "restic", "rsync", "gocryptfs"})
        EXPECT_TRUE(QFile::exists(
            onek +
            QStringLiteral("/share/dravik-ombrel/lisanslar/%1-LICENSE.txt").arg(QLatin1String(bilesen))))
            << bilesen;
    // The template is an input for the finished entry and must not end up among the installed
    // files.
    EXPECT_FALSE(QFile::exists(onek + QStringLiteral("/share/dravik-ombrel/uygulama.desktop.in")));
}

TEST(UygulamaTest, WithoutAUserServiceManagerTheApplicationWatchesForTheDisk) {
    struct Durum {
        const char* ad;
        bool ajanDene;
        bool izler;
    } const durumlar[] = {{"a test run that may touch the agent", true, true},
                          {"a test run that may not", false, false}};
    for (const Durum& d : durumlar) {
        GeciciOrtam o;
        // /bin/false in place of systemctl makes every call to it fail, which is how a system
        // without a user service manager is imitated.
        QHash<QString, QString> ek = {{QStringLiteral("OMBREL_GIZLI"), QStringLiteral("1")},
                                      {QStringLiteral("OMBREL_SYSTEMCTL"), QStringLiteral("/bin/false")}};
        if (d.ajanDene) ek.insert(QStringLiteral("OMBREL_AJAN_DENE"), QStringLiteral("1"));
        CalisanUygulama u(o, ek);
        ASSERT_TRUE(u.bekle(QStringLiteral("tepsi yok: ana pencere simge durumunda"))) << d.ad;
        if (d.izler) {
            // The line may come after the window's, so it is awaited before the application is
            // told to stop.
            EXPECT_TRUE(u.bekle(QStringLiteral("dogrudan: disk izleniyor"))) << d.ad;
        }
        ::kill(static_cast<pid_t>(u.surec().processId()), SIGTERM);
        EXPECT_EQ(u.bitis(), 0);
        // Checked after the process has ended, when the log can't grow any more; for the second
        // row this shows that the line never appeared during the whole run.
        EXPECT_EQ(u.satirlar().contains(QStringLiteral("dogrudan: disk izleniyor")), d.izler) << d.ad;
    }
}

// The desktop shows a title as Qt formats it: the display name is appended unless the title ends
// with it, so the name appears once, after the percentage.
TEST(UygulamaBasligi, TheNameAppearsOnceAfterTheBadge) {
    // Without a badge the title is the bare name, with no dash in front of it.
    EXPECT_EQ(Uygulama::pencereBasligi(QString()), QStringLiteral("Dravik Ombrel"));
    const QString baslik = Uygulama::pencereBasligi(QStringLiteral("100%"));
    EXPECT_EQ(baslik, QString::fromUtf8("100% — Dravik Ombrel"));
    const QString ad = QStringLiteral("Dravik Ombrel");
    EXPECT_TRUE(baslik.endsWith(ad));
    EXPECT_EQ(baslik.count(ad), 1);
}
