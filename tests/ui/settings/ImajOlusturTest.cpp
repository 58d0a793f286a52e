/*
 * Drives the sheet that makes an encrypted backup folder on a volume, or joins one already there,
 * through its widgets as a user would. The outside world is a set of replaceable functions in `o`.
 * A test sets the ones it needs, opens the sheet, types passwords, starts the work and waits on
 * the event loop for the outcome. The setup function may block without freezing the window, so
 * tests hold it on a semaphore to look at the busy state. The last two tests put the system's own
 * functions in place and work on real loop volumes.
 */
#include "tests/support/AnahtarlikOturumu.h"
#include "tests/support/LoopBirim.h"
#include "tests/support/TestImaji.h"
#include "tests/ui/settings/AyarlarDuzenegi.h"
#include "tests/support/TestGrubu.h"
#include "app/model/Kurulum.h"
#include "core/Disk.h"
#include "core/DiskImaj.h"
#include "ui/settings/ImajOlustur.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <atomic>

namespace {

// Owns the sheet under test as a member, so the wait predicates reach it through `this`. Hooks
// often capture a test's locals by reference, so a sheet that may still call them must not outlive
// those locals.
class ImajOlusturTest : public AyarlarDuzenegi {
protected:
    // Set the hooks in `o` before calling this, because opening the sheet starts the read of the
    // disk. The returned pointer is borrowed and dies with the next call or with a reset of
    // `sayfa_`. A wait that times out is recorded as a failure but does not stop the test, since a
    // fatal assertion cannot be used in a function that returns a value.
    ImajOlustur* sayfa(const Birim& b) {
        // On a second call the new sheet is built first and the old one destroyed afterwards, so
        // for a moment both exist.
        sayfa_ = std::make_unique<ImajOlustur>(*m, b, o);
        sayfa_->show();
        // The disk is read when the sheet opens.
        EXPECT_TRUE(QTest::qWaitFor([this] { return !sayfa_->yaziyor() && !sayfa_->okuyor(); }));
        return sayfa_.get();
    }
    // Looks the widget up by object name and type among the sheet's descendants. The result is
    // null when either does not match, and the callers dereference it at once, so the names and
    // types used here are a contract with the sheet.
    template <typename T = QWidget> T* bul(const char* ad) {
        return sayfa_->findChild<T*>(QLatin1String(ad));
    }
    // Fills the first field before the second, so the sheet passes through a state where the two
    // differ. Setting text from code emits textChanged but not textEdited, so what the sheet does
    // on input has to hang on the former.
    void yaz(const QString& p1, const QString& p2) {
        bul<QLineEdit>("parola1")->setText(p1);
        bul<QLineEdit>("parola2")->setText(p2);
    }
    std::unique_ptr<ImajOlustur> sayfa_;
};

} // namespace

// Two static rules are tested without a window. The length is counted in characters as a reader
// sees them, not in UTF-16 units, and the two entries are compared by canonical equivalence. A
// pair is accepted when both rules hold, with eight characters as the least.
TEST(ImajOlusturKuralTest, CreateNeedsEightPerceivedCharactersTypedTheSameTwice) {
    // Two UTF-16 units for one visible character: seven repeats make 14 units but count as 7,
    // which is too short.
    const QString e = QStringLiteral("e\u0301"); // e and a combining acute: one character
    // Three emoji of two units each and two joiners make 8 units, so a check on QString::size()
    // would accept a single one as a password. Seven of them count as 7 and are refused, and eight
    // are accepted.
    const QString aile = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467"); // one emoji
    struct Durum {
        QString p1, p2;
        // The count belongs to `p1` alone. In the row that ends in 9 it is 8 and the pair is still
        // refused, because the entries differ.
        int sayi;
        bool uygun;
    } const durumlar[] = {
        {QString(), QString(), 0, false},
        {QStringLiteral("1234567"), QStringLiteral("1234567"), 7, false},
        {QStringLiteral("12345678"), QStringLiteral("12345678"), 8, true},
        {QStringLiteral("12345678"), QStringLiteral("12345679"), 8, false},
        {e.repeated(7), e.repeated(7), 7, false},
        // Canonically equal: "é" typed as one code point or as e plus the accent.
        {e.repeated(4) + QStringLiteral("abcd"),
         QStringLiteral("\u00e9").repeated(4) + QStringLiteral("abcd"), 8, true},
        {aile.repeated(7), aile.repeated(7), 7, false},
        {aile.repeated(8), aile.repeated(8), 8, true},
    };
    for (const Durum& d : durumlar) {
        EXPECT_EQ(ImajOlustur::karakterSayisi(d.p1), d.sayi) << d.p1.toStdString();
        EXPECT_EQ(ImajOlustur::parolalarUygun(d.p1, d.p2), d.uygun) << d.p1.toStdString();
    }
}

// The hint speaks of length and not of a mismatch: it shows for seven characters typed twice, and
// stays hidden for empty fields and for two different entries of eight. The button needs a pair
// that is both long enough and equal.
TEST_F(ImajOlusturTest, TheHintAndTheButtonFollowWhatIsTyped) {
    sayfa(birim(QStringLiteral("AAAA"), QStringLiteral("Alfa")));
    struct Durum {
        QString p1, p2;
        bool ipucu, olustur;
    } const durumlar[] = {
        {QString(), QString(), false, false},
        {QStringLiteral("1234567"), QStringLiteral("1234567"), true, false},
        {QStringLiteral("12345678"), QStringLiteral("1234567x"), false, false},
        {QStringLiteral("12345678"), QStringLiteral("12345678"), false, true},
    };
    // The rows run on one sheet in order, so they also test the changes between states: the hint
    // that the second row shows has to vanish again in the third.
    for (const Durum& d : durumlar) {
        yaz(d.p1, d.p2);
        EXPECT_EQ(bul("ipucu")->isVisible(), d.ipucu) << d.p1.toStdString();
        EXPECT_EQ(bul<QPushButton>("olustur")->isEnabled(), d.olustur) << d.p1.toStdString();
        // The error line is kept for failures of the volume or the work, so a short or mismatched
        // entry leaves it hidden.
        EXPECT_FALSE(bul("hata")->isVisible());
    }
    EXPECT_EQ(bul<QLineEdit>("parola1")->echoMode(), QLineEdit::Password);
    // Being the default button is what lets Return in a password field start the work, which the
    // next test relies on.
    EXPECT_TRUE(bul<QPushButton>("olustur")->isDefault());
    EXPECT_EQ(sayfa_->width(), 480);
}

TEST_F(ImajOlusturTest, AFailureShowsInRedKeepsThePasswordsAndLetsTheUserTryAgain) {
    // Starts at zero, so the setup blocks until the test releases it, once per attempt. The checks
    // of the busy state run in that gap, which works because the setup is not on the window's
    // thread.
    QSemaphore birak;
    // Atomic because the setup counts on its own thread while the test reads here. `gorulen` is a
    // plain string and is therefore read only after the wait has seen the work end.
    std::atomic<int> denemeler = 0;
    QString gorulen;
    // A returned text means failure and is shown to the user as it stands; std::nullopt means
    // success.
    o.imajKur = [&](const Birim&, const Ayarlar&, const QString& p) -> std::optional<QString> {
        birak.acquire();
        gorulen = p;
        ++denemeler;
        return QStringLiteral("The password could not be saved in the keyring.");
    };
    sayfa(birim(QStringLiteral("AAAA"), QStringLiteral("Alfa")));
    yaz(QStringLiteral("uzun bir parola"), QStringLiteral("uzun bir parola"));
    // Return in the second field starts the creation, with no click on the button.
    QTest::keyClick(bul<QLineEdit>("parola2"), Qt::Key_Return);
    EXPECT_TRUE(sayfa_->yaziyor());
    EXPECT_TRUE(bul("calisiyor")->isVisible());
    // The busy bar says what it waits for.
    EXPECT_TRUE(bul("calisiyorMetni")->isVisible());
    EXPECT_EQ(bul<QLabel>("calisiyorMetni")->text(), QStringLiteral("Creating the encrypted folder…"));
    EXPECT_FALSE(bul<QPushButton>("olustur")->isEnabled());
    // Lets the first attempt run to its failure. The second blocks again and needs a release of
    // its own.
    birak.release();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !sayfa_->yaziyor(); }));
    EXPECT_EQ(gorulen, QStringLiteral("uzun bir parola"));
    EXPECT_TRUE(bul("hata")->isVisible());
    EXPECT_EQ(bul<QLabel>("hata")->text(), QStringLiteral("The password could not be saved in the keyring."));
    // The entries survive a failure, so the second attempt below starts with a click and no new
    // typing.
    EXPECT_EQ(bul<QLineEdit>("parola1")->text(), QStringLiteral("uzun bir parola"));
    EXPECT_TRUE(bul<QPushButton>("olustur")->isEnabled());
    EXPECT_TRUE(sayfa_->isVisible());
    EXPECT_FALSE(bul("calisiyor")->isVisible());
    // The next attempt clears the line at its start.
    bul<QPushButton>("olustur")->click();
    // Checked before the release, while the second attempt is still blocked. It is therefore the
    // start of the attempt that hides the old message, not its result.
    EXPECT_FALSE(bul("hata")->isVisible());
    birak.release();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !sayfa_->yaziyor(); }));
    // Two calls for one Return and one click: neither way of starting runs the setup twice.
    EXPECT_EQ(denemeler, 2);
}

// The reason the volume is unfit comes from `birimSorunu` and outranks the passwords: a pair that
// would otherwise be accepted leaves the button disabled.
TEST_F(ImajOlusturTest, AVolumeThatCannotHoldBackupsIsRefusedBeforeAnythingIsWritten) {
    bool yazildi = false;
    o.birimSorunu = [](const Birim&) -> std::optional<QString> {
        return QStringLiteral("The disk is formatted as exFAT, which keeps no hard links or owners.");
    };
    // Would report success if it were called, so the flag is what gives away an unwanted write.
    o.imajKur = [&](const Birim&, const Ayarlar&, const QString&) -> std::optional<QString> {
        yazildi = true;
        return std::nullopt;
    };
    sayfa(birim(QStringLiteral("FAT1"), QStringLiteral("USB")));
    yaz(QStringLiteral("12345678"), QStringLiteral("12345678"));
    EXPECT_TRUE(bul("hata")->isVisible());
    EXPECT_TRUE(bul<QLabel>("hata")->text().contains(QStringLiteral("exFAT")));
    EXPECT_FALSE(bul<QPushButton>("olustur")->isEnabled());
    // Return is a second way to start the work besides the button, so it is tried too and must
    // have no effect.
    QTest::keyClick(bul<QLineEdit>("parola2"), Qt::Key_Return);
    EXPECT_FALSE(sayfa_->yaziyor());
    EXPECT_FALSE(yazildi);
}

// What the sheet makes is known when it opens, before any password is typed, and its text says so.
TEST_F(ImajOlusturTest, TheKindIsKnownBeforeThePasswordIsTypedAndTheTextSaysWhatIsMade) {
    // The kind follows from two answers. With no commands outstanding, the name decides: “Ombrel”
    // gives fscrypt and “Ombrel.gocryptfs” gives gocryptfs. With a command outstanding, the same
    // “Ombrel” gives `hazirlik`, the state that waits for an administrator.
    const struct {
        QString ad;
        QStringList komutlar;
        ImajOlustur::Tur tur;
        const char* metin;
    } durumlar[] = {
        {QStringLiteral("Ombrel"), {}, ImajOlustur::Tur::fscrypt, "An encrypted folder, “Ombrel”, is made"},
        {QStringLiteral("Ombrel.gocryptfs"), {}, ImajOlustur::Tur::gocryptfs, "(gocryptfs, AES-256)"},
        {QStringLiteral("Ombrel"),
         {QStringLiteral("fscrypt setup /media/x")},
         ImajOlustur::Tur::hazirlik,
         "once an administrator has prepared it"},
    };
    for (const auto& d : durumlar) {
        SCOPED_TRACE(d.metin);
        // The hooks are replaced for the row before its sheet is built, since the sheet asks them
        // as it opens.
        o.imajAdi = [&](const Birim&, const Ayarlar&) { return d.ad; };
        o.yoneticiKomutlari = [&](const Birim&, const Ayarlar&) { return d.komutlar; };
        // True in every row, so whether the administrator's area shows depends on the kind alone.
        o.yoneticiSorulabilir = [] { return true; };
        sayfa(birim(QStringLiteral("AAAA"), QStringLiteral("Alfa")));
        EXPECT_EQ(sayfa_->tur(), d.tur);
        const QString metin = bul<QLabel>("aciklama")->text();
        // The expected text holds curly quotes, so it is decoded as UTF-8 and not as Latin-1.
        EXPECT_TRUE(metin.contains(QString::fromUtf8(d.metin))) << metin.toStdString();
        EXPECT_FALSE(metin.contains(QStringLiteral("95%")));
        EXPECT_EQ(bul("yoneticiAlani")->isVisible(), d.tur == ImajOlustur::Tur::hazirlik);
        yaz(QStringLiteral("12345678"), QStringLiteral("12345678"));
        // Valid passwords are not enough while the volume waits for preparation.
        EXPECT_EQ(bul<QPushButton>("olustur")->isEnabled(), d.tur != ImajOlustur::Tur::hazirlik);
    }
}

// The disk is read after the sheet has opened, and what it says (the administrator's sentence and
// commands, the choice of gocryptfs) comes then. A window manager may answer the map of the sheet
// with its first size after that (seen with openbox): the sheet keeps the size that shows every line
// whole.
TEST_F(ImajOlusturTest, WhatTheDiskSaysAfterTheSheetOpenedShowsWhole) {
    const QString d = QStringLiteral("/media/irem/WALKDISK");
    o.imajAdi = [](const Birim&, const Ayarlar&) { return QStringLiteral("Ombrel"); };
    // The answer depends on the name in the settings passed in: a name ending in .gocryptfs needs
    // no preparation, any other gets the four commands. With their long paths they give the sheet
    // several lines that appear only after it has opened.
    o.yoneticiKomutlari = [d](const Birim&, const Ayarlar& a) {
        if (a.imajAdi.endsWith(QLatin1String(".gocryptfs"))) return QStringList();
        return QStringList{QStringLiteral("/usr/bin/umount -- ") + d,
                           QStringLiteral("/usr/sbin/tune2fs -O encrypt /dev/loop3"),
                           QStringLiteral("/usr/bin/mount -o nosuid,nodev -- /dev/loop3 ") + d,
                           QStringLiteral("/usr/bin/fscrypt setup ") + d +
                               QStringLiteral(" --all-users --quiet")};
    };
    // A wrapped label needs a height that depends on its width. If it needs 48 pixels at its
    // present width and has 32, its last line is cut and the predicate is false. Hidden and
    // unwrapped labels are passed over.
    const auto sigiyor = [this] {
        for (QLabel* l : sayfa_->findChildren<QLabel*>())
            if (l->isVisible() && l->wordWrap() && l->height() < l->heightForWidth(l->width())) return false;
        return true;
    };
    // The sheet shows different texts and controls depending on whether an administrator can be
    // asked, so the layout is checked both ways.
    for (const bool sorulabilir : {false, true}) {
        SCOPED_TRACE(sorulabilir ? "asks an administrator" : "gives the commands");
        o.yoneticiSorulabilir = [sorulabilir] { return sorulabilir; };
        // Built here and not through sayfa(), which waits for the read to end and would lose the
        // height the sheet has before it.
        sayfa_ =
            std::make_unique<ImajOlustur>(*m, birim(QStringLiteral("AAAA"), QStringLiteral("WALKDISK")), o);
        sayfa_->show();
        const int ilk = sayfa_->height(); // while the disk is being read
        ASSERT_TRUE(QTest::qWaitFor([this] { return !sayfa_->yaziyor(); }));
        ASSERT_EQ(sayfa_->tur(), ImajOlustur::Tur::hazirlik);
        // Polls because a layout settles over several turns of the event loop, not in the call
        // that changes the text.
        EXPECT_TRUE(QTest::qWaitFor(sigiyor, 3000));
        // The width is kept and only the early height is forced back, so the labels need as much
        // room as before and the sheet has to grow again by itself.
        sayfa_->resize(sayfa_->width(), ilk); // the window manager's late answer to the map
        QCoreApplication::processEvents();
        for (QLabel* l : sayfa_->findChildren<QLabel*>()) {
            if (!l->isVisible() || !l->wordWrap()) continue;
            EXPECT_GE(l->height(), l->heightForWidth(l->width())) << l->objectName().toStdString();
            // A label can have its full height and still be cut off by the window's edge. Its
            // rectangle is therefore mapped to the sheet's coordinates, however deeply it is
            // nested, and must lie within the sheet.
            const QRect yer(l->mapTo(sayfa_.get(), QPoint(0, 0)), l->size());
            EXPECT_TRUE(sayfa_->rect().contains(yer)) << l->objectName().toStdString();
        }
    }
}

// Prepared on request; the disk is read again afterwards, and the creation goes on with what was
// typed. A preparation that fails says so in the sheet's own words and reads the disk again too.
TEST_F(ImajOlusturTest, AVolumeThatNeedsAnAdministratorIsPreparedReadAgainAndTheCreationGoesOn) {
    // Stands for the state of the volume: commands are reported until a successful preparation
    // sets it.
    bool hazir = false;
    // `okuma` rises whenever the commands are asked for. How often that happens during one read is
    // not fixed here, so the test compares it with an earlier value and not with a number.
    int okuma = 0, kurulan = 0;
    // Decides how the preparation ends. While it holds a text the preparation fails and leaves
    // `hazir` false; once reset, the preparation succeeds.
    std::optional<QString> hazirlikHatasi = QStringLiteral("Preparing stopped at its first step.");
    o.yoneticiSorulabilir = [] { return true; };
    o.yoneticiKomutlari = [&](const Birim&, const Ayarlar&) {
        ++okuma;
        return hazir ? QStringList() : QStringList{QStringLiteral("fscrypt setup '/media/x y'")};
    };
    o.yoneticiOlarakHazirla = [&](const Birim&) -> std::optional<QString> {
        if (hazirlikHatasi) return hazirlikHatasi;
        hazir = true;
        return std::nullopt;
    };
    o.imajKur = [&](const Birim&, const Ayarlar&, const QString&) -> std::optional<QString> {
        ++kurulan;
        return std::nullopt;
    };
    sayfa(birim(QStringLiteral("AAAA"), QStringLiteral("Alfa")));
    EXPECT_TRUE(bul("yoneticiAlani")->isVisible());
    EXPECT_TRUE(bul("yoneticiDugmesi")->isVisible());
    EXPECT_TRUE(bul("gocryptfsDugmesi")->isVisible());
    EXPECT_TRUE(bul("secimMetni")->isVisible());
    yaz(QStringLiteral("12345678"), QStringLiteral("12345678"));
    // The entry is already valid here. It stays in the fields and is what the creation uses later.
    EXPECT_FALSE(bul<QPushButton>("olustur")->isEnabled());

    // Taken after the sheet has opened, so the reads made by opening it do not count as the new
    // one.
    const int once = okuma;
    bul<QPushButton>("yoneticiDugmesi")->click();
    // The end of the work alone would not show that the disk was read again after the failure, so
    // the wait asks for both.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sayfa_->yaziyor() && okuma > once; }));
    EXPECT_EQ(bul<QLabel>("hata")->text(), *hazirlikHatasi);
    EXPECT_EQ(sayfa_->tur(), ImajOlustur::Tur::hazirlik);
    // A failed preparation must not lead on to the creation.
    EXPECT_EQ(kurulan, 0);

    hazirlikHatasi.reset();
    // This one click prepares the volume, reads it again, creates the folder and closes the sheet.
    // The create button is not pressed anywhere in this test.
    bul<QPushButton>("yoneticiDugmesi")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return kurulan == 1 && !sayfa_->isVisible(); }));
    EXPECT_EQ(sayfa_->result(), QDialog::Accepted);
}

// The administrator's step done outside the sheet (commands in a terminal) shows without closing
// it: the disk is read again, off the window's thread, when the mount table changes and when the
// window is activated.
TEST_F(ImajOlusturTest, TheAdministratorsStepDoneMeanwhileShowsOnAMountChangeAndOnActivation) {
    // One round for each trigger, with a fresh sheet and fresh state, so neither can pass on the
    // strength of the other.
    for (const bool baglama : {true, false}) {
        SCOPED_TRACE(baglama ? "the mount table changed" : "the window was activated");
        // Atomic because the test sets it here while the hooks read it on another thread.
        std::atomic<bool> hazir = false;
        // Counts hook calls made on the window's own thread. A slow disk would freeze the sheet
        // there, so the count has to stay at zero through the opening read and the repeated one.
        std::atomic<int> anaIpte = 0;
        QThread* ana = QThread::currentThread();
        o.yoneticiSorulabilir = [] { return false; };
        o.imajAdi = [](const Birim&, const Ayarlar&) { return QStringLiteral("Ombrel"); };
        o.birimSorunu = [&](const Birim&) -> std::optional<QString> {
            if (QThread::currentThread() == ana) ++anaIpte;
            return std::nullopt;
        };
        o.yoneticiKomutlari = [&](const Birim&, const Ayarlar&) {
            if (QThread::currentThread() == ana) ++anaIpte;
            return hazir ? QStringList() : QStringList{QStringLiteral("fscrypt setup /media/x")};
        };
        // Cleared so that finding it set later proves that this round's sheet registered its
        // callback, not the one before.
        baglamaDegisti = nullptr;
        sayfa(birim(QStringLiteral("AAAA"), QStringLiteral("Alfa")));
        ASSERT_EQ(sayfa_->tur(), ImajOlustur::Tur::hazirlik);
        yaz(QStringLiteral("12345678"), QStringLiteral("12345678"));
        EXPECT_FALSE(bul<QPushButton>("olustur")->isEnabled());
        // The volume is ready from here on, but the sheet learns of it only through one of the two
        // triggers below.
        hazir = true;
        if (baglama) {
            ASSERT_TRUE(baglamaDegisti);
            baglamaDegisti();
        } else {
            // Sent straight to the sheet, because real activation depends on the window manager.
            // sendEvent() delivers before it returns and does not take ownership, so the event can
            // live on the stack.
            QEvent etkin(QEvent::WindowActivate);
            QCoreApplication::sendEvent(sayfa_.get(), &etkin);
        }
        // The read runs on another thread, so the new kind arrives some time after the trigger.
        ASSERT_TRUE(QTest::qWaitFor([this] { return sayfa_->tur() == ImajOlustur::Tur::fscrypt; }));
        // Enabled by the passwords typed before the volume was ready; the repeated read does not
        // clear them.
        EXPECT_TRUE(bul<QPushButton>("olustur")->isEnabled());
        EXPECT_FALSE(bul("yoneticiAlani")->isVisible());
        EXPECT_EQ(anaIpte.load(), 0);
        // Destroyed before `hazir` and `anaIpte` go out of scope, because the hooks refer to both.
        sayfa_.reset();
    }
}

// Where no administrator can be asked, the gocryptfs folder is offered at once with what it means,
// and choosing it makes one.
TEST_F(ImajOlusturTest, WithoutAWayToAskAnAdministratorTheGocryptfsFolderIsOfferedAtOnce) {
    // Records the name the setup receives, which shows that the choice reaches it and does not
    // merely change the sheet's text.
    QString yapilan;
    o.yoneticiSorulabilir = [] { return false; };
    o.imajAdi = [](const Birim&, const Ayarlar&) { return QStringLiteral("Ombrel"); };
    o.yoneticiKomutlari = [](const Birim&, const Ayarlar& a) {
        return a.imajAdi.endsWith(QLatin1String(".gocryptfs"))
                   ? QStringList()
                   : QStringList{QStringLiteral("fscrypt setup /m")};
    };
    o.imajKur = [&](const Birim&, const Ayarlar& a, const QString&) -> std::optional<QString> {
        yapilan = a.imajAdi;
        return std::nullopt;
    };
    sayfa(birim(QStringLiteral("AAAA"), QStringLiteral("Alfa")));
    EXPECT_FALSE(bul("yoneticiDugmesi")->isVisible());
    EXPECT_TRUE(bul("yoneticiKomutlari")->isVisible());
    EXPECT_TRUE(bul<QLabel>("secimMetni")->text().contains(QStringLiteral("detects tampering")));
    // The choice turns “Ombrel” into “Ombrel.gocryptfs”. For that name the hook above lists no
    // commands, so the creation is no longer held back and the kind has changed as soon as the
    // click returns.
    bul<QPushButton>("gocryptfsDugmesi")->click();
    EXPECT_EQ(sayfa_->tur(), ImajOlustur::Tur::gocryptfs);
    EXPECT_TRUE(bul<QLabel>("aciklama")->text().contains(QStringLiteral("Ombrel.gocryptfs")));
    yaz(QStringLiteral("12345678"), QStringLiteral("12345678"));
    bul<QPushButton>("olustur")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sayfa_->isVisible(); }));
    EXPECT_EQ(yapilan, QStringLiteral("Ombrel.gocryptfs"));
}

// A disk that holds an image already is joined: its password typed once, tried by the setup, and
// only the one that opens it closes the sheet.
TEST_F(ImajOlusturTest, AnImageAlreadyThereIsJoinedWithItsOwnPassword) {
    // Keeps the passwords in the order tried, so the last check proves there was one attempt per
    // click.
    QStringList denenen;
    o.imajKur = [&](const Birim&, const Ayarlar&, const QString& p) -> std::optional<QString> {
        denenen << p;
        if (p != QLatin1String("dogru")) return Kurulum::parolaAcmiyor();
        return std::nullopt;
    };
    const Birim b = birim(QStringLiteral("AAAA"), QStringLiteral("Alfa"));
    // A directory with the configured name is enough for the sheet to see an existing image. It
    // has to be there before the sheet opens, since that is when the kind is settled.
    QDir().mkpath(b.yol + QLatin1Char('/') + m->ayarlar().imajAdi);
    sayfa(b);
    EXPECT_EQ(sayfa_->tur(), ImajOlustur::Tur::mevcut);
    EXPECT_TRUE(
        bul<QLabel>("aciklama")->text().contains(QStringLiteral("already holds an encrypted backup")));
    // There is nothing to confirm when joining: the image itself tells whether the password is
    // right.
    EXPECT_FALSE(bul("parola2")->isVisible());
    auto* dugme = bul<QPushButton>("olustur");
    EXPECT_EQ(dugme->text(), QStringLiteral("Join"));
    // The sheet's title says what its button does.
    EXPECT_EQ(bul<QLabel>("baslik")->text(), QStringLiteral("Join Encrypted Backup"));
    EXPECT_EQ(sayfa_->windowTitle(), QStringLiteral("Join Encrypted Backup"));
    EXPECT_FALSE(dugme->isEnabled());

    // Six characters, fewer than a new password needs, yet the button is enabled, because an older
    // image may have a shorter one.
    bul<QLineEdit>("parola1")->setText(QStringLiteral("yanlis"));
    EXPECT_FALSE(bul("ipucu")->isVisible()) << "an existing password is not held to the new rule";
    ASSERT_TRUE(dugme->isEnabled());
    dugme->click();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !sayfa_->yaziyor(); }));
    EXPECT_TRUE(bul("hata")->isVisible());
    EXPECT_EQ(bul<QLabel>("hata")->text(), Kurulum::parolaAcmiyor());
    // A wrong password leaves the sheet open for another try.
    EXPECT_TRUE(sayfa_->isVisible());

    bul<QLineEdit>("parola1")->setText(QStringLiteral("dogru"));
    dugme->click();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !sayfa_->yaziyor(); }));
    EXPECT_FALSE(sayfa_->isVisible());
    EXPECT_EQ(denenen, (QStringList{QStringLiteral("yanlis"), QStringLiteral("dogru")}));
}

// The image appears after the sheet opened (another window made it): the setup, which tries the
// typed password on it, decides; the sheet never stores one beside it.
TEST_F(ImajOlusturTest, AnImageThatAppearsWhileTheSheetIsOpenIsLeftToTheSetup) {
    int kurulum = 0;
    o.imajKur = [&](const Birim&, const Ayarlar&, const QString&) -> std::optional<QString> {
        ++kurulum;
        return Kurulum::parolaAcmiyor();
    };
    const Birim b = birim(QStringLiteral("AAAA"), QStringLiteral("Alfa"));
    sayfa(b);
    // Made after sayfa() has returned, so the sheet has already settled on creating and still asks
    // for the password twice.
    QDir().mkpath(b.yol + QLatin1Char('/') + m->ayarlar().imajAdi);
    yaz(QStringLiteral("12345678"), QStringLiteral("12345678"));
    bul<QPushButton>("olustur")->click();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !sayfa_->yaziyor(); }));
    // The setup is called although the directory is now there, and its refusal is shown like any
    // other failure.
    EXPECT_EQ(kurulum, 1);
    EXPECT_TRUE(bul("hata")->isVisible());
    EXPECT_TRUE(sayfa_->isVisible());
}

TEST_F(ImajOlusturTest, CancelClosesAndAWorkThatEndsLaterStillRefreshesTheModel) {
    // Keeps the setup blocked while the sheet is closed and destroyed, so the work surely ends
    // after both.
    QSemaphore birak;
    o.imajKur = [&](const Birim&, const Ayarlar&, const QString&) -> std::optional<QString> {
        birak.acquire();
        return std::nullopt;
    };
    sayfa(birim(QStringLiteral("AAAA"), QStringLiteral("Alfa")));
    yaz(QStringLiteral("12345678"), QStringLiteral("12345678"));
    bul<QPushButton>("olustur")->click();
    // Escape closes the sheet at once, without waiting for the blocked work.
    QTest::keyClick(sayfa_.get(), Qt::Key_Escape);
    EXPECT_FALSE(sayfa_->isVisible());
    EXPECT_TRUE(bul<QLineEdit>("parola1")->text().isEmpty()) << "the password leaves with the sheet";
    // Read after closing and before the release, so a later rise comes from the work that ends and
    // not from the closing.
    const int once = m->sayac();
    // The sheet is gone before the work ends, so the refresh cannot depend on it.
    sayfa_.reset();
    birak.release();
    // This wait also keeps `birak` alive until the setup, which holds a reference to it, has
    // passed it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return m->sayac() > once; }));
}

// The real thing: a loop volume, the keyring, the system's image tool.
OMBREL_TEST_GRUBU(ImajOlusturTest.CreatingOnALoopVolumeMakesAnImageThatOpensWithTheStoredPassword, "root");
TEST_F(ImajOlusturTest, CreatingOnALoopVolumeMakesAnImageThatOpensWithTheStoredPassword) {
    // What the machine lacks is a reason to skip, not a failure. These checks come before the loop
    // volume is made, so a skipped run leaves nothing to undo.
    if (auto neden = LoopBirim::olmazsa()) GTEST_SKIP() << neden->toStdString();
    if (auto neden = TestImaji::kullanilamaz()) GTEST_SKIP() << neden->toStdString();
    AnahtarlikOturumu anahtarlik;
    ANAHTARLIK_YOKSA_ATLA(anahtarlik);
    LoopBirim loop(LoopBirim::rastgeleUuid(), QStringLiteral("OMBREL UI"), 64);
    ASSERT_TRUE(loop.hazir()) << loop.hata().toStdString();
    ortam.ayarla("OMBREL_TEST_PAROLA", std::nullopt);

    // The functions emptied here are left for sistemAyarlarOrtami() to supply from the system; the
    // others keep what the fixture gave them.
    AyarlarOrtami gercek = o;
    gercek.imajKur = {};
    gercek.birimSorunu = {};
    gercek.imajAdi = {};
    gercek.yoneticiKomutlari = {};
    gercek.yoneticiOlarakHazirla = {};
    o = sistemAyarlarOrtami(gercek);
    Ayarlar ay = m->ayarlar();
    ay.anahtar = QStringLiteral("com.dravik.ombrel.arayuz-deneme");
    ay.diskUUID = loop.uuid();
    // The model must know the loop volume before the sheet opens, because the setup works from the
    // model's settings.
    ayarlaVeKaydet(ay);
    const Birim b{loop.uuid(), loop.etiket(), loop.baglamaNoktasi(), 64e6, 60e6};
    // Quotes, spaces, a dollar sign and a non-ASCII letter: a shell or a wrong encoding on the way
    // would change the password, and the comparison below would show it.
    const QString parola = QStringLiteral("bir \"zor\" parola $HOME ü");
    sayfa(b);
    yaz(parola, parola);
    bul<QPushButton>("olustur")->click();
    // Real tools format and mount here, so the wait is far longer than the default of five
    // seconds.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !sayfa_->yaziyor(); }, 60000));
    ASSERT_FALSE(bul("hata")->isVisible()) << bul<QLabel>("hata")->text().toStdString();
    EXPECT_FALSE(sayfa_->isVisible());

    // The name tells the kind the volume offered (fscrypt on an ext4 volume that encrypts), and is saved.
    ay = m->ayarlar();
    EXPECT_EQ(ay.imajAdi, Kurulum::varsayilanImajAdi(loop.baglamaNoktasi()));
    EXPECT_EQ(dosya()[QStringLiteral("imajAdi")].toString(), ay.imajAdi);
    const QString imaj = loop.baglamaNoktasi() + QLatin1Char('/') + ay.imajAdi;
    EXPECT_TRUE(QFileInfo(imaj).isDir());
    Disk::ImajOrtami& io = Disk::sistemImajOrtami();
    // First half of the proof: the store gives back exactly what was typed. Mounting with it below
    // is the second half.
    EXPECT_EQ(Disk::parola(ay, io.depo), parola);
    // It opens with that password, and the volume's other files are untouched.
    ASSERT_EQ(Disk::imajiBagla(imaj, ay, false, io), std::nullopt);
    EXPECT_EQ(Disk::imajDurumu(), Disk::Baglanti::yazma);
    // Detached before `loop` is destroyed, since a mounted image would keep the volume busy.
    EXPECT_EQ(Disk::imajiAyir(io), std::nullopt);
}

// A real FAT volume: refused when the sheet opens, and nothing lands on it.
// A loop volume.
OMBREL_TEST_GRUBU(ImajOlusturTest.ARealFatVolumeIsRefusedAndKeepsItsFiles, "root");
TEST_F(ImajOlusturTest, ARealFatVolumeIsRefusedAndKeepsItsFiles) {
    if (auto neden = LoopBirim::olmazsa()) GTEST_SKIP() << neden->toStdString();
    LoopBirim fat(LoopBirim::rastgeleUuid(), QStringLiteral("FATDISK"), 32, QStringLiteral("vfat"));
    if (!fat.hazir()) GTEST_SKIP() << "no FAT volume here: " << fat.hata().toStdString();
    AyarlarOrtami gercek = o;
    // Only the check of the volume is the real one. The setup stays a counter, so nothing is
    // written to the disk even if the refusal does not come.
    gercek.birimSorunu = {};
    int kurulan = 0;
    gercek.imajKur = [&](const Birim&, const Ayarlar&, const QString&) -> std::optional<QString> {
        ++kurulan;
        return std::nullopt;
    };
    o = sistemAyarlarOrtami(gercek);
    // Includes hidden entries, so a probe file or a folder whose name starts with a dot would be
    // noticed as well.
    const auto liste = [&] {
        return QDir(fat.baglamaNoktasi()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    };
    // Listed before the sheet opens, because opening it is already a contact with the volume.
    const QStringList once = liste();
    sayfa(Birim{fat.uuid(), fat.etiket(), fat.baglamaNoktasi(), 32e6, 30e6});
    yaz(QStringLiteral("12345678"), QStringLiteral("12345678"));
    EXPECT_TRUE(bul("hata")->isVisible());
    // The wording belongs to the real check, so the test asks only that there is some.
    EXPECT_FALSE(bul<QLabel>("hata")->text().isEmpty());
    EXPECT_FALSE(bul<QPushButton>("olustur")->isEnabled());
    QTest::keyClick(bul<QLineEdit>("parola1"), Qt::Key_Return);
    EXPECT_FALSE(sayfa_->yaziyor());
    EXPECT_EQ(kurulan, 0);
    EXPECT_EQ(liste(), once);
}
