// The owner's proof by password: the dialog, a wrong then a right password, and cancelling.

#include "ui/main/PamDogrulama.h"

#include "tests/ui/main/YedekliDepo.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QDialog* soru() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "parolaSorusu" && w->isVisible()) return static_cast<QDialog*>(w);
    return nullptr;
}

} // namespace

TEST(PamDogrulamaTest, WrongPasswordAsksAgainRightOneAnswersOnce) {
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

TEST(PamDogrulamaTest, TheBackupsPasswordIsTakenWhenPamRefusesAndNoLineIsCut) {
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

TEST(PamDogrulamaTest, CancelAnswersFalse) {
    PamDogrulama d([](const QString&, const QString&) { return true; });
    QList<bool> cevaplar;
    d.dogrula("open your backups", [&](bool c) { cevaplar << c; });
    QDialog* s = soru();
    ASSERT_NE(s, nullptr);
    QTest::mouseClick(s->findChild<QPushButton*>("parolaIptal"), Qt::LeftButton);
    EXPECT_EQ(cevaplar, QList<bool>{false});
}
