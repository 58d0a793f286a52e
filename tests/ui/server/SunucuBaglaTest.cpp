// Connecting to an existing repository from its sheet, against real restic on the loopback sshd:
// the found snapshots, the choice when they come from another computer, a wrong password that
// never replaces the stored one, and an empty repository.

#include "server/DepoParola.h"
#include "tests/ui/server/SunucuPencereOrtami.h"
#include "tests/support/TestGrubu.h"
#include "ui/server/SunucuAyarlari.h"
#include "ui/server/SunucuSayfasiGorunumu.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

// The object name is the link to the widgets, so renaming one there breaks the lookup here. A miss
// is recorded as a failure and gives null.
template <class T> T* bul(QWidget* ust, const char* ad) {
    T* w = ust->findChild<T*>(QString::fromLatin1(ad));
    EXPECT_NE(w, nullptr) << ad;
    return w;
}

} // namespace

// A loopback sshd and a restic repository behind it.
OMBREL_TEST_GRUBU(SunucuBaglaTest, "root;slow");
class SunucuBaglaTest : public SunucuPencereTest {
protected:
    // Opens the sheet and runs its first step with `girilen`.
    SunucuSayfasiGorunumu* baglan(SunucuAyarlari& tab, const QString& girilen) {
        // Gives null when no sheet opened, which the callers assert. Otherwise it returns right
        // after the click, before the repository has answered, so callers must wait for either the
        // error label or the button's new text.
        QTest::mouseClick(bul<QPushButton>(&tab, "mevcutDepo"), Qt::LeftButton);
        SunucuSayfasiGorunumu* sayfa = tab.sayfa();
        if (!sayfa) return nullptr;
        auto* tamam = bul<QPushButton>(sayfa, "tamam");
        EXPECT_EQ(tamam->text(), "Connect");
        // The button becomes usable through typing, so the password must be entered before the
        // click; a click on a disabled button has no effect.
        EXPECT_FALSE(tamam->isEnabled()) << "no password typed";
        QTest::keyClicks(bul<QLineEdit>(sayfa, "parolaAlani"), girilen);
        QTest::mouseClick(tamam, Qt::LeftButton);
        return sayfa;
    }
};

TEST_F(SunucuBaglaTest, AnotherComputersRepositoryShowsItsNameAndTheUserChooses) {
    kur();
    // Five backups are one more than the sheet lists, so the total and the shortened list can be
    // told apart. The file changes each round, which gives every backup new content.
    for (int i = 0; i < 5; ++i) {
        o.dosya("ev/Belgeler/mektup.txt", QByteArray::number(i));
        yedekle("baska-pc");
    }
    auto m = modelKur(ajan);
    SunucuAyarlari tab(*m);
    tab.show();
    // The tab learns about the password in the background; the row is usable once that answer is
    // in.
    BEKLE(bul<QWidget>(&tab, "yedekSatiri")->isEnabled());

    // A wrong password is refused, and the stored one stays.
    SunucuSayfasiGorunumu* sayfa = baglan(tab, "yanlis parola");
    ASSERT_NE(sayfa, nullptr);
    auto* hata = bul<QLabel>(sayfa, "sayfaHatasi");
    BEKLE(hata->isVisible());
    EXPECT_FALSE(hata->text().isEmpty());
    // Read from the password store itself, not from the sheet: the refused entry must not have
    // been saved on the way.
    EXPECT_EQ(DepoParola::oku(ayarlar.sunucu.depo()), parola);
    QTest::mouseClick(bul<QPushButton>(sayfa, "iptal"), Qt::LeftButton);
    BEKLE(tab.sayfa() == nullptr);

    const QString bizim = ayarlar.sunucu.hostAdi();
    struct Durum {
        const char* secim;
        QString host;  // stored afterwards
        QString devam; // the name the sheet says it continues as
    } const durumlar[] = {{"hostKendi", "", bizim}, {"hostBaska", "baska-pc", "baska-pc"}};
    for (const Durum& d : durumlar) {
        SCOPED_TRACE(d.secim);
        // Puts the settings back before each choice. Otherwise the second round would start from
        // the host and the switch that the first round stored, and the final checks could pass
        // without the sheet doing anything.
        Ayarlar a = m->ayarlar();
        a.sunucu.host.clear();
        a.sunucu.etkin = false;
        m->ayarlarAta(a);
        m->kaydet();
        sayfa = baglan(tab, parola);
        ASSERT_NE(sayfa, nullptr);
        auto* tamam = bul<QPushButton>(sayfa, "tamam");
        // The same button serves both steps. Its new text is the sign that the password was
        // accepted and the snapshots were read.
        BEKLE(tamam->text() == "Use This Repository");
        EXPECT_EQ(bul<QLabel>(sayfa, "bulunanSayisi")->text(), "5 backups found.");
        const auto satirlar = sayfa->findChildren<QLabel*>("bulunanSatiri");
        ASSERT_EQ(satirlar.size(), 4) << "the newest four";
        for (QLabel* l : satirlar)
            EXPECT_TRUE(l->text().endsWith(" · baska-pc · yazan:ombrel")) << l->text().toStdString();
        auto* kendi = bul<QRadioButton>(sayfa, "hostKendi");
        auto* baska = bul<QRadioButton>(sayfa, "hostBaska");
        EXPECT_TRUE(kendi->isVisible() && baska->isVisible());
        EXPECT_TRUE(kendi->isChecked()) << "another computer's name is never taken unasked";
        EXPECT_TRUE(baska->text().contains("“baska-pc”")) << baska->text().toStdString();
        // In the first round this clicks the option that is already chosen, which must leave it
        // chosen.
        QTest::mouseClick(bul<QRadioButton>(sayfa, d.secim), Qt::LeftButton);
        EXPECT_EQ(bul<QLabel>(sayfa, "devamSatiri")->text(),
                  "Ombrel continues as “" + d.devam +
                      "”. If another program also writes to this repository, turn it off.");
        // After the first step the password is fixed, so the one that gets stored is the one that
        // opened the repository.
        EXPECT_TRUE(bul<QLineEdit>(sayfa, "parolaAlani")->isReadOnly());
        resimCek(sayfa, QStringLiteral("SunucuSayfasi-bagla-") + QLatin1String(d.secim));
        QTest::mouseClick(tamam, Qt::LeftButton);
        BEKLE(tab.sayfa() == nullptr);
        const Ayarlar sonra = Ayarlar::yukle();
        // Keeping the own name is stored as an empty host, for which hostAdi() supplies the name;
        // the other choice stores "baska-pc" literally.
        EXPECT_EQ(sonra.sunucu.host, d.host);
        EXPECT_TRUE(sonra.sunucu.etkin);
        EXPECT_EQ(tab.durum(), "Connected as “" + d.devam + "”. The next backup only uploads what changed.");
    }
}

// With no snapshots there is no foreign name to offer, so the sheet shows no choice and goes
// straight to this computer's name.
TEST_F(SunucuBaglaTest, AnEmptyRepositoryContinuesUnderThisComputersName) {
    kur();
    auto m = modelKur(ajan);
    SunucuAyarlari tab(*m);
    tab.show();
    BEKLE(bul<QWidget>(&tab, "yedekSatiri")->isEnabled());
    SunucuSayfasiGorunumu* sayfa = baglan(tab, parola);
    ASSERT_NE(sayfa, nullptr);
    // An empty repository is not an error: the first step must succeed and lead to the same second
    // step.
    BEKLE(bul<QPushButton>(sayfa, "tamam")->text() == "Use This Repository");
    EXPECT_EQ(bul<QLabel>(sayfa, "bulunanSayisi")->text(), "0 backups found.");
    EXPECT_TRUE(sayfa->findChildren<QLabel*>("bulunanSatiri").isEmpty());
    EXPECT_FALSE(bul<QRadioButton>(sayfa, "hostBaska")->isVisible());
    EXPECT_EQ(bul<QLabel>(sayfa, "devamSatiri")->text(),
              "Ombrel continues as “" + ayarlar.sunucu.hostAdi() +
                  "”. If another program also writes to this repository, turn it off.");
    resimCek(sayfa, "SunucuSayfasi-bagla-bos");
    QTest::mouseClick(bul<QPushButton>(sayfa, "tamam"), Qt::LeftButton);
    BEKLE(tab.sayfa() == nullptr);
    // The host stays empty in the file although the sheet displayed a name, as with the own-name
    // choice above.
    EXPECT_EQ(Ayarlar::yukle().sunucu.host, "");
}
