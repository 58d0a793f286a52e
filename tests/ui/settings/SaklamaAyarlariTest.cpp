/*
 * Exercises the retention tab: the five count steppers, the thinning check box, the defaults
 * button and a save that fails. The helpers find a row's widgets by the same name that keys its
 * count in the file, so one string links click, label and JSON. Where a test must know whether a
 * click wrote anything, it deletes the file first and then looks for it.
 */
#include "tests/ui/settings/AyarlarDuzenegi.h"
#include "ui/settings/Adimlayici.h"
#include "ui/settings/SaklamaAyarlari.h"

#include <QCheckBox>
#include <QDir>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QProcess>

namespace {

class SaklamaAyarlariTest : public SekmeDuzenegi<SaklamaAyarlari> {
protected:
    // Gives null when no child has that name, and the callers use the result unchecked, so a
    // renamed widget crashes the test instead of failing it.
    QLabel* deger(const char* ad) { return sekme()->findChild<QLabel*>(QStringLiteral("deger_") + ad); }
    Adimlayici* adim(const char* ad) { return sekme()->findChild<Adimlayici*>(QStringLiteral("adim_") + ad); }
    // Returns 0 for a missing section or key as well as for a stored 0.
    qint64 kayitli(const char* ad) {
        return dosya()[QStringLiteral("saklama")].toObject()[QLatin1String(ad)].toInteger();
    }
};

} // namespace

TEST_F(SaklamaAyarlariTest, EachStepperClickIsOneSaveWithinZeroTo999) {
    Ayarlar a = m->ayarlar();
    // The order is hourly, daily, weekly, monthly, yearly, which puts rows at both limits: 0 and
    // 999.
    a.saklama = {1, 0, 999, 12, 0};
    ayarlaVeKaydet(a);
    // The rows run in order on one tab, so a later row starts from the count an earlier one left:
    // saatlik goes 1 to 0 in the first and stays at 0 in the second.
    struct Durum {
        const char* ad;
        bool arttir;
        QString gosterilen; // after the click
        bool kaydedildi;    // the click wrote the file
        qint64 dosyada;     // the count in the file afterwards, when written
    } const durumlar[] = {
        {"saatlik", false, QStringLiteral("all"), true, 0},  // 1 -> 0 shows "all"
        {"saatlik", false, QStringLiteral("all"), false, 0}, // at 0 nothing happens
        {"gunluk", true, QStringLiteral("1"), true, 1},
        {"haftalik", true, QStringLiteral("999"), false, 0}, // at 999 nothing more
        {"haftalik", false, QStringLiteral("998"), true, 998},
        {"aylik", true, QStringLiteral("13"), true, 13},
        {"yillik", true, QStringLiteral("1"), true, 1},
    };
    for (const Durum& d : durumlar) {
        SCOPED_TRACE(std::string(d.ad) + (d.arttir ? " +" : " -"));
        dosyayiSil();
        QTest::mouseClick(d.arttir ? adim(d.ad)->arttir() : adim(d.ad)->azalt(), Qt::LeftButton);
        EXPECT_EQ(deger(d.ad)->text(), d.gosterilen);
        // Stops the test on a mismatch, so the count is read only from a file that this click
        // wrote.
        ASSERT_EQ(dosyaVar(), d.kaydedildi);
        if (d.kaydedildi) {
            EXPECT_EQ(kayitli(d.ad), d.dosyada);
        }
    }
}

TEST_F(SaklamaAyarlariTest, ThinningOffGreysTheRowsButKeepsTheirValues) {
    auto* seyrelt = sekme()->findChild<QCheckBox*>(QStringLiteral("seyrelt"));
    ASSERT_TRUE(seyrelt->isChecked());
    seyrelt->click();
    // The fallback true makes a missing key fail the check.
    EXPECT_FALSE(dosya()[QStringLiteral("seyrelt")].toBool(true));
    // Disabling a row also disables the widgets inside it, which is why the button and label are
    // checked too.
    for (const char* ad : {"saatlik", "gunluk", "haftalik", "aylik", "yillik"}) {
        auto* satir = sekme()->findChild<QWidget*>(QStringLiteral("satir_") + ad);
        EXPECT_FALSE(satir->isEnabled()) << ad;
        EXPECT_FALSE(adim(ad)->arttir()->isEnabled()) << ad;
        EXPECT_FALSE(sekme()->findChild<QLabel*>(QStringLiteral("etiket_") + ad)->isEnabled()) << ad;
    }
    EXPECT_EQ(deger("saatlik")->text(), QStringLiteral("24"));
    EXPECT_EQ(deger("yillik")->text(), QStringLiteral("all"));
    // A disabled stepper does not change the count.
    dosyayiSil();
    QTest::mouseClick(adim("gunluk")->arttir(), Qt::LeftButton);
    EXPECT_FALSE(dosyaVar());
    // Turning thinning back on must bring back the stored 30, not 31 from the click on the
    // disabled button.
    seyrelt->click();
    EXPECT_TRUE(adim("gunluk")->arttir()->isEnabled());
    EXPECT_EQ(deger("gunluk")->text(), QStringLiteral("30"));
}

TEST_F(SaklamaAyarlariTest, RestoreDefaultsTurnsThinningOnAndWritesOnce) {
    Ayarlar a = m->ayarlar();
    a.seyrelt = false;
    // Each count differs from its default, so a value left untouched by the button cannot pass
    // below.
    a.saklama = {5, 6, 7, 8, 9};
    ayarlaVeKaydet(a);
    int degisimler = 0;
    QObject::connect(m.get(), &Model::ayarlarDegisti, [&] { ++degisimler; });
    sekme()->findChild<QPushButton*>(QStringLiteral("varsayilanlar"))->click();
    EXPECT_EQ(degisimler, 2);
    const QJsonObject s = dosya()[QStringLiteral("saklama")].toObject();
    EXPECT_EQ(s[QStringLiteral("saatlik")].toInteger(), 24);
    EXPECT_EQ(s[QStringLiteral("gunluk")].toInteger(), 30);
    EXPECT_EQ(s[QStringLiteral("haftalik")].toInteger(), 12);
    EXPECT_EQ(s[QStringLiteral("aylik")].toInteger(), 12);
    EXPECT_EQ(s[QStringLiteral("yillik")].toInteger(), 0);
    EXPECT_TRUE(dosya()[QStringLiteral("seyrelt")].toBool());
    EXPECT_EQ(deger("yillik")->text(), QStringLiteral("all"));
    EXPECT_TRUE(adim("saatlik")->isEnabled());
}

TEST_F(SaklamaAyarlariTest, AFailedSaveTellsTheUserAndKeepsTheEditedValue) {
    // The tab is built and the folder created before the lock, so the click is the first thing to
    // meet the refusal.
    sekme();
    QDir().mkpath(ortam.durum());
    // An immutable state folder refuses every new file, even root's.
    const QString chattr = QStringLiteral("/usr/bin/chattr");
    if (QProcess::execute(chattr, {QStringLiteral("+i"), ortam.durum()}) != 0)
        GTEST_SKIP()
            << "the state folder cannot be made immutable here (needs root and a file system with chattr)";
    // Clears the flag on the way out of the test, also after a failure; otherwise the folder could
    // not be emptied or deleted. It is created only once the lock has succeeded.
    struct Geri {
        QString c, yol;
        ~Geri() { QProcess::execute(c, {QStringLiteral("-i"), yol}); }
    } const geri{chattr, ortam.durum()};
    // One step from the default 24 gives 25, which must survive in the model and the label
    // although it could not be written.
    QTest::mouseClick(adim("saatlik")->arttir(), Qt::LeftButton);
    EXPECT_TRUE(m->mesaj().has_value());
    EXPECT_EQ(m->ayarlar().saklama.saatlik, 25);
    EXPECT_EQ(deger("saatlik")->text(), QStringLiteral("25"));
}
