// The server set up from the Server tab and its sheets against a loopback sshd and real restic:
// the key made, the server's fingerprint shown and trusted, the key uploaded with the server's
// password, a repository created and the connection tested; and the password of the upload never
// reaching an argument, a child's environment or the log.

#include "core/Dosya.h"
#include "core/Komut.h"
#include "core/Yol.h"
#include "server/AnahtarYukleme.h"
#include "server/DepoParola.h"
#include "server/Ssh.h"
#include "tests/support/Program.h"
#include "tests/ui/server/SunucuPencereOrtami.h"
#include "tests/support/TestGrubu.h"
#include "ui/server/SunucuAyarlari.h"
#include "ui/server/SunucuSayfasiGorunumu.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QFileInfo>
#include <QLabel>
#include <QSignalSpy>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <sys/stat.h>

namespace {

const QString sunucuParolasi = QStringLiteral("gizli-sunucu-parolasi-42");

template <class T> T* bul(QWidget* ust, const char* ad) {
    T* w = ust->findChild<T*>(QString::fromLatin1(ad));
    EXPECT_NE(w, nullptr) << ad;
    return w;
}

// The "SHA256:..." word of a fingerprint line.
QString ozet(const QString& satir) {
    for (const QString& k : satir.split(QLatin1Char(' ')))
        if (k.startsWith(QLatin1String("SHA256:"))) return k;
    return QString();
}

} // namespace

// A loopback sshd and a restic repository behind it.
OMBREL_TEST_GRUBU(SunucuKurulumTest, "root;slow");
class SunucuKurulumTest : public SunucuPencereTest {
protected:
    // ssh as the upload starts it, in front of the loopback server: it records its arguments and
    // its environment, asks the askpass mode for the password as ssh does, refuses a wrong one as
    // the server would, and then runs the upload's remote command on the server over real ssh
    // (with a key of the test's own, in the server account's home folder).
    QString saglayici() {
        const QString kayit = o.yol("kayit");
        QDir().mkpath(kayit);
        const QString yardimciAnahtar = o.yol("yardimci/id");
        QDir().mkpath(o.yol("yardimci"));
        EXPECT_EQ(komut("/usr/bin/ssh-keygen", {"-q", "-t", "ed25519", "-N", "", "-f", yardimciAnahtar}).kod,
                  0);
        EXPECT_TRUE(depo.sshd().yetkilendir(*Dosya::oku(yardimciAnahtar + ".pub")));
        const QString betik = o.dosya(
            "sahte-ssh",
            QStringLiteral("#!/bin/sh\n"
                           "K='%1'\n"
                           "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$K/argumanlar\"\n"
                           "env > \"$K/ortam\"\n"
                           "p=$(\"$SSH_ASKPASS\" \"root@127.0.0.1's password: \")\n"
                           "if [ \"$p\" != '%2' ]; then\n"
                           "  echo 'root@127.0.0.1: Permission denied (publickey,password).' >&2; exit 255\n"
                           "fi\n"
                           "for son; do :; done\n"
                           "exec /usr/bin/ssh -p %3 -i '%4' -o 'UserKnownHostsFile=\"%5\"' -o BatchMode=yes "
                           "-o StrictHostKeyChecking=yes root@127.0.0.1 \"cd '%6' && $son\"\n")
                .arg(kayit, sunucuParolasi, QString::number(depo.sshd().port()), yardimciAnahtar,
                     Ssh::bilinenler(), depo.sshd().ev())
                .toUtf8());
        ::chmod(QFile::encodeName(betik).constData(), 0755);
        return betik;
    }
};

TEST_F(SunucuKurulumTest, TheServerIsSetUpFromTheSheetsAndTested) {
    // Nothing is set up yet: an empty address.
    Ayarlar bos;
    bos.kaynaklar = {kaynak};
    ASSERT_EQ(bos.kaydet(), std::nullopt);
    const QString ssh = saglayici();
    SunucuIslemleri islemler;
    islemler.anahtarYukle = [ssh](const SunucuAyari& a, const QString& p) {
        return AnahtarYukleme::yukle(a, p, ssh, ombrelYolu());
    };
    auto m = modelKur(ajan);
    SunucuAyarlari tab(*m, islemler);
    QSignalSpy cevap(&tab, &SunucuAyarlari::isBitti);
    tab.resize(560, 900);
    tab.show();
    BEKLE(cevap.count() > 0);
    resimCek(&tab, "SunucuAyarlari-bos");

    auto* denetle = bul<QPushButton>(&tab, "sunucuyuDenetle");
    auto* yedekSatiri = bul<QWidget>(&tab, "yedekSatiri");
    EXPECT_FALSE(denetle->isEnabled());
    EXPECT_FALSE(yedekSatiri->isEnabled());

    // The fields, typed: each keystroke is saved.
    QTest::keyClicks(bul<QLineEdit>(&tab, "adres"), depo.sshd().adres());
    bul<QSpinBox>(&tab, "port")->setValue(depo.sshd().port());
    QLineEdit* klasor = bul<QLineEdit>(&tab, "depoYolu");
    klasor->selectAll();
    QTest::keyClicks(klasor, ayarlar.sunucu.depoYolu);
    Ayarlar kayitli = Ayarlar::yukle();
    EXPECT_EQ(kayitli.sunucu.adres, depo.sshd().adres());
    EXPECT_EQ(kayitli.sunucu.port, depo.sshd().port());
    EXPECT_EQ(kayitli.sunucu.depoYolu, ayarlar.sunucu.depoYolu);
    EXPECT_TRUE(denetle->isEnabled());
    EXPECT_FALSE(yedekSatiri->isEnabled()) << "the server's identity is not confirmed yet";

    // The application's own key.
    auto* olustur = bul<QPushButton>(&tab, "anahtarOlustur");
    ASSERT_TRUE(olustur->isVisible());
    QTest::mouseClick(olustur, Qt::LeftButton);
    BEKLE(QFileInfo::exists(Ssh::kendiAnahtari()) && !olustur->isVisible());
    EXPECT_EQ(bul<QLabel>(&tab, "anahtarMetni")->toolTip(), Ssh::kendiAnahtari());
    auto* yukle = bul<QPushButton>(&tab, "anahtarYukle");
    EXPECT_FALSE(yukle->isEnabled()) << "no upload before the server is trusted";

    // The identity: the fingerprint of the server's ed25519 host key is shown before it is trusted.
    QTest::mouseClick(denetle, Qt::LeftButton);
    SunucuSayfasiGorunumu* sayfa = tab.sayfa();
    ASSERT_NE(sayfa, nullptr);
    auto* tamam = bul<QPushButton>(sayfa, "tamam");
    EXPECT_EQ(tamam->text(), "Trust This Server");
    auto* parmakIzi = bul<QLabel>(sayfa, "parmakIzi");
    BEKLE(parmakIzi->isVisible());
    const Sonuc beklenen = komut("/usr/bin/ssh-keygen", {"-l", "-f", depo.sshd().hostAnahtari("ed25519")});
    ASSERT_FALSE(ozet(beklenen.cikti).isEmpty());
    EXPECT_EQ(ozet(parmakIzi->text()), ozet(beklenen.cikti)) << parmakIzi->text().toStdString();
    EXPECT_TRUE(tamam->isEnabled());
    const QString gosterilen = parmakIzi->text();
    resimCek(sayfa, "SunucuSayfasi-kimlik");
    QTest::mouseClick(tamam, Qt::LeftButton);
    BEKLE(tab.sayfa() == nullptr);
    EXPECT_TRUE(Ssh::sunucuOnayli());
    const QString hostSatiri =
        Dosya::oku(depo.sshd().hostAnahtari("ed25519")).value_or(QString()).section(' ', 0, 1);
    EXPECT_TRUE(Dosya::oku(Ssh::bilinenler()).value_or(QString()).contains(hostSatiri));
    EXPECT_TRUE(bul<QLabel>(&tab, "onayli")->isVisible());
    EXPECT_FALSE(tab.durum());
    EXPECT_TRUE(
        Dosya::oku(Yol::gunluk()).value_or(QString()).contains("Server identity confirmed: " + gosterilen));

    // The key upload: a wrong password stays in the sheet; the right one uploads the key.
    BEKLE(yukle->isEnabled());
    QTest::mouseClick(yukle, Qt::LeftButton);
    sayfa = tab.sayfa();
    ASSERT_NE(sayfa, nullptr);
    tamam = bul<QPushButton>(sayfa, "tamam");
    EXPECT_EQ(tamam->text(), "Upload");
    // The public key itself, shown and copied as it stands, for an account that takes it another way.
    auto* acik = bul<QPlainTextEdit>(sayfa, "acikAnahtar");
    BEKLE(!acik->toPlainText().isEmpty());
    EXPECT_EQ(acik->toPlainText(), Dosya::oku(Ssh::kendiAnahtari() + ".pub").value_or(QString()).trimmed());
    QTest::mouseClick(bul<QPushButton>(sayfa, "acikAnahtariKopyala"), Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), acik->toPlainText());
    EXPECT_FALSE(tamam->isEnabled());
    auto* alan = bul<QLineEdit>(sayfa, "parolaAlani");
    EXPECT_EQ(alan->echoMode(), QLineEdit::Password);
    QTest::keyClicks(alan, "yanlis");
    QTest::mouseClick(tamam, Qt::LeftButton);
    auto* hata = bul<QLabel>(sayfa, "sayfaHatasi");
    BEKLE(hata->isVisible());
    EXPECT_EQ(hata->text(), "The server password is wrong.");
    EXPECT_TRUE(tamam->isEnabled());
    alan->clear();
    QTest::keyClicks(alan, sunucuParolasi);
    resimCek(sayfa, "SunucuSayfasi-anahtar");
    QTest::mouseClick(tamam, Qt::LeftButton);
    BEKLE(tab.sayfa() == nullptr) << hata->text().toStdString()
                                  << Dosya::oku(o.yol("kayit/argumanlar")).value_or("").toStdString();
    EXPECT_EQ(tab.durum(), "Key uploaded.");
    EXPECT_EQ(Ssh::dene(Ayarlar::yukle().sunucu), std::nullopt) << "the uploaded key logs in";
    for (const char* dosya : {"kayit/argumanlar", "kayit/ortam"}) {
        const QString metin = Dosya::oku(o.yol(dosya)).value_or(QString());
        EXPECT_FALSE(metin.isEmpty()) << dosya;
        EXPECT_FALSE(metin.contains(sunucuParolasi)) << dosya;
    }
    EXPECT_FALSE(Dosya::oku(Yol::gunluk()).value_or(QString()).contains(sunucuParolasi));
    EXPECT_FALSE(Dosya::oku(Yol::ayarlar()).value_or(QString()).contains(sunucuParolasi));

    // The test before any repository: nothing to enter again, only a repository to make or join.
    BEKLE(yedekSatiri->isEnabled());
    QTest::mouseClick(bul<QPushButton>(&tab, "dene"), Qt::LeftButton);
    BEKLE(!tab.calisiyor());
    EXPECT_EQ(tab.durum(),
              "The connection works, but no repository is set up for this server yet. Click "
              "“Create New Repository…” to make one, or “Connect to Existing…” to use one that is "
              "already on the server.");
    resimCek(&tab, "SunucuAyarlari-depoYok");

    // A new repository with a generated password, stored in the keyring; backups switch on.
    EXPECT_FALSE(bul<QWidget>(&tab, "etkin")->isEnabled()) << "no repository password yet";
    QTest::mouseClick(bul<QPushButton>(&tab, "yeniDepo"), Qt::LeftButton);
    sayfa = tab.sayfa();
    ASSERT_NE(sayfa, nullptr);
    const QString uretilen = bul<QLabel>(sayfa, "uretilenParola")->text();
    EXPECT_TRUE(QRegularExpression("^([a-km-z2-9]{5}-){5}[a-km-z2-9]{5}$").match(uretilen).hasMatch())
        << uretilen.toStdString();
    resimCek(sayfa, "SunucuSayfasi-yeni");
    QTest::mouseClick(bul<QPushButton>(sayfa, "tamam"), Qt::LeftButton);
    BEKLE(tab.sayfa() == nullptr);
    EXPECT_EQ(tab.durum(), "Repository created. The first backup runs at the next scheduled time, or click "
                           "Back Up to Server Now.");
    EXPECT_EQ(DepoParola::oku(ayarlar.sunucu.depo()), uretilen);
    EXPECT_TRUE(Ayarlar::yukle().sunucu.etkin);
    BEKLE(bul<QWidget>(&tab, "etkin")->isEnabled());

    // The test reaches the empty repository.
    QTest::mouseClick(bul<QPushButton>(&tab, "dene"), Qt::LeftButton);
    EXPECT_TRUE(tab.calisiyor());
    EXPECT_FALSE(yedekSatiri->isEnabled());
    BEKLE(!tab.calisiyor());
    EXPECT_EQ(tab.durum(), "Connected. 0 backups in the repository.");
    EXPECT_TRUE(yedekSatiri->isEnabled());
    resimCek(&tab, "SunucuAyarlari-kurulu");

    // A second repository at the same address is refused, and the working password stays.
    QTest::mouseClick(bul<QPushButton>(&tab, "yeniDepo"), Qt::LeftButton);
    sayfa = tab.sayfa();
    ASSERT_NE(sayfa, nullptr);
    QTest::mouseClick(bul<QPushButton>(sayfa, "tamam"), Qt::LeftButton);
    hata = bul<QLabel>(sayfa, "sayfaHatasi");
    BEKLE(hata->isVisible());
    EXPECT_EQ(hata->text(),
              "There is already a repository at this address. Use “Connect to Existing” instead.");
    resimCek(sayfa, "SunucuSayfasi-yeni-hata");
    EXPECT_EQ(DepoParola::oku(ayarlar.sunucu.depo()), uretilen);
    QTest::mouseClick(bul<QPushButton>(sayfa, "iptal"), Qt::LeftButton);
    BEKLE(tab.sayfa() == nullptr);
}

TEST_F(SunucuKurulumTest, AChangedIdentityIsShownWithBothFingerprintsAndTrustedOnlyOnPurpose) {
    kur();
    // The server now shows another key than the one trusted: the trusted line is replaced by one of
    // a key the server never had, for the same host and port.
    const QString baska = o.yol("baska-host");
    ASSERT_EQ(komut("/usr/bin/ssh-keygen", {"-q", "-t", "ed25519", "-N", "", "-f", baska}).kod, 0);
    const QString eskiSatir = Dosya::oku(Ssh::bilinenler()).value_or(QString()).trimmed();
    const QString sahte = eskiSatir.section(' ', 0, 0) + ' ' +
                          Dosya::oku(baska + ".pub").value_or(QString()).section(' ', 0, 1).trimmed();
    ASSERT_EQ(Ssh::sunucuyuOnayla(sahte), std::nullopt);
    const QString eskiIz = ozet(komut("/usr/bin/ssh-keygen", {"-l", "-f", baska + ".pub"}).cikti);
    const QString yeniIz =
        ozet(komut("/usr/bin/ssh-keygen", {"-l", "-f", depo.sshd().hostAnahtari("ed25519")}).cikti);
    ASSERT_NE(eskiIz, yeniIz);

    auto m = modelKur(ajan);
    SunucuAyarlari tab(*m);
    tab.resize(560, 900);
    tab.show();
    auto* degisti = bul<QLabel>(&tab, "kimlikDegisti");
    BEKLE(degisti->isVisible());
    EXPECT_FALSE(bul<QLabel>(&tab, "onayli")->isVisible()) << "a changed identity shown as confirmed";
    QTest::mouseClick(bul<QPushButton>(&tab, "dene"), Qt::LeftButton);
    BEKLE(!tab.calisiyor());
    EXPECT_EQ(tab.durum(), "The server's identity has changed. Backups are stopped until you click “Check "
                           "Server…” and compare it with the one you trusted.");

    // The sheet: both fingerprints and the warning; Return cancels and trusts nothing.
    QTest::mouseClick(bul<QPushButton>(&tab, "sunucuyuDenetle"), Qt::LeftButton);
    SunucuSayfasiGorunumu* sayfa = tab.sayfa();
    ASSERT_NE(sayfa, nullptr);
    auto* parmakIzi = bul<QLabel>(sayfa, "parmakIzi");
    BEKLE(parmakIzi->isVisible());
    EXPECT_TRUE(bul<QWidget>(sayfa, "kimlikDegisti")->isVisible());
    EXPECT_EQ(ozet(bul<QLabel>(sayfa, "oncekiParmakIzi")->text()), eskiIz);
    EXPECT_EQ(ozet(parmakIzi->text()), yeniIz);
    EXPECT_TRUE(bul<QLabel>(sayfa, "kimlikUyarisi")->text().contains("someone is between"));
    auto* tamam = bul<QPushButton>(sayfa, "tamam");
    EXPECT_EQ(tamam->text(), "Trust the New Identity");
    EXPECT_FALSE(tamam->isEnabled());
    EXPECT_FALSE(tamam->isDefault());
    EXPECT_TRUE(bul<QPushButton>(sayfa, "iptal")->isDefault());
    resimCek(sayfa, "SunucuSayfasi-kimlikDegisti");
    auto* onay = bul<QCheckBox>(sayfa, "degisiklikOnayi");
    onay->setChecked(true);
    EXPECT_TRUE(tamam->isEnabled());
    QTest::keyClick(sayfa, Qt::Key_Return);
    BEKLE(tab.sayfa() == nullptr);
    EXPECT_EQ(Dosya::oku(Ssh::bilinenler()).value_or(QString()).trimmed(), sahte) << "Return trusted it";

    // Trusted by the tick and the click.
    QTest::mouseClick(bul<QPushButton>(&tab, "sunucuyuDenetle"), Qt::LeftButton);
    sayfa = tab.sayfa();
    ASSERT_NE(sayfa, nullptr);
    BEKLE(bul<QLabel>(sayfa, "parmakIzi")->isVisible());
    bul<QCheckBox>(sayfa, "degisiklikOnayi")->setChecked(true);
    QTest::mouseClick(bul<QPushButton>(sayfa, "tamam"), Qt::LeftButton);
    BEKLE(tab.sayfa() == nullptr);
    EXPECT_EQ(
        Dosya::oku(Ssh::bilinenler()).value_or(QString()).trimmed().section(' ', 1, 2),
        Dosya::oku(depo.sshd().hostAnahtari("ed25519")).value_or(QString()).section(' ', 0, 1).trimmed());
    EXPECT_TRUE(bul<QLabel>(&tab, "onayli")->isVisible());
    EXPECT_FALSE(degisti->isVisible());
    EXPECT_TRUE(
        Dosya::oku(Yol::gunluk()).value_or(QString()).contains("Server identity changed and confirmed"));
}
