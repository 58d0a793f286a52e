// The requests of the server windows against real restic over a loopback sshd, with no window: the
// Test line, a wrong repository password that leaves the right one stored, connecting as another
// computer, and the restore page's list and folder.

#include "app/model/SunucuIstekleri.h"

#include "server/DepoParola.h"
#include "tests/support/DerinDosya.h"
#include "tests/ui/server/SunucuPencereOrtami.h"
#include "tests/support/TestGrubu.h"

#include <QSignalSpy>

namespace {

// A loopback sshd and a restic repository behind it.
OMBREL_TEST_GRUBU(SunucuIstekleriSunucuTest, "root;slow");
class SunucuIstekleriSunucuTest : public SunucuPencereTest {};

} // namespace

TEST_F(SunucuIstekleriSunucuTest, TestConnectAndRestoreListsRunAgainstTheRepository) {
    ASSERT_TRUE(DerinDosya::yaz(kaynak + "/not.txt", "bir"));
    kur();
    yedekle(QStringLiteral("baska-pc"));
    auto m = modelKur(ajan);
    SunucuIstekleri istekler(*m);
    const QString depo = m->ayarlar().sunucu.depo();

    // The Test: login, the repository's check, its snapshots.
    istekler.dene([](const QDateTime&) { return QStringLiteral("dün"); });
    EXPECT_TRUE(istekler.deneniyor());
    istekler.isleriBekle();
    EXPECT_FALSE(istekler.deneniyor());
    EXPECT_EQ(istekler.durum(), "Connected. 1 backups in the repository. Newest: dün.");

    // A wrong password is said in the sheet and the right one stays stored.
    istekler.sayfaBasla();
    istekler.depoBul(QStringLiteral("yanlis parola"));
    istekler.isleriBekle();
    ASSERT_TRUE(istekler.hata());
    EXPECT_FALSE(istekler.bulunan());
    EXPECT_EQ(DepoParola::oku(depo), parola);

    // The right one lists another computer's snapshot; the user continues its backups.
    istekler.depoBul(parola);
    istekler.isleriBekle();
    EXPECT_FALSE(istekler.hata());
    ASSERT_TRUE(istekler.bulunan());
    ASSERT_EQ(istekler.bulunan()->size(), 1);
    const auto baska = SunucuIstekleri::digerHost(*istekler.bulunan(), m->ayarlar().sunucu.hostAdi());
    EXPECT_EQ(baska, "baska-pc");
    QSignalSpy bitti(&istekler, &SunucuIstekleri::sayfaBitti);
    istekler.depoyuKullan(baska);
    EXPECT_EQ(bitti.count(), 1);
    EXPECT_EQ(istekler.durum(), "Connected as “baska-pc”. The next backup only uploads what changed.");
    const Ayarlar kayitli = Ayarlar::yukle();
    EXPECT_EQ(kayitli.sunucu.host, "baska-pc");
    EXPECT_TRUE(kayitli.sunucu.etkin);

    // The restore page's list and a folder of its snapshot.
    istekler.snapshotlariOku();
    istekler.isleriBekle();
    ASSERT_TRUE(istekler.liste());
    ASSERT_EQ(istekler.liste()->size(), 1);
    EXPECT_FALSE(istekler.listeHatasi());
    istekler.klasoruOku(istekler.liste()->first(), kaynak);
    istekler.isleriBekle();
    ASSERT_TRUE(istekler.icerik());
    ASSERT_EQ(istekler.icerik()->size(), 1);
    EXPECT_EQ(istekler.icerik()->first().name, "not.txt");
    EXPECT_EQ(istekler.klasor(), kaynak);
}
