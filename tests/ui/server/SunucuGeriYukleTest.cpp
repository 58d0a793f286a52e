// The restore page against a real repository on the loopback sshd: the snapshots newest first,
// a snapshot's folders walked down and up, an item put back in place with the current one kept and
// recorded, and what the page does with items outside the source folders and with a late listing.

#include "core/Dosya.h"
#include "core/GeriYukle.h"
#include "server/DepoParola.h"
#include "tests/ui/server/SunucuPencereOrtami.h"
#include "tests/support/TestGrubu.h"
#include "ui/server/SunucuGeriYukle.h"

#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

template <class T> T* bul(QWidget* ust, const char* ad) {
    T* w = ust->findChild<T*>(QString::fromLatin1(ad));
    EXPECT_NE(w, nullptr) << ad;
    return w;
}

QStringList satirlar(QListWidget* l) {
    QStringList r;
    for (int i = 0; i < l->count(); ++i)
        r << l->item(i)->text();
    return r;
}

QListWidgetItem* satir(QListWidget* l, const QString& metin) {
    for (int i = 0; i < l->count(); ++i)
        if (l->item(i)->text() == metin) return l->item(i);
    ADD_FAILURE() << "no row " << metin.toStdString();
    return nullptr;
}

void sec(QListWidget* l, QListWidgetItem* o) {
    ASSERT_NE(o, nullptr);
    QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, l->visualItemRect(o).center());
}

} // namespace

// A loopback sshd and a restic repository behind it.
OMBREL_TEST_GRUBU(SunucuGeriYukleTest, "root;slow");
class SunucuGeriYukleTest : public SunucuPencereTest {};

TEST_F(SunucuGeriYukleTest, SnapshotsFoldersAndReplaceInPlace) {
    kur();
    o.dosya("ev/Belgeler/mektup.txt", "ilk\n");
    o.dosya("ev/Belgeler/alt/derin.txt", "derin\n");
    yedekle(ayarlar.sunucu.hostAdi());
    o.dosya("ev/Belgeler/mektup.txt", "ikinci\n");
    yedekle("baska-pc");
    o.dosya("ev/Belgeler/mektup.txt", "şimdiki\n");

    auto m = modelKur(ajan);
    const QString hedefKlasor = o.yol("kayit-yeri");
    QDir().mkpath(hedefKlasor);
    QStringList gosterilen;
    SunucuIslemleri islemler;
    islemler.klasorSec = [&](QWidget*) { return std::optional<QString>(hedefKlasor); };
    islemler.goster = [&](const QString& yol) { gosterilen << yol; };
    SunucuGeriYukle sayfa(*m, islemler);
    sayfa.resize(900, 560);
    sayfa.show();
    auto* liste = bul<QListWidget>(&sayfa, "snapshotListesi");
    BEKLE(sayfa.liste().has_value());
    ASSERT_EQ(liste->count(), 2);
    // Newest first; the second line names the host, the hidden "yazan:" and "makine:" tags left out.
    EXPECT_TRUE(liste->item(0)->data(Qt::AccessibleTextRole).toString().endsWith("\n · baska-pc"))
        << liste->item(0)->data(Qt::AccessibleTextRole).toString().toStdString();
    EXPECT_TRUE(
        liste->item(1)->data(Qt::AccessibleTextRole).toString().endsWith("\n · " + ayarlar.sunucu.hostAdi()));
    EXPECT_EQ(bul<QLabel>(&sayfa, "secimYokBaslik")->text(), "Choose a Backup");
    EXPECT_TRUE(bul<QWidget>(&sayfa, "secimYok")->isVisible());
    resimCek(&sayfa, "SunucuGeriYukle-liste");

    // The older snapshot opens at its first path; folders first.
    sec(liste, liste->item(1));
    auto* ogeler = bul<QListWidget>(&sayfa, "klasorListesi");
    BEKLE(sayfa.icerik().has_value());
    EXPECT_EQ(sayfa.klasor(), kaynak);
    EXPECT_EQ(satirlar(ogeler), (QStringList{"alt", "mektup.txt"}));
    auto* yukari = bul<QToolButton>(&sayfa, "yukari");
    EXPECT_FALSE(yukari->isEnabled()) << "the snapshot's own path is the top";
    auto* yerineKoy = bul<QPushButton>(&sayfa, "yerineKoy");
    EXPECT_FALSE(yerineKoy->isEnabled());

    // Down into a folder by a double click, and up again.
    QListWidgetItem* alt = satir(ogeler, "alt");
    ASSERT_NE(alt, nullptr);
    sec(ogeler, alt);
    QTest::mouseDClick(ogeler->viewport(), Qt::LeftButton, {}, ogeler->visualItemRect(alt).center());
    BEKLE(sayfa.klasor() == kaynak + "/alt" && sayfa.icerik().has_value());
    EXPECT_EQ(satirlar(ogeler), (QStringList{"derin.txt"}));
    EXPECT_TRUE(yukari->isEnabled());
    QTest::mouseClick(yukari, Qt::LeftButton);
    BEKLE(sayfa.klasor() == kaynak && sayfa.icerik().has_value());

    // A double click on a file opens nothing.
    QListWidgetItem* mektup = satir(ogeler, "mektup.txt");
    ASSERT_NE(mektup, nullptr);
    QTest::mouseDClick(ogeler->viewport(), Qt::LeftButton, {}, ogeler->visualItemRect(mektup).center());
    EXPECT_EQ(sayfa.klasor(), kaynak);
    mektup = satir(ogeler, "mektup.txt");
    sec(ogeler, mektup);
    EXPECT_TRUE(yerineKoy->isEnabled());
    EXPECT_TRUE(bul<QPushButton>(&sayfa, "farkliKaydet")->isEnabled());
    resimCek(&sayfa, "SunucuGeriYukle-klasor");

    // Save As: the server's version into the chosen folder, shown in the file manager.
    QTest::mouseClick(bul<QPushButton>(&sayfa, "farkliKaydet"), Qt::LeftButton);
    BEKLE(!sayfa.calisiyor());
    EXPECT_EQ(sayfa.hata(), std::nullopt);
    EXPECT_EQ(gosterilen, QStringList{hedefKlasor + "/mektup.txt"});
    // Said in the window too: a desktop without a file manager shows nothing of it.
    EXPECT_EQ(m->mesaj(), "“mektup.txt” was saved in " + hedefKlasor + ".");
    EXPECT_EQ(Dosya::oku(hedefKlasor + "/mektup.txt"), "ilk\n");
    EXPECT_TRUE(m->kayitlar().isEmpty()) << "a copy elsewhere is no replacement";

    // Replace: the server's version in place, the current one kept beside it and recorded.
    QTest::mouseClick(yerineKoy, Qt::LeftButton);
    EXPECT_TRUE(sayfa.calisiyor());
    EXPECT_FALSE(yerineKoy->isEnabled());
    BEKLE(!sayfa.calisiyor());
    EXPECT_EQ(sayfa.hata(), std::nullopt);
    EXPECT_EQ(Dosya::oku(kaynak + "/mektup.txt"), "ilk\n");
    EXPECT_EQ(m->mesaj(),
              "“mektup.txt” was put back from the server. The current version was kept next to it.");
    ASSERT_EQ(m->kayitlar().size(), 1);
    EXPECT_EQ(m->kayitlar(), GeriYukle::kayitlar());
    const GeriYukleme& kayit = m->kayitlar().first();
    EXPECT_EQ(kayit.hedef, kaynak + "/mektup.txt");
    ASSERT_TRUE(kayit.damgali);
    EXPECT_EQ(Dosya::oku(*kayit.damgali), QString::fromUtf8("şimdiki\n"));
}

TEST_F(SunucuGeriYukleTest, ItemsOutsideTheSourcesCannotBeReplaced) {
    kur();
    o.dosya("ev/Belgeler/mektup.txt", "ilk\n");
    yedekle(ayarlar.sunucu.hostAdi());
    // The folder is no longer backed up; another with the same last name is.
    ayarlar.kaynaklar = {o.ev() + "/baska/Belgeler"};
    ASSERT_EQ(ayarlar.kaydet(), std::nullopt);
    auto m = modelKur(ajan);
    SunucuGeriYukle sayfa(*m);
    sayfa.show();
    auto* liste = bul<QListWidget>(&sayfa, "snapshotListesi");
    BEKLE(liste->count() == 1);
    sec(liste, liste->item(0));
    auto* ogeler = bul<QListWidget>(&sayfa, "klasorListesi");
    BEKLE(sayfa.icerik().has_value());
    sec(ogeler, satir(ogeler, "mektup.txt"));
    EXPECT_FALSE(bul<QPushButton>(&sayfa, "yerineKoy")->isEnabled());
    EXPECT_TRUE(bul<QPushButton>(&sayfa, "farkliKaydet")->isEnabled());

    struct Durum {
        QStringList kaynaklar;
        QString yol;
        std::optional<QString> rel;
    } const durumlar[] = {
        {{"/a/b"}, "/a/b/c.txt", "b/c.txt"},   {{"/a/b"}, "/a/b", std::nullopt}, // the source folder itself
        {{"/a/b"}, "/a/bc/d", std::nullopt},                                     // a prefix without "/"
        {{"/x/b", "/y/b"}, "/y/b/d", "b 2/d"}, // the second of two equal last names
        {{"/a", "/a/b"}, "/a/b/c", "a/b/c"},   // the first matching folder wins
    };
    for (const Durum& d : durumlar) {
        Ayarlar a = m->ayarlar();
        a.kaynaklar = d.kaynaklar;
        m->ayarlarAta(a);
        EXPECT_EQ(sayfa.rel(d.yol), d.rel) << d.yol.toStdString();
    }
}

TEST_F(SunucuGeriYukleTest, AnUnreachableServerSaysWhyInThePlaceholder) {
    ayarlar.sunucu.port = 1; // nothing listens there
    ASSERT_EQ(ayarlar.kaydet(), std::nullopt);
    ASSERT_TRUE(DepoParola::kaydet(ayarlar.sunucu.depo(), parola));
    auto m = modelKur(ajan);
    SunucuGeriYukle sayfa(*m);
    sayfa.resize(900, 560);
    sayfa.show();
    EXPECT_TRUE(bul<QWidget>(&sayfa, "snapshotlarOkunuyor")->isVisible());
    // Its title drawn on the page, in the main window's title style, as every page draws its own.
    auto* baslik = bul<QLabel>(&sayfa, "sayfaBasligi");
    EXPECT_TRUE(baslik->isVisible());
    EXPECT_EQ(baslik->text(), "Restore from Server");
    EXPECT_GT(baslik->font().pointSizeF(), sayfa.font().pointSizeF());
    resimCek(&sayfa, "SunucuGeriYukle-okunuyor");
    BEKLE(sayfa.liste().has_value());
    EXPECT_TRUE(sayfa.liste()->isEmpty());
    EXPECT_EQ(bul<QLabel>(&sayfa, "secimYokAciklama")->text(),
              "The server could not be reached. Ombrel tries again later.");
    resimCek(&sayfa, "SunucuGeriYukle-ulasilamaz");

    // It does: once the server answers, the list comes by itself.
    auto* tekrar = sayfa.findChild<QTimer*>("yenidenDene");
    ASSERT_NE(tekrar, nullptr);
    EXPECT_TRUE(tekrar->isActive()) << "the list is never asked again";
    depo.doldur(ayarlar.sunucu);
    kur();
    Ayarlar a = m->ayarlar();
    a.sunucu = ayarlar.sunucu;
    m->ayarlarAta(a);
    tekrar->start(10);
    BEKLE(sayfa.liste().has_value() && !sayfa.calisiyor() &&
          bul<QLabel>(&sayfa, "secimYokAciklama")->text() == "There are no backups on the server yet.");
}

TEST_F(SunucuGeriYukleTest, EveryBackedUpFolderOfASnapshotCanBeReached) {
    kur();
    const QString resimler = o.ev() + "/Resimler";
    o.dosya("ev/Belgeler/mektup.txt", "mektup\n");
    o.dosya("ev/Resimler/tatil/deniz.jpg", "deniz\n");
    ayarlar.kaynaklar = {kaynak, resimler};
    ASSERT_EQ(ayarlar.kaydet(), std::nullopt);
    const Sonuc s = Restic::calistir(ayarlar.sunucu, {"backup", "--host", ayarlar.sunucu.hostAdi(), "--tag",
                                                      "yazan:ombrel", "--", kaynak, resimler});
    ASSERT_EQ(s.kod, 0) << s.cikti.toStdString();

    auto m = modelKur(ajan);
    SunucuGeriYukle sayfa(*m);
    sayfa.resize(900, 560);
    sayfa.show();
    auto* liste = bul<QListWidget>(&sayfa, "snapshotListesi");
    BEKLE(liste->count() == 1);
    sec(liste, liste->item(0));
    auto* ogeler = bul<QListWidget>(&sayfa, "klasorListesi");
    BEKLE(sayfa.icerik().has_value());
    // Opened at its first path, from which the folder holding both paths is one step up.
    EXPECT_EQ(sayfa.klasor(), kaynak);
    auto* yukari = bul<QToolButton>(&sayfa, "yukari");
    ASSERT_TRUE(yukari->isEnabled()) << "the second folder of the snapshot is out of reach";
    QTest::mouseClick(yukari, Qt::LeftButton);
    BEKLE(sayfa.klasor() == o.ev() && sayfa.icerik().has_value());
    EXPECT_EQ(satirlar(ogeler), (QStringList{"Belgeler", "Resimler"}));
    EXPECT_FALSE(yukari->isEnabled()) << "nothing above the folder that holds every path was backed up";

    QListWidgetItem* r = satir(ogeler, "Resimler");
    ASSERT_NE(r, nullptr);
    sec(ogeler, r);
    QTest::mouseDClick(ogeler->viewport(), Qt::LeftButton, {}, ogeler->visualItemRect(r).center());
    BEKLE(sayfa.klasor() == resimler && sayfa.icerik().has_value());
    QListWidgetItem* tatil = satir(ogeler, "tatil");
    ASSERT_NE(tatil, nullptr);
    sec(ogeler, tatil);
    QTest::mouseDClick(ogeler->viewport(), Qt::LeftButton, {}, ogeler->visualItemRect(tatil).center());
    BEKLE(sayfa.klasor() == resimler + "/tatil" && sayfa.icerik().has_value());
    sec(ogeler, satir(ogeler, "deniz.jpg"));
    auto* yerineKoy = bul<QPushButton>(&sayfa, "yerineKoy");
    EXPECT_TRUE(yerineKoy->isEnabled());
    o.dosya("ev/Resimler/tatil/deniz.jpg", "bozuk\n");
    QTest::mouseClick(yerineKoy, Qt::LeftButton);
    BEKLE(!sayfa.calisiyor());
    EXPECT_EQ(sayfa.hata(), std::nullopt);
    EXPECT_EQ(Dosya::oku(resimler + "/tatil/deniz.jpg"), "deniz\n");
}
