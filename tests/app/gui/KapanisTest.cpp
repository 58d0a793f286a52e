/*
 * Runs Kapanis::hazirla inside the test process against what a quit can meet: nothing, open
 * dialogs, a stubborn child, an attached image. Each test passes a callback that counts its calls.
 * When there is no child or image to clean up, the count is checked right after hazirla returns;
 * otherwise qWaitFor runs the event loop until the answer arrives. Where a test compares the
 * layout log, its path is set before hazirla is called. The limits behind Kapanis::sureler() are
 * shared by the whole process, so tests that change them hold a guard that puts them back.
 */
#include "shell/Kapanis.h"

#include "core/Ayarlar.h"
#include "core/Disk.h"
#include "core/DiskImaj.h"
#include "core/Komut.h"
#include "core/Yol.h"
#include "tests/support/GeciciOrtam.h"
#include "tests/support/TestGrubu.h"
#include "tests/support/TestImaji.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <signal.h>
#include <thread>

// A real encrypted image, attached read-only and writable.
OMBREL_TEST_GRUBU(KapanisTest.TheReadOnlyImageIsDetachedButTheAgentsWritableOneIsLeftAlone, "root");

namespace {

QStringList duzen(const GeciciOrtam& o) {
    QStringList l = duzenSatirlari(o.yol(QStringLiteral("duzen.log")));
    // The quit's lines; the visibility rules of the other tests write theirs to the same log.
    l.removeIf([](const QString& s) { return s.startsWith(QLatin1String("politika: ")); });
    return l;
}

// A zombie counts as dead: it keeps its /proc entry until it is reaped, so the existence of the
// entry is not enough. A stat file that can't be opened also means dead.
bool yasiyor(pid_t pid) {
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray s = f.readAll();
    // The state letter follows the command name, which may itself contain parentheses, so the last
    // one is searched for. In "412 (sh) Z 1" it is at index 7 and the letter at 9.
    const qsizetype p = s.lastIndexOf(')');
    return p > 0 && s.size() > p + 2 && s[p + 2] != 'Z';
}

// A child that ignores SIGTERM, registered like every child of the application.
struct Inatci {
    std::shared_ptr<Cocuk> cocuk;
    std::thread bekleyen;
    // `hazir`: a file the child writes once it ignores SIGTERM.
    explicit Inatci(const QString& hazir) {
        SurecIstegi istek;
        istek.program = QStringLiteral("/bin/sh");
        istek.yeniGrup = true;
        // With sh -c the first argument after the script becomes $0, so `hazir` is the file the
        // script creates. The trap comes first, so once the file exists SIGTERM is already
        // ignored. The sleep processes inherit the ignored signal.
        istek.argumanlar = {QStringLiteral("-c"),
                            QStringLiteral("trap '' TERM; : > \"$0\"; while :; do sleep 1; done"), hazir};
        cocuk = std::make_shared<Cocuk>(istek);
        auto bekle = bitisBekleyici(cocuk);
        EXPECT_FALSE(cocuk->baslat().has_value());
        // The waiter is captured by value, so the thread does not depend on the constructor's
        // locals.
        bekleyen = std::thread([bekle] { bekle(); });
        EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(hazir); }, 10000));
    }
    ~Inatci() {
        // The loop never ends by itself, so a child that is still running must be killed before
        // the join, which would otherwise block. The join is needed too: destroying a joinable
        // std::thread terminates the program.
        if (cocuk->calisiyor()) cocuk->sinyal(SIGKILL, true);
        bekleyen.join();
    }
};

struct Sureler {
    // Copied when the guard is constructed, so the guard must be declared before the test changes
    // a limit; otherwise the changed value would be the one restored.
    Kapanis::Sureler eski = Kapanis::sureler();
    ~Sureler() { Kapanis::sureler() = eski; }
};

} // namespace

TEST(KapanisTest, WithNothingToCleanTheAnswerComesAtOnce) {
    GeciciOrtam o;
    o.ayarla("OMBREL_DUZEN_GUNLUGU", o.yol(QStringLiteral("duzen.log")));
    int cevap = 0;
    Kapanis::hazirla([&cevap] { ++cevap; });
    // No event loop has run since the call, so this passes only if the answer came synchronously.
    EXPECT_EQ(cevap, 1);
    EXPECT_EQ(duzen(o), QStringList{QStringLiteral("hazirla: modal=false sayfa=0")});
}

TEST(KapanisTest, OpenSheetsAreCountedThenEnded) {
    GeciciOrtam o;
    o.ayarla("OMBREL_DUZEN_GUNLUGU", o.yol(QStringLiteral("duzen.log")));
    QMainWindow ana;
    ana.show();
    auto* sayfa = new QDialog(&ana);
    sayfa->setWindowModality(Qt::WindowModal);
    sayfa->open();
    // A dialog that is not window-modal: it is left out of the sheet count, yet the quit must
    // close it as well.
    QDialog serbest;
    serbest.show();
    EXPECT_EQ(Kapanis::sayfalar(), 1);
    int cevap = 0;
    Kapanis::hazirla([&cevap] { ++cevap; });
    EXPECT_EQ(cevap, 1);
    EXPECT_FALSE(sayfa->isVisible());
    EXPECT_FALSE(serbest.isVisible());
    EXPECT_EQ(Kapanis::sayfalar(), 0);
    EXPECT_EQ(duzen(o), QStringList{QStringLiteral("hazirla: modal=false sayfa=1")})
        << "counted before ending";
}

TEST(KapanisTest, AModalAlertIsEndedBeforeTheQuit) {
    GeciciOrtam o;
    o.ayarla("OMBREL_DUZEN_GUNLUGU", o.yol(QStringLiteral("duzen.log")));
    int cevap = 0;
    QDialog uyari;
    // Fires inside the event loop of exec(), so hazirla is called while the alert is really modal.
    // Called before exec(), it would find no modal dialog.
    QTimer::singleShot(0, &uyari, [&cevap] { Kapanis::hazirla([&cevap] { ++cevap; }); });
    uyari.setWindowModality(Qt::ApplicationModal);
    uyari.exec(); // returns only when the quit ended it
    EXPECT_EQ(cevap, 1);
    EXPECT_EQ(duzen(o), QStringList{QStringLiteral("hazirla: modal=true sayfa=0")});
}

TEST(KapanisTest, AChildThatIgnoresTerminationIsKilledAndTheAnswerComesOnce) {
    GeciciOrtam o;
    Sureler s;
    Kapanis::sureler().cocuk = 300;
    Inatci inatci(o.yol(QStringLiteral("hazir")));
    const pid_t pid = inatci.cocuk->pid();
    ASSERT_TRUE(yasiyor(pid));
    int cevap = 0;
    Kapanis::hazirla([&cevap] { ++cevap; });
    EXPECT_EQ(cevap, 0) << "the cleanup runs on a worker";
    ASSERT_TRUE(QTest::qWaitFor([&cevap] { return cevap > 0; }, 10000));
    EXPECT_FALSE(yasiyor(pid));
    QTest::qWait(100); // the time limit's timer may still come: it must not answer again
    EXPECT_EQ(cevap, 1);
}

TEST(KapanisTest, TheTimeLimitAnswersWhenTheCleanupTakesTooLong) {
    GeciciOrtam o;
    Sureler s;
    // The child's limit is far longer than the overall one, 1500 against 50, so the answer has to
    // come from the overall limit while the child is still alive.
    Kapanis::sureler().cocuk = 1500;
    Kapanis::sureler().bekleme = 50;
    Inatci inatci(o.yol(QStringLiteral("hazir")));
    int cevap = 0;
    Kapanis::hazirla([&cevap] { ++cevap; });
    ASSERT_TRUE(QTest::qWaitFor([&cevap] { return cevap > 0; }, 10000));
    EXPECT_TRUE(inatci.cocuk->calisiyor()) << "answered before the cleanup finished";
    QFile gunluk(Yol::gunluk());
    ASSERT_TRUE(gunluk.open(QIODevice::ReadOnly));
    EXPECT_TRUE(gunluk.readAll().contains("WARNING: quitting without waiting any longer"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !inatci.cocuk->calisiyor(); }, 10000));
    EXPECT_EQ(cevap, 1) << "the worker's end answers no second time";
}

TEST(KapanisTest, TheReadOnlyImageIsDetachedButTheAgentsWritableOneIsLeftAlone) {
    if (auto neden = TestImaji::kullanilamaz()) GTEST_SKIP() << neden->toStdString();
    GeciciOrtam o;
    o.ayarla("OMBREL_TEST_PAROLA", QStringLiteral("gizli-parola"));
    QDir().mkpath(o.yol(QStringLiteral("birim")));
    TestImaji imaj(o.yol(QStringLiteral("birim")), QStringLiteral("gizli-parola"));
    TEST_IMAJI_YOKSA_ATLA(imaj);
    Ayarlar ayarlar;
    // The read-only pass goes first because it ends detached, which leaves the image free to be
    // attached again as writable.
    for (const bool salt : {true, false}) {
        ASSERT_FALSE(Disk::imajiBagla(imaj.yol(), ayarlar, salt).has_value()) << salt;
        ASSERT_EQ(Disk::imajDurumu(), salt ? Disk::Baglanti::okuma : Disk::Baglanti::yazma);
        const pid_t daemon = imaj.daemonPid();
        int cevap = 0;
        Kapanis::hazirla([&cevap] { ++cevap; });
        ASSERT_TRUE(QTest::qWaitFor([&cevap] { return cevap > 0; }, 20000)) << salt;
        if (salt) {
            EXPECT_EQ(Disk::imajDurumu(), Disk::Baglanti::yok);
            EXPECT_FALSE(yasiyor(daemon)) << "no gocryptfs daemon left behind";
            // The kernel's own mount list confirms the detachment independently of what Disk
            // reports.
            QFile mi(QStringLiteral("/proc/self/mountinfo"));
            ASSERT_TRUE(mi.open(QIODevice::ReadOnly));
            EXPECT_FALSE(mi.readAll().contains(QFile::encodeName(Yol::mnt())));
        } else {
            EXPECT_EQ(Disk::imajDurumu(), Disk::Baglanti::yazma) << "a backup's attachment is never touched";
            EXPECT_TRUE(yasiyor(daemon));
            // The quit left this attachment in place, so the test has to remove it itself.
            imaj.hepsiniAyir();
        }
    }
}
