// The Server tab without a server: which controls the settings allow, the upload-limit, schedule
// and heartbeat rules as they reach the settings file, the key choice, and the identity sheet of an
// unreachable server.

#include "core/Dosya.h"
#include "core/Komut.h"
#include "core/Yol.h"
#include "server/Ssh.h"
#include "tests/ui/server/SunucuPencereOrtami.h"
#include "ui/server/SunucuAyarlari.h"
#include "ui/server/SunucuSayfasiGorunumu.h"

#include <QComboBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QCheckBox>
#include <QLabel>
#include <QSignalSpy>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QThreadPool>
#include <QTimeEdit>
#include <QToolButton>
#include <functional>

namespace {

// Finds a descendant by its object name, hidden ones included, which lets the tests ask about
// visibility. gtest's ASSERT macros need a void function, so a miss is recorded with EXPECT and
// null is returned.
template <class T> T* bul(QWidget* ust, const char* ad) {
    T* w = ust->findChild<T*>(QString::fromLatin1(ad));
    EXPECT_NE(w, nullptr) << ad;
    return w;
}

// Reads the stored JSON itself instead of going through Ayarlar, so the tests see the actual keys
// and can tell an absent one. A missing or unreadable file gives an empty object, in which numbers
// read as 0.
QJsonObject sunucuKaydi() {
    return QJsonDocument::fromJson(Dosya::oku(Yol::ayarlar()).value_or(QString()).toUtf8())
        .object()
        .value("sunucu")
        .toObject();
}

} // namespace

class SunucuAyarlariTest : public ::testing::Test {
protected:
    // Runs before the members are destroyed, so jobs still in the global pool finish while the
    // temporary folder and the agent exist.
    void TearDown() override { QThreadPool::globalInstance()->waitForDone(); }

    // The settings reach the model through the settings file, not as an argument, so they have to
    // be saved before it is constructed.
    std::unique_ptr<Model> model(const SunucuAyari& s) {
        Ayarlar a;
        a.sunucu = s;
        EXPECT_EQ(a.kaydet(), std::nullopt);
        ModelOrtami mo;
        // The model gets a plain pointer to the fixture's agent. It must therefore be gone before
        // the fixture is, which holds because the tests keep it in a local variable.
        mo.ajan = &ajan;
        mo.zamanlayici = false;
        return std::make_unique<Model>(std::move(mo));
    }

    // Declared before the agent and so destroyed after it.
    GeciciOrtam o;
    DeneAjan ajan;
};

TEST_F(SunucuAyarlariTest, ControlsFollowTheSettingsTheIdentityAndThePassword) {
    struct Durum {
        // The first four fields are the situation, the three after them the expected state. The
        // check button needs an address with "@" and a folder; the backup row also needs a
        // confirmed identity. In these rows just the missing password disables the "etkin"
        // control.
        QString adres, depoYolu;
        bool onayli, parola;
        bool denetle, yedekSatiri, etkin;
    } const durumlar[] = {
        {"sunucu", "ombrel", true, true, false, false, true}, // no "@": not set up
        {"u@h", "", true, true, false, false, true},          // no folder
        {"u@h", "ombrel", false, true, true, false, true},    {"u@h", "ombrel", true, true, true, true, true},
        {"u@h", "ombrel", true, false, true, true, false}, // no repository password
    };
    for (const Durum& d : durumlar) {
        SCOPED_TRACE((d.adres + " " + d.depoYolu).toStdString() + (d.onayli ? " onayli" : "") +
                     (d.parola ? " parola" : ""));
        // The rows share one temporary folder, so the identity written for an earlier row has to
        // go first.
        QFile::remove(Ssh::bilinenler());
        if (d.onayli)
            o.dosya(QString(Ssh::bilinenler()).remove(0, o.kok().size() + 1), "[h]:23 ssh-ed25519 AAAA\n");
        o.ayarla("OMBREL_TEST_DEPO_PAROLA", d.parola ? std::optional<QString>("p") : std::nullopt);
        SunucuAyari s;
        s.adres = d.adres;
        s.depoYolu = d.depoYolu;
        s.etkin = true;
        // The tab holds on to the model, so the model is declared first and destroyed last.
        auto m = model(s);
        SunucuAyarlari tab(*m);
        tab.show();
        // The tab's lookups run in the pool and answer through the event loop. Waiting for the
        // pool alone is not enough: the events must be processed as well before the controls show
        // the result.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        EXPECT_EQ(bul<QPushButton>(&tab, "sunucuyuDenetle")->isEnabled(), d.denetle);
        EXPECT_EQ(bul<QLabel>(&tab, "onayli")->isVisible(), d.onayli);
        EXPECT_EQ(bul<QWidget>(&tab, "yedekSatiri")->isEnabled(), d.yedekSatiri);
        EXPECT_EQ(bul<QWidget>(&tab, "etkin")->isEnabled(), d.etkin);
        EXPECT_FALSE(bul<QPushButton>(&tab, "anahtarYukle")->isEnabled()) << "no key exists";
        // The connection fields stay editable in each row, otherwise a wrong address could not be
        // corrected.
        for (const char* alan : {"adres", "port", "depoYolu"})
            EXPECT_TRUE(bul<QWidget>(&tab, alan)->isEnabled()) << alan;
    }
}

// One megabyte here is 1024 stored units, and 0 means no limit. The label rounds down, so 1000
// shows as 0 MB/s, and "+" moves on to the next whole megabyte, 1024, rather than to 2024.
// Stepping down from 1024 arrives at 0, and stepping up stops at 102400.
TEST_F(SunucuAyarlariTest, UploadLimitsAreWholeMegabytesStoredAsKibibytes) {
    struct Durum {
        qint64 kayitli;
        const char* etiket;
        int tik; // clicks of "+" (negative: of "−")
        qint64 sonra;
        const char* sonraEtiket;
    } const durumlar[] = {
        {4096, "4 MB/s", 1, 5120, "5 MB/s"},         {0, "no limit", 1, 1024, "1 MB/s"},
        {1000, "0 MB/s", 1, 1024, "1 MB/s"},         {1024, "1 MB/s", -1, 0, "no limit"},
        {102400, "100 MB/s", 1, 102400, "100 MB/s"}, // never above 100
    };
    for (const Durum& d : durumlar) {
        SCOPED_TRACE(d.kayitli);
        SunucuAyari s;
        s.gunduzSiniri = d.kayitli;
        auto m = model(s);
        SunucuAyarlari tab(*m);
        auto* a = bul<QWidget>(&tab, "gunduzSiniri");
        // Searched inside this one stepper, because other steppers of the tab use the same child
        // names "etiket", "arti" and "eksi".
        auto* etiket = a->findChild<QLabel*>("etiket");
        EXPECT_EQ(etiket->text(), d.etiket);
        auto* dugme = a->findChild<QToolButton*>(d.tik > 0 ? "arti" : "eksi");
        for (int i = 0; i < std::abs(d.tik); ++i)
            QTest::mouseClick(dugme, Qt::LeftButton);
        // No save step comes between: the click itself must have written the file.
        EXPECT_EQ(sunucuKaydi().value("gunduzSiniri").toInteger(), d.sonra);
        EXPECT_EQ(etiket->text(), d.sonraEtiket);
    }
}

TEST_F(SunucuAyarlariTest, ScheduleHeartbeatAndWarningReachTheSettingsFile) {
    SunucuAyari s;
    s.heartbeat = "https://ornek.org/ping";
    auto m = model(s);
    SunucuAyarlari tab(*m);
    // Connected before the tab is shown, so an early answer from the pool is counted too.
    QSignalSpy cevap(&tab, &SunucuAyarlari::isBitti);
    tab.resize(560, 1100);
    tab.show();
    auto* gelismis = bul<QToolButton>(&tab, "gelismis");
    EXPECT_FALSE(bul<QWidget>(&tab, "gelismisKutusu")->isVisible());
    QTest::mouseClick(gelismis, Qt::LeftButton);
    EXPECT_TRUE(bul<QWidget>(&tab, "gelismisKutusu")->isVisible());
    BEKLE(cevap.count() > 0); // the keyring's and the key's answers from the pool
    // Linux's words for a connection that costs by volume, and no row of the folders uploaded first.
    const QString olculu = bul<QCheckBox>(&tab, "olculuBekle")->text();
    EXPECT_EQ(olculu, "Wait on a metered connection (hotspot, mobile data, or set as metered)");
    for (const QLabel* l : tab.findChildren<QLabel*>())
        EXPECT_NE(l->text(), "Uploaded first");
    EXPECT_EQ(tab.findChild<QLabel*>("calismaSeti"), nullptr);
    resimCek(&tab, "SunucuAyarlari-gelismis");

    // Clearing the heartbeat removes the key; a typed one is kept as typed.
    auto* heartbeat = bul<QLineEdit>(&tab, "heartbeat");
    heartbeat->selectAll();
    // The key has to disappear, not stay with an empty value. Typing afterwards keeps the leading
    // blank, which shows that the text is not trimmed.
    QTest::keyClick(heartbeat, Qt::Key_Delete);
    EXPECT_FALSE(sunucuKaydi().contains("heartbeat"));
    QTest::keyClicks(heartbeat, " https://a");
    EXPECT_EQ(sunucuKaydi().value("heartbeat").toString(), " https://a");

    // "At" only for a daily schedule; the hour is kept while hidden.
    auto* saat = bul<QTimeEdit>(&tab, "saat");
    // Changing the time stores hour and minute under two separate keys.
    saat->setTime(QTime(4, 15));
    EXPECT_EQ(sunucuKaydi().value("saat").toInteger(), 4);
    EXPECT_EQ(sunucuKaydi().value("dakika").toInteger(), 15);
    auto* zamanlama = bul<QComboBox>(&tab, "zamanlama");
    EXPECT_EQ(zamanlama->itemText(0), "Every hour");
    EXPECT_EQ(zamanlama->itemText(2), "Only when I click");
    zamanlama->setCurrentIndex(0);
    // Qt emits activated() for a user's choice but not for setCurrentIndex(), so the test sends it
    // by hand; both are needed to imitate a real selection.
    emit zamanlama->activated(0);
    EXPECT_EQ(sunucuKaydi().value("zamanlama").toString(), "saatlik");
    EXPECT_FALSE(saat->isVisible());
    EXPECT_EQ(sunucuKaydi().value("saat").toInteger(), 4);

    // The warning steps by 12 hours down to 0.
    auto* uyari = bul<QWidget>(&tab, "uyariSaat");
    // Five steps take off up to 60 hours; a click at 0 must leave the value there instead of going
    // negative.
    for (int i = 0; i < 5; ++i)
        QTest::mouseClick(uyari->findChild<QToolButton*>("eksi"), Qt::LeftButton);
    EXPECT_EQ(sunucuKaydi().value("uyariSaat").toInteger(), 0);
    EXPECT_EQ(uyari->findChild<QLabel*>("etiket")->text(), "Warn after 0 hours without a server backup");

    // The host name's placeholder is the name used while it is empty.
    EXPECT_EQ(bul<QLineEdit>(&tab, "host")->placeholderText(), m->ayarlar().sunucu.hostAdi());
}

TEST_F(SunucuAyarlariTest, ChosenKeyIsCheckedOffTheMainThreadAndStoredAbsolute) {
    const QString anahtar = o.yol("anahtarlar/id_test");
    QDir().mkpath(o.yol("anahtarlar"));
    // ssh-keygen also writes the public half to id_test.pub, which the first choice below picks.
    ASSERT_EQ(komut("/usr/bin/ssh-keygen", {"-q", "-t", "ed25519", "-N", "", "-f", anahtar}).kod, 0);
    QString secilen;
    SunucuIslemleri islemler;
    // Replaces the file dialog. The variable is captured by reference, so assigning it before a
    // click decides what the next choice returns.
    islemler.anahtarSec = [&](QWidget*) { return std::optional<QString>(secilen); };
    auto m = model(SunucuAyari{});
    SunucuAyarlari tab(*m, islemler);
    tab.show();
    EXPECT_FALSE(bul<QPushButton>(&tab, "kendiAnahtari")->isVisible());

    secilen = anahtar + ".pub";
    QTest::mouseClick(bul<QPushButton>(&tab, "anahtarSec"), Qt::LeftButton);
    // The check runs in the background, so the click returns before there is a message.
    BEKLE(tab.durum().has_value());
    EXPECT_EQ(tab.durum(), "This is the public key. Choose the file without “.pub”.");
    // A refused file must leave the stored settings untouched.
    EXPECT_FALSE(Ayarlar::yukle().sunucu.anahtar);

    secilen = anahtar;
    QTest::mouseClick(bul<QPushButton>(&tab, "anahtarSec"), Qt::LeftButton);
    // A message from the first choice is already there, so waiting for any message would end at
    // once; the wait is for a different one.
    BEKLE(tab.durum() != "This is the public key. Choose the file without “.pub”.");
    EXPECT_EQ(
        tab.durum(),
        "Key selected. If the server already knows this key, you do not need to upload it; click Test.");
    EXPECT_EQ(Ayarlar::yukle().sunucu.anahtar, anahtar);
    EXPECT_TRUE(Dosya::oku(Yol::gunluk())
                    .value_or(QString())
                    .contains("Server: existing SSH key selected: " + anahtar));
    EXPECT_TRUE(bul<QPushButton>(&tab, "kendiAnahtari")->isVisible());
    EXPECT_FALSE(bul<QPushButton>(&tab, "anahtarOlustur")->isVisible());

    // Going back to the app's own key clears the stored path and the message, and brings the
    // create button back.
    QTest::mouseClick(bul<QPushButton>(&tab, "kendiAnahtari"), Qt::LeftButton);
    EXPECT_FALSE(Ayarlar::yukle().sunucu.anahtar);
    EXPECT_FALSE(tab.durum());
    EXPECT_TRUE(bul<QPushButton>(&tab, "anahtarOlustur")->isVisible());
}

TEST_F(SunucuAyarlariTest, AnUnreachableServerCannotBeTrusted) {
    SunucuAyari s;
    s.adres = "root@127.0.0.1";
    s.port = 1; // nothing listens there
    auto m = model(s);
    SunucuAyarlari tab(*m);
    tab.show();
    QTest::mouseClick(bul<QPushButton>(&tab, "sunucuyuDenetle"), Qt::LeftButton);
    SunucuSayfasiGorunumu* sayfa = tab.sayfa();
    ASSERT_NE(sayfa, nullptr);
    auto* tamam = bul<QPushButton>(sayfa, "tamam");
    // Checked twice: while the answer is pending and again after the failure. Without an identity
    // to confirm, the button must not become available.
    EXPECT_FALSE(tamam->isEnabled());
    auto* hata = bul<QLabel>(sayfa, "sayfaHatasi");
    BEKLE(hata->isVisible());
    EXPECT_EQ(hata->text(), "The server could not be reached.");
    EXPECT_FALSE(tamam->isEnabled());
    resimCek(sayfa, "SunucuSayfasi-kimlik-ulasilamaz");
    QTest::mouseClick(bul<QPushButton>(sayfa, "iptal"), Qt::LeftButton);
    // The sheet goes away through the event loop, so its pointer is waited on. After cancelling
    // there must be neither a known-hosts file nor a message.
    BEKLE(tab.sayfa() == nullptr);
    EXPECT_FALSE(QFileInfo::exists(Ssh::bilinenler()));
    EXPECT_FALSE(tab.durum());
}

TEST(SunucuSayfasiTest, SheetWordsReadBack) {
    // Each word must read back to the sheet it was made from, so a new sheet needs an entry in
    // both directions.
    for (SunucuSayfasi s :
         {SunucuSayfasi::kimlik, SunucuSayfasi::anahtar, SunucuSayfasi::yeni, SunucuSayfasi::bagla})
        EXPECT_EQ(SunucuSayfalari::coz(SunucuSayfalari::metin(s)), s);
    EXPECT_EQ(SunucuSayfalari::coz("Kimlik"), std::nullopt);
    EXPECT_EQ(SunucuSayfalari::coz(""), std::nullopt);
}

// The generated repository password leaves the sheet only marked as a secret: through the button,
// the label's own menu and the copy keys; the label cannot be selected (a selection is an unmarked
// copy, on X11 at once).
TEST_F(SunucuAyarlariTest, EveryCopyOfTheGeneratedPasswordIsMarkedSecret) {
    SunucuAyari s;
    s.adres = "u@h";
    auto m = model(s);
    SunucuIstekleri istekler(*m);
    // The sheet works through the request object and that one through the model, so they are
    // declared in this order and destroyed in reverse.
    SunucuSayfasiGorunumu sayfa(istekler, SunucuSayfasi::yeni);
    sayfa.show();
    sayfa.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sayfa)); // shortcuts reach the active window only
    auto* etiket = bul<QLabel>(&sayfa, "uretilenParola");
    const QString parola = etiket->text();
    ASSERT_FALSE(parola.isEmpty());
    EXPECT_EQ(etiket->textInteractionFlags() & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard),
              Qt::TextInteractionFlags());
    // Both parts matter: the text shows that the password was copied, and the
    // "x-kde-passwordManagerHint" entry asks clipboard managers not to keep it in their history.
    auto isaretli = [&] {
        const QMimeData* v = QApplication::clipboard()->mimeData();
        return v && v->text() == parola && v->data("x-kde-passwordManagerHint") == "secret";
    };
    auto* eylem = etiket->findChild<QAction*>("parolayiKopyala");
    ASSERT_TRUE(eylem);
    EXPECT_TRUE(etiket->actions().contains(eylem)); // the label's menu
    // Within this test the local name hides the Yol used for paths elsewhere in the file.
    struct Yol {
        const char* ad;
        std::function<void()> kopyala;
    } const yollar[] = {
        {"button", [&] { QTest::mouseClick(bul<QPushButton>(&sayfa, "kopyala"), Qt::LeftButton); }},
        {"menu", [&] { eylem->trigger(); }},
        {"keys",
         [&] {
             // The keys go to the widget with the focus, as a real key press would, or to the
             // sheet when nothing has it.
             QTest::keySequence(QApplication::focusWidget() ? QApplication::focusWidget() : &sayfa,
                                QKeySequence::Copy);
         }},
    };
    for (const Yol& y : yollar) {
        SCOPED_TRACE(y.ad);
        // Overwrites the result of the previous route, which would otherwise satisfy the check
        // even if this route copied nothing.
        QApplication::clipboard()->setText("baska");
        y.kopyala();
        EXPECT_TRUE(isaretli());
    }
    sayfa.reject();
}
