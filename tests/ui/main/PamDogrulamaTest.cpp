// The owner's proof by password: the dialog, a wrong then a right password, and cancelling.

#include "ui/main/PamDogrulama.h"

#include "app/model/ParolaBeklemesi.h"
#include "tests/support/ElleSaat.h"
#include "tests/support/GeciciOrtam.h"
#include "tests/ui/main/YedekliDepo.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <chrono>
#include <gtest/gtest.h>

namespace {

QDialog* soru() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "parolaSorusu" && w->isVisible()) return static_cast<QDialog*>(w);
    return nullptr;
}

// Each test in a state folder of its own: the wait after wrong passwords is kept there.
class PamDogrulamaTest : public ::testing::Test {
protected:
    GeciciOrtam ortam;
};

} // namespace

TEST_F(PamDogrulamaTest, WrongPasswordAsksAgainRightOneAnswersOnce) {
    QStringList denenen;
    PamDogrulama d([&](const QString& kullanici, const QString& parola) {
        EXPECT_EQ(kullanici, GirisParolasi::kullanici());
        denenen << parola;
        return parola == "dogru parola";
    });
    QList<bool> cevaplar;
    d.dogrula("open your backups", [&](bool c) { cevaplar << c; });
    QDialog* s = soru();
    ASSERT_NE(s, nullptr);
    auto* alan = s->findChild<QLineEdit*>("parolaAlani");
    EXPECT_EQ(alan->echoMode(), QLineEdit::Password);
    QTest::keyClicks(alan, "yanlis");
    QTest::mouseClick(s->findChild<QPushButton*>("parolaTamam"), Qt::LeftButton);
    ASSERT_TRUE(bekle([&] { return s->findChild<QLabel*>("parolaHata")->isVisible(); }));
    EXPECT_TRUE(cevaplar.isEmpty());
    EXPECT_TRUE(alan->text().isEmpty());
    QTest::keyClicks(alan, "dogru parola");
    QTest::mouseClick(s->findChild<QPushButton*>("parolaTamam"), Qt::LeftButton);
    ASSERT_TRUE(bekle([&] { return !cevaplar.isEmpty(); }));
    EXPECT_EQ(cevaplar, QList<bool>{true});
    EXPECT_EQ(denenen, (QStringList{"yanlis", "dogru parola"}));
    ASSERT_TRUE(bekle([] { return soru() == nullptr; }));
    EXPECT_EQ(cevaplar.size(), 1);
}

TEST_F(PamDogrulamaTest, TheBackupsPasswordIsTakenWhenPamRefusesAndNoLineIsCut) {
    // PAM first, then the backup's password; the dialog says it takes either, and no line of it is
    // cut once the error line has appeared.
    QStringList pamDenenen, yedekDenenen;
    PamDogrulama d([&](const QString&, const QString& parola) {
        pamDenenen << parola;
        return parola == "giris";
    });
    auto yedek = [&](const QString& parola) {
        yedekDenenen << parola;
        return parola == "yedek parolasi";
    };
    for (const QString& dogru : {QStringLiteral("giris"), QStringLiteral("yedek parolasi")}) {
        pamDenenen.clear();
        yedekDenenen.clear();
        QList<bool> cevaplar;
        d.yedekParolasiyla("open your backups", yedek, [&](bool c) { cevaplar << c; });
        QDialog* s = soru();
        ASSERT_NE(s, nullptr);
        EXPECT_TRUE(s->findChild<QLabel*>("parolaMetni")
                        ->text()
                        .contains("the password you log in with, or "
                                  "the backup's password"));
        auto* alan = s->findChild<QLineEdit*>("parolaAlani");
        QTest::keyClicks(alan, "yanlis");
        QTest::mouseClick(s->findChild<QPushButton*>("parolaTamam"), Qt::LeftButton);
        ASSERT_TRUE(bekle([&] { return s->findChild<QLabel*>("parolaHata")->isVisible(); }));
        QApplication::processEvents();
        for (QLabel* l : s->findChildren<QLabel*>()) {
            if (!l->isVisible() || !l->wordWrap()) continue;
            EXPECT_GE(l->height(), l->heightForWidth(l->width())) << l->text().toStdString();
        }
        EXPECT_FALSE(s->findChild<QWidget*>("parolaDenetleniyor")->isVisible());
        QTest::keyClicks(alan, dogru);
        QTest::mouseClick(s->findChild<QPushButton*>("parolaTamam"), Qt::LeftButton);
        ASSERT_TRUE(bekle([&] { return !cevaplar.isEmpty(); }));
        EXPECT_EQ(cevaplar, QList<bool>{true});
        EXPECT_EQ(pamDenenen, (QStringList{"yanlis", dogru}));
        // The backup's password is tried only where PAM refused.
        EXPECT_EQ(yedekDenenen, dogru == "giris" ? QStringList{"yanlis"} : (QStringList{"yanlis", dogru}));
        ASSERT_TRUE(bekle([] { return soru() == nullptr; }));
    }
}

TEST_F(PamDogrulamaTest, TheWaitStartsAfterTheThirdWrongPasswordAndGrows) {
    using namespace std::chrono_literals;
    const struct {
        int yanlis;
        std::chrono::milliseconds bekleme;
    } satirlar[] = {{0, 0ms}, {1, 0ms}, {2, 0ms}, {3, 5s}, {4, 10s}, {5, 20s}, {9, 5min}, {1000, 5min}};
    for (const auto& s : satirlar)
        EXPECT_EQ(ParolaBeklemesi::sure(s.yanlis), s.bekleme) << s.yanlis;
}

namespace {

// Types `parola` into the open question and presses Unlock; waits until the answer came back.
void dene(QDialog* s, const QString& parola) {
    auto* alan = s->findChild<QLineEdit*>("parolaAlani");
    ASSERT_TRUE(alan->isEnabled());
    QTest::keyClicks(alan, parola);
    QTest::mouseClick(s->findChild<QPushButton*>("parolaTamam"), Qt::LeftButton);
    const QPointer<QDialog> p(s);
    ASSERT_TRUE(
        bekle([&] { return !p || !p->isVisible() || p->findChild<QLabel*>("parolaHata")->isVisible(); }));
}

bool bekliyor(QDialog* s) {
    return !s->findChild<QLineEdit*>("parolaAlani")->isEnabled() &&
           !s->findChild<QPushButton*>("parolaTamam")->isEnabled() &&
           s->findChild<QLabel*>("parolaHata")->text().contains("try again in");
}

} // namespace

TEST_F(PamDogrulamaTest, AfterThreeWrongPasswordsEachTryWaitsAndAnotherDialogWaitsToo) {
    using namespace std::chrono_literals;
    QStringList denenen;
    auto denetle = [&](const QString&, const QString& parola) {
        denenen << parola;
        return parola == "dogru";
    };
    {
        // A wait longer than the test: nothing is checked while it runs, in this dialog or the next.
        QList<int> sorulan;
        PamDogrulama d(denetle, nullptr, [&](int yanlis) {
            sorulan << yanlis;
            return yanlis < 3 ? 0ms : 1h;
        });
        d.yedekParolasiyla(
            "open your backups", [&](const QString&) { return false; }, [](bool) {});
        QDialog* s = soru();
        ASSERT_NE(s, nullptr);
        for (int i = 0; i < 3; ++i) {
            ASSERT_FALSE(bekliyor(s)) << i;
            dene(s, QStringLiteral("yanlis%1").arg(i));
            ASSERT_EQ(denenen.size(), i + 1);
        }
        EXPECT_EQ(sorulan, (QList<int>{1, 2, 3}));
        ASSERT_TRUE(bekliyor(s)) << s->findChild<QLabel*>("parolaHata")->text().toStdString();
        EXPECT_TRUE(s->findChild<QLabel*>("parolaHata")->text().contains("3600 seconds"));
        // Neither Enter (the focus is on Cancel now) nor the button box's own signal tries a password
        // or closes the question.
        EXPECT_EQ(QApplication::focusWidget(), s->findChild<QPushButton*>("parolaIptal"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        s->findChild<QDialogButtonBox*>()->accepted();
        QApplication::processEvents();
        EXPECT_EQ(denenen.size(), 3);
        ASSERT_EQ(soru(), s);
        s->close();
        ASSERT_TRUE(bekle([] { return soru() == nullptr; }));
        QList<bool> cevaplar;
        d.dogrula("open your backups", [&](bool c) { cevaplar << c; });
        s = soru();
        ASSERT_NE(s, nullptr);
        EXPECT_TRUE(bekliyor(s));
        s->findChild<QPushButton*>("parolaIptal")->click();
        EXPECT_EQ(cevaplar, QList<bool>{false});
        EXPECT_EQ(denenen.size(), 3);
    }
    denenen.clear();
    // Another user's count (the one above is kept in the state folder).
    QFile::remove(ParolaBeklemesi::yol());
    {
        // Short waits: the field comes back by itself when one is over, a right password answers,
        // and it clears the count.
        QList<int> sorulan;
        PamDogrulama d(denetle, nullptr, [&](int yanlis) {
            sorulan << yanlis;
            return yanlis < 3 ? 0ms : 50ms;
        });
        QList<bool> cevaplar;
        d.dogrula("open your backups", [&](bool c) { cevaplar << c; });
        QDialog* s = soru();
        ASSERT_NE(s, nullptr);
        for (int i = 0; i < 4; ++i) {
            ASSERT_TRUE(bekle([&] { return !bekliyor(s); })) << i;
            dene(s, "yanlis");
        }
        ASSERT_TRUE(bekle([&] { return !bekliyor(s); }));
        EXPECT_EQ(s->findChild<QLabel*>("parolaHata")->text(), "Wrong password. Try again.");
        dene(s, "dogru");
        ASSERT_TRUE(bekle([&] { return !cevaplar.isEmpty(); }));
        EXPECT_EQ(cevaplar, QList<bool>{true});
        EXPECT_EQ(denenen.size(), 5);
        ASSERT_TRUE(bekle([] { return soru() == nullptr; }));
        d.dogrula("open your backups", [](bool) {});
        s = soru();
        ASSERT_NE(s, nullptr);
        dene(s, "yanlis");
        EXPECT_EQ(sorulan, (QList<int>{1, 2, 3, 4, 1}));
        s->close();
    }
}

TEST_F(PamDogrulamaTest, CancelAnswersFalse) {
    PamDogrulama d([](const QString&, const QString&) { return true; });
    QList<bool> cevaplar;
    d.dogrula("open your backups", [&](bool c) { cevaplar << c; });
    QDialog* s = soru();
    ASSERT_NE(s, nullptr);
    QTest::mouseClick(s->findChild<QPushButton*>("parolaIptal"), Qt::LeftButton);
    EXPECT_EQ(cevaplar, QList<bool>{false});
}

// The wait is kept in the state folder: a window started again (another object, sharing nothing
// with the first but that folder) waits out the rest of it, by the clock the test sets.
TEST_F(PamDogrulamaTest, AWindowStartedAgainWaitsOutTheWaitTheLastOneBegan) {
    using namespace std::chrono_literals;
    ElleSaat saat;
    const auto yanlisHep = [](const QString&, const QString&) { return false; };
    const auto bekleme = [](int yanlis) { return yanlis < 3 ? 0ms : 1h; };
    {
        PamDogrulama ilk(yanlisHep, nullptr, bekleme, &saat);
        ilk.dogrula("open your backups", [](bool) {});
        QDialog* s = soru();
        ASSERT_NE(s, nullptr);
        for (int i = 0; i < 3; ++i)
            dene(s, QStringLiteral("yanlis%1").arg(i));
        ASSERT_TRUE(bekliyor(s));
        s->close();
        ASSERT_TRUE(bekle([] { return soru() == nullptr; }));
    }
    EXPECT_TRUE(QFileInfo::exists(ParolaBeklemesi::yol()));
    saat.ilerle(1800);
    PamDogrulama yeni(yanlisHep, nullptr, bekleme, &saat);
    yeni.dogrula("open your backups", [](bool) {});
    QDialog* s = soru();
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(bekliyor(s));
    // Nothing was typed here: the wait, not a wrong password.
    EXPECT_EQ(s->findChild<QLabel*>("parolaHata")->text(),
              "Too many wrong tries: try again in 1800 seconds.");
    saat.ilerle(1799);
    EXPECT_EQ(s->findChild<QLabel*>("parolaHata")->text(), "Too many wrong tries: try again in 1 second.");
    saat.ilerle(1);
    EXPECT_FALSE(bekliyor(s));
    EXPECT_TRUE(s->findChild<QLineEdit*>("parolaAlani")->isEnabled());
    // Over: the line goes, as nothing wrong was typed into this dialog.
    EXPECT_TRUE(s->findChild<QLabel*>("parolaHata")->isHidden());
    s->close();
}
