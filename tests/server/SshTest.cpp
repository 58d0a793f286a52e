#include "server/Ssh.h"

#include "core/Dosya.h"
#include "core/Komut.h"
#include "core/Yol.h"
#include "server/AnahtarYukleme.h"
#include "server/Sunucu.h"
#include "server/SunucuYedekKosul.h"
#include "tests/support/LoopBirim.h"
#include "tests/support/GeciciOrtam.h"
#include "tests/support/Program.h"
#include "tests/support/YerelSshd.h"
#include "tests/support/TestGrubu.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

const QString kimlikDegisti = QStringLiteral(
    "The server's identity has changed. Backups are stopped until you check it in Settings › Server.");
const QString kimlikOnaysiz = QStringLiteral(
    "This server's identity is not trusted yet. Check the server in Settings › Server and trust "
    "its identity; backups start after that.");
const QString anahtarReddedildi = QStringLiteral(
    "The server did not accept the key. Upload the key to the server again in Settings › Server.");

int kip(const QString& yol) {
    struct stat st {};
    if (::stat(QFile::encodeName(yol).constData(), &st) != 0) return -1;
    return static_cast<int>(st.st_mode & 07777);
}

QString anahtarUret(const QString& yol, const QString& parola = QString()) {
    QDir().mkpath(QFileInfo(yol).absolutePath());
    Sonuc s = komut(QStringLiteral("/usr/bin/ssh-keygen"),
                    {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"),
                     QStringLiteral("-N"), parola, QStringLiteral("-f"), yol},
                    QString());
    EXPECT_EQ(s.kod, 0) << s.cikti.toStdString();
    return yol;
}

QString dosyaMetni(const QString& yol) {
    return Dosya::oku(yol).value_or(QStringLiteral("<yok>"));
}

// The SHA256 field of ssh-keygen's fingerprint line of a public key file.
QString parmakIziAlani(const QString& pubDosyasi) {
    Sonuc s = komut(QStringLiteral("/usr/bin/ssh-keygen"),
                    {QStringLiteral("-l"), QStringLiteral("-f"), pubDosyasi});
    return s.cikti.section(QLatin1Char(' '), 1, 1);
}

} // namespace

// ---------------------------------------------------------------- files and the key

TEST(SshTest, FilesLiveInTheStateFolderOrInHomeSsh) {
    GeciciOrtam ortam;
    EXPECT_EQ(SunucuAyari::sshKlasoru(), ortam.durum() + "/ssh");
    EXPECT_EQ(Ssh::kendiAnahtari(), ortam.durum() + "/ssh/dravik-ombrel_ed25519");
    EXPECT_EQ(Ssh::bilinenler(), ortam.durum() + "/ssh/dravik-ombrel_known_hosts");
    ortam.ayarla("OMBREL_DURUM", QString()); // empty counts as absent, never "/ssh" at the root
    EXPECT_EQ(SunucuAyari::sshKlasoru(), ortam.ev() + "/.ssh");
    ortam.ayarla("OMBREL_DURUM", std::nullopt);
    EXPECT_EQ(Ssh::kendiAnahtari(), ortam.ev() + "/.ssh/dravik-ombrel_ed25519");
}

TEST(SshTest, OwnKeyIsCreatedOnceInAPrivateFolderAndNeverReplaced) {
    GeciciOrtam ortam;
    ASSERT_EQ(Ssh::anahtarOlustur(), std::nullopt);
    EXPECT_EQ(kip(SunucuAyari::sshKlasoru()), 0700);
    EXPECT_FALSE(QFileInfo::exists(ortam.ev() + "/.ssh"));
    const QString ozel = dosyaMetni(Ssh::kendiAnahtari());
    const QString acik = dosyaMetni(Ssh::kendiAnahtari() + ".pub");
    EXPECT_TRUE(acik.startsWith("ssh-ed25519 ")) << acik.toStdString();
    EXPECT_TRUE(acik.trimmed().endsWith(QStringLiteral(" dravik-ombrel@") + SunucuAyari{}.hostAdi()));

    // Without its public half the key stays, and the public key is derived from the private one.
    QFile::remove(Ssh::kendiAnahtari() + ".pub");
    ASSERT_EQ(Ssh::anahtarOlustur(), std::nullopt);
    EXPECT_EQ(dosyaMetni(Ssh::kendiAnahtari()), ozel);
    EXPECT_FALSE(QFileInfo::exists(Ssh::kendiAnahtari() + ".pub"));
    auto turetilen = Ssh::acikAnahtar(SunucuAyari{});
    ASSERT_TRUE(turetilen);
    EXPECT_EQ(turetilen->section(' ', 0, 1), acik.section(' ', 0, 1));
}

TEST(SshTest, PublicKeyOfAChosenKeyOrNone) {
    GeciciOrtam ortam;
    SunucuAyari ayar;
    EXPECT_EQ(Ssh::acikAnahtar(ayar), std::nullopt); // no key made yet
    ayar.anahtar = anahtarUret(ortam.yol("secilen/id"));
    EXPECT_EQ(Ssh::acikAnahtar(ayar), dosyaMetni(*ayar.anahtar + ".pub"));
    EXPECT_EQ(ayar.anahtarYolu(), *ayar.anahtar);
}

TEST(SshTest, ChosenKeyIsCheckedBeforeUse) {
    GeciciOrtam ortam;
    const QString iyi = anahtarUret(ortam.yol("k/iyi"));
    const QString sifreli = anahtarUret(ortam.yol("k/sifreli"), QStringLiteral("gizli söz"));
    const QString pubAdli = ortam.yol("k/ozel.pub");
    QFile::copy(iyi, pubAdli); // a valid private key under a public key's name
    const QString metin = ortam.dosya("k/metin", "bu bir anahtar değil\n");
    ::chmod(QFile::encodeName(metin).constData(), 0600);
    const QString acikIzinli = ortam.yol("k/acik-izinli");
    QFile::copy(iyi, acikIzinli);
    ::chmod(QFile::encodeName(acikIzinli).constData(), 0644);

    struct Durum {
        QString yol;
        std::optional<QString> beklenen;
    } durumlar[] = {
        {iyi, std::nullopt},
        {ortam.yol("k/yok"), QStringLiteral("The key file cannot be read.")},
        {ortam.yol("k"), QStringLiteral("The key file cannot be read.")},
        {pubAdli, QStringLiteral("This is the public key. Choose the file without “.pub”.")},
        {iyi + ".pub", QStringLiteral("This is the public key. Choose the file without “.pub”.")},
        {sifreli,
         QStringLiteral("This key has a passphrase. Ombrel backs up at night without asking, so it needs a "
                        "key without a passphrase.")},
        {metin, QStringLiteral("This file is not an SSH private key.")},
        {acikIzinli,
         QStringLiteral(
             "This key file can be read by other users. Make it readable by you only (chmod 600).")},
    };
    for (const auto& d : durumlar)
        EXPECT_EQ(Ssh::anahtarUygun(d.yol), d.beklenen) << d.yol.toStdString();
}

// ---------------------------------------------------------------- settings that must never reach ssh

TEST(SshTest, AddressesAndFoldersThatSshCouldMisreadAreRefused) {
    GeciciOrtam ortam;
    struct Durum {
        QString adres;
        QString klasor;
        qint64 port;
        bool gecerli;
    } durumlar[] = {
        {"root@127.0.0.1", "ombrel", 22, true},
        {"u123@u123.your-storagebox.de", "yedek/ombrel", 23, true},
        {"-oProxyCommand=x@h", "ombrel", 22, false},
        {"root@-oProxyCommand=x", "ombrel", 22, false},
        {"host-only", "ombrel", 22, false},
        {"@h", "ombrel", 22, false},
        {"u@", "ombrel", 22, false},
        {"a@b@c", "ombrel", 22, false},
        {"u@h h", "ombrel", 22, false},
        {"u@h\tx", "ombrel", 22, false},
        {"u@h\n-oProxyCommand=x", "ombrel", 22, false},
        {"u@\"h", "ombrel", 22, false},
        {"u@'h", "ombrel", 22, false},
        {"u\\x@h", "ombrel", 22, false},
        {"u@h", "-oProxyCommand=x", 22, false},
        {"u@h", "my backups", 22, false},
        {"u@h", "a\"b", 22, false},
        {"u@h", "ombrel", 0, false},
        {"u@h", "ombrel", 65536, false},
    };
    for (const auto& d : durumlar) {
        SunucuAyari ayar;
        ayar.adres = d.adres;
        ayar.depoYolu = d.klasor;
        ayar.port = d.port;
        EXPECT_EQ(Ssh::ayarHatasi(ayar).has_value(), !d.gecerli)
            << d.adres.toStdString() << " " << d.klasor.toStdString();
    }
    SunucuAyari ayar;
    ayar.adres = "u@h";
    ayar.anahtar = QStringLiteral("/tmp/a\"b");
    EXPECT_TRUE(Ssh::ayarHatasi(ayar));
    ayar.anahtar = QStringLiteral("/tmp/with blank/key"); // a blank in a path is quoted, not refused
    EXPECT_EQ(Ssh::ayarHatasi(ayar), std::nullopt);
}

// A host with a character no host name holds gets that reason, from the check and from every command
// that runs it, never the generic failure; host names and addresses of every form pass.
TEST(SshTest, HostsWithCharactersNoHostNameHoldsGetTheirReason) {
    GeciciOrtam ortam;
    const QString neden = "The address holds characters a host name cannot.";
    for (const char* adres :
         {"root@127.0.0.1;touch", "u@h/x", "u@h$(x)", "u@h|x", "u@h&x", "u@h*", "u@h,x", "u@h#x", "u@h>x"}) {
        SCOPED_TRACE(adres);
        SunucuAyari ayar;
        ayar.adres = QString::fromUtf8(adres);
        EXPECT_EQ(Ssh::ayarHatasi(ayar), neden);
        EXPECT_EQ(Ssh::dene(ayar), neden);
    }
    for (const char* adres : {"u@[::1]", "u@fe80::1%eth0", "u@yedek_1.example.org", "u@sunucu-2",
                              "u@10.0.0.1", "u@bücher.example"}) {
        SCOPED_TRACE(adres);
        SunucuAyari ayar;
        ayar.adres = QString::fromUtf8(adres);
        EXPECT_EQ(Ssh::ayarHatasi(ayar), std::nullopt);
    }
}

TEST(SshTest, AnOptionShapedAddressRunsNothing) {
    GeciciOrtam ortam;
    const QString isaret = ortam.yol("calisti");
    const QString betik = ortam.dosya("vekil", ("#!/bin/sh\ntouch " + isaret + "\n").toUtf8());
    ::chmod(QFile::encodeName(betik).constData(), 0755);
    SunucuAyari ayar;
    ayar.port = 22;
    ayar.adres = QStringLiteral("-oProxyCommand=") + betik + QStringLiteral("@h");

    EXPECT_EQ(Ssh::sunucuAnahtari(ayar), std::nullopt);
    auto d = Ssh::dene(ayar);
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->contains("“-”")) << d->toStdString();
    EXPECT_EQ(d, Ssh::ayarHatasi(ayar));
    Sonuc s = Ssh::calistir(ayar, QStringLiteral("true"));
    EXPECT_EQ(s.kod, 127);
    EXPECT_EQ(s.cikti, *d);
    EXPECT_EQ(Ssh::anahtarYukle(ayar, QStringLiteral("p")), d);
    EXPECT_FALSE(QFileInfo::exists(isaret));
}

TEST(SshTest, OptionsUseOnlyTheChosenKeyAndTheOwnKnownHosts) {
    GeciciOrtam ortam;
    SunucuAyari ayar;
    ayar.adres = "u@h";
    ayar.port = 2222;
    ayar.anahtar = QStringLiteral("/k/id");
    const QStringList beklenen = {"-p", "2222",
                                  "-i", "/k/id",
                                  "-o", "IdentitiesOnly=yes",
                                  "-o", "BatchMode=yes",
                                  "-o", "UserKnownHostsFile=" + Ssh::bilinenler(),
                                  "-o", "GlobalKnownHostsFile=/dev/null",
                                  "-o", "StrictHostKeyChecking=yes",
                                  "-o", "ServerAliveInterval=15",
                                  "-o", "ServerAliveCountMax=3",
                                  "-o", "ConnectTimeout=20"};
    EXPECT_EQ(Ssh::secenekler(ayar), beklenen);

    // A blank in the known-hosts path: ssh would split the value into two files unless quoted.
    ortam.ayarla("OMBREL_DURUM", ortam.yol("bir durum"));
    EXPECT_EQ(Ssh::secenekler(ayar)[9], "UserKnownHostsFile=\"" + Ssh::bilinenler() + "\"");
    Sonuc g = komut(QStringLiteral("/usr/bin/ssh"), Ssh::secenekler(ayar) << "-G"
                                                                          << "u@h");
    EXPECT_TRUE(g.cikti.contains("userknownhostsfile " + Ssh::bilinenler() + "\n")) << g.cikti.toStdString();
}

// ---------------------------------------------------------------- confirming the server's identity

TEST(SshTest, OnlyOneWellFormedHostKeyLineIsEverTrusted) {
    GeciciOrtam ortam;
    const QString ed = dosyaMetni(anahtarUret(ortam.yol("h/ed")) + ".pub").section(' ', 0, 1);
    const QString iyi = "[127.0.0.1]:2222 " + ed;
    ASSERT_EQ(Ssh::sunucuyuOnayla(iyi + "\n"), std::nullopt);
    EXPECT_EQ(dosyaMetni(Ssh::bilinenler()), iyi + "\n");
    EXPECT_EQ(kip(Ssh::bilinenler()), 0600);
    EXPECT_TRUE(Ssh::sunucuOnayli());

    const QString blob = ed.section(' ', 1, 1);
    const QString kotu[] = {
        QString(),
        "getaddrinfo nowhere: Name or service not known",
        iyi + "\n" + iyi, // two keys: only the one shown may be trusted
        "[127.0.0.1]:2222 ssh-ed25519 !!kein-base64!!",
        "[127.0.0.1]:2222 ssh-rsa " + blob, // the blob is not a key of the stated type
        "@cert-authority * " + ed,          // a marker line would trust a whole CA
        "[127.0.0.1]:2222 ssh-dss " + blob,
        "[127.0.0.1]:2222 " + ed + " comment",
        "-oProxyCommand=x " + ed,
    };
    for (const QString& k : kotu) {
        EXPECT_TRUE(Ssh::sunucuyuOnayla(k)) << k.toStdString();
        EXPECT_EQ(dosyaMetni(Ssh::bilinenler()), iyi + "\n") << k.toStdString();
    }
}

class SshSunucuTest : public ::testing::Test {
protected:
    void SetUp() override {
        sshd_ = std::make_unique<YerelSshd>(ortam_.yol("sshd"));
        if (!sshd_->hazir()) GTEST_SKIP() << sshd_->hata().toStdString();
        ayar_.adres = sshd_->adres();
        ayar_.port = sshd_->port();
    }

    // Our own key, authorized on the server.
    void anahtarHazirla() {
        ASSERT_EQ(Ssh::anahtarOlustur(), std::nullopt);
        auto acik = Ssh::acikAnahtar(ayar_);
        ASSERT_TRUE(acik);
        ASSERT_TRUE(sshd_->yetkilendir(*acik));
    }

    GeciciOrtam ortam_;
    std::unique_ptr<YerelSshd> sshd_;
    SunucuAyari ayar_;
};
OMBREL_TEST_GRUBU(SshSunucuTest, "slow");

TEST_F(SshSunucuTest, ScanShowsAndKeepsOnlyTheEd25519KeyOfThreeOffered) {
    auto k = Ssh::sunucuAnahtari(ayar_);
    ASSERT_TRUE(k);
    const QString beklenen = QStringLiteral("[127.0.0.1]:%1 ").arg(sshd_->port()) +
                             dosyaMetni(sshd_->hostAnahtari("ed25519")).section(' ', 0, 1);
    EXPECT_EQ(k->satirlar, beklenen);
    EXPECT_TRUE(k->parmakIzi.endsWith("(ED25519)")) << k->parmakIzi.toStdString();
    EXPECT_EQ(k->parmakIzi.section(' ', 1, 1), parmakIziAlani(sshd_->hostAnahtari("ed25519")));
    EXPECT_TRUE(QDir(QDir::tempPath()).entryList({"ombrel-hk-*"}).isEmpty());
}

OMBREL_TEST_GRUBU(SshSunucuTekTest, "slow");
TEST(SshSunucuTekTest, ARsaOnlyServerShowsItsRsaKey) {
    GeciciOrtam ortam;
    YerelSshd::Secenekler s;
    s.hostAnahtarTurleri = {QStringLiteral("rsa")};
    YerelSshd sshd(ortam.yol("sshd"), s);
    if (!sshd.hazir()) GTEST_SKIP() << sshd.hata().toStdString();
    SunucuAyari ayar;
    ayar.adres = sshd.adres();
    ayar.port = sshd.port();
    auto k = Ssh::sunucuAnahtari(ayar);
    ASSERT_TRUE(k);
    EXPECT_EQ(k->satirlar.section(' ', 1, 1), "ssh-rsa");
    EXPECT_TRUE(k->parmakIzi.endsWith("(RSA)")) << k->parmakIzi.toStdString();
    EXPECT_EQ(k->parmakIzi.section(' ', 1, 1), parmakIziAlani(sshd.hostAnahtari("rsa")));
}

TEST(SshSunucuTekTest, NoServerGivesNoIdentity) {
    GeciciOrtam ortam;
    SunucuAyari ayar;
    ayar.adres = "root@127.0.0.1";
    ayar.port = 1; // nobody listens there
    EXPECT_EQ(Ssh::sunucuAnahtari(ayar), std::nullopt);
    ayar.adres = "root@nowhere.invalid";
    EXPECT_EQ(Ssh::sunucuAnahtari(ayar), std::nullopt);
}

TEST_F(SshSunucuTest, ConnectionWorksOnlyAfterTheIdentityIsConfirmed) {
    anahtarHazirla();
    EXPECT_FALSE(Ssh::sunucuOnayli());
    EXPECT_EQ(Ssh::dene(ayar_), kimlikOnaysiz); // never confirmed: strict checking refuses

    auto k = Ssh::sunucuAnahtari(ayar_);
    ASSERT_TRUE(k);
    ASSERT_EQ(Ssh::sunucuyuOnayla(k->satirlar), std::nullopt);
    EXPECT_EQ(Ssh::dene(ayar_), std::nullopt);

    Sonuc s = Ssh::calistir(ayar_, QStringLiteral("echo merhaba; cat"), QStringLiteral("girdi"));
    EXPECT_EQ(s.kod, 0) << s.cikti.toStdString();
    EXPECT_EQ(s.cikti, "merhaba\ngirdi");
    // Without input the remote side reads an empty input, never ours.
    s = Ssh::calistir(ayar_, QStringLiteral("cat; echo son"));
    EXPECT_EQ(s.cikti, "son\n");
}

TEST_F(SshSunucuTest, AnotherServersIdentityOrAnUnknownKeyIsReported) {
    anahtarHazirla();
    // A key of the right type and host, but not this server's.
    const QString baska = dosyaMetni(anahtarUret(ortam_.yol("baska/ed")) + ".pub").section(' ', 0, 1);
    ASSERT_EQ(Ssh::sunucuyuOnayla(QStringLiteral("[127.0.0.1]:%1 ").arg(sshd_->port()) + baska),
              std::nullopt);
    EXPECT_EQ(Ssh::dene(ayar_), kimlikDegisti);
    EXPECT_NE(Ssh::calistir(ayar_, QStringLiteral("true")).kod, 0);

    // The right identity, but a key that the server does not know.
    ASSERT_EQ(Ssh::sunucuyuOnayla(Ssh::sunucuAnahtari(ayar_)->satirlar), std::nullopt);
    ayar_.anahtar = anahtarUret(ortam_.yol("yabanci/id"));
    EXPECT_EQ(Ssh::dene(ayar_), anahtarReddedildi);
}

TEST_F(SshSunucuTest, AMissingKeyFileIsAKeyTheServerRefused) {
    anahtarHazirla();
    ASSERT_EQ(Ssh::sunucuyuOnayla(Ssh::sunucuAnahtari(ayar_)->satirlar), std::nullopt);
    ayar_.anahtar = ortam_.yol("yok/id"); // ssh warns about the missing file, then the server refuses
    EXPECT_EQ(Ssh::dene(ayar_), anahtarReddedildi);
    ortam_.ayarla("OMBREL_SFTP_KOMUT", QString());
    EXPECT_EQ(Ssh::dene(ayar_), anahtarReddedildi); // an empty setting is none, as for restic
    ortam_.ayarla("OMBREL_SFTP_KOMUT", QStringLiteral("/usr/lib/openssh/sftp-server"));
    EXPECT_EQ(Ssh::dene(ayar_), std::nullopt); // the test transport stands in for the server
}

TEST(SshSunucuTekTest, AFailureOfNoKnownKindGivesTheGeneralMessage) {
    GeciciOrtam ortam;
    YerelSshd::Secenekler s;
    s.hostAnahtarTurleri = {QStringLiteral("ed25519")};
    s.sftp = QStringLiteral("/nonexistent/sftp-server"); // the login works, SFTP does not
    YerelSshd sshd(ortam.yol("sshd"), s);
    if (!sshd.hazir()) GTEST_SKIP() << sshd.hata().toStdString();
    SunucuAyari ayar;
    ayar.adres = sshd.adres();
    ayar.port = sshd.port();
    ASSERT_EQ(Ssh::anahtarOlustur(), std::nullopt);
    ASSERT_TRUE(sshd.yetkilendir(*Ssh::acikAnahtar(ayar)));
    ASSERT_EQ(Ssh::sunucuyuOnayla(Ssh::sunucuAnahtari(ayar)->satirlar), std::nullopt);
    EXPECT_EQ(Ssh::calistir(ayar, QStringLiteral("true")).kod, 0);
    EXPECT_EQ(Ssh::dene(ayar), QStringLiteral("The server backup failed."));
}

// ---------------------------------------------------------------- uploading the key

TEST(AnahtarYuklemeTest, RemoteCommandNeverFusesTheNewKeyWithTheLastLine) {
    GeciciOrtam ortam;
    struct Durum {
        std::optional<QByteArray> onceki;
        QByteArray sonra;
    } durumlar[] = {
        {std::nullopt, "ssh-ed25519 YENI\n"},
        {QByteArray(), "ssh-ed25519 YENI\n"},
        {"ssh-rsa ESKI x@y", "ssh-rsa ESKI x@y\nssh-ed25519 YENI\n"},
        {"ssh-rsa ESKI x@y\n", "ssh-rsa ESKI x@y\nssh-ed25519 YENI\n"},
    };
    int i = 0;
    for (const auto& d : durumlar) {
        const QString ev = ortam.yol(QStringLiteral("ev%1").arg(i++));
        QDir().mkpath(ev);
        if (d.onceki) ortam.dosya(QFileInfo(ev).fileName() + "/.ssh/authorized_keys", *d.onceki);
        Sonuc s =
            komut(QStringLiteral("/bin/sh"),
                  {QStringLiteral("-c"), QStringLiteral("cd \"$1\" && ") + AnahtarYukleme::uzakKomut(false),
                   QStringLiteral("sh"), ev},
                  QStringLiteral("ssh-ed25519 YENI\n"));
        EXPECT_EQ(s.kod, 0) << s.cikti.toStdString();
        QFile f(ev + "/.ssh/authorized_keys");
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), d.sonra);
        EXPECT_EQ(kip(ev + "/.ssh"), 0700);
        EXPECT_EQ(kip(ev + "/.ssh/authorized_keys"), 0600);
    }
    EXPECT_EQ(AnahtarYukleme::uzakKomut(true), "install-ssh-key");
}

// Through the real ssh and sshd: the remote command run in a home folder whose authorized_keys lacks
// its final line feed; afterwards both the old and the new key log in.
TEST_F(SshSunucuTest, UploadedKeyAndTheLastOldKeyBothStillLogIn) {
    ASSERT_EQ(Ssh::anahtarOlustur(), std::nullopt);
    ASSERT_EQ(Ssh::sunucuyuOnayla(Ssh::sunucuAnahtari(ayar_)->satirlar), std::nullopt);
    {
        QFile f(sshd_->yetkiliAnahtarlar());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(Ssh::acikAnahtar(ayar_)->trimmed().toUtf8()); // no final line feed
    }
    SunucuAyari yeni = ayar_;
    yeni.anahtar = anahtarUret(ortam_.yol("yeni/id"));
    EXPECT_EQ(Ssh::dene(yeni), anahtarReddedildi);

    Sonuc s = Ssh::calistir(ayar_, "cd " + sshd_->ev() + " && " + AnahtarYukleme::uzakKomut(false),
                            Ssh::acikAnahtar(yeni)->trimmed() + "\n");
    ASSERT_EQ(s.kod, 0) << s.cikti.toStdString();
    EXPECT_EQ(dosyaMetni(sshd_->yetkiliAnahtarlar()).count('\n'), 2);
    EXPECT_EQ(kip(sshd_->yetkiliAnahtarlar()), 0600);
    EXPECT_EQ(kip(sshd_->ev() + "/.ssh"), 0700);
    EXPECT_EQ(Ssh::dene(yeni), std::nullopt);
    EXPECT_EQ(Ssh::dene(ayar_), std::nullopt);
}

// A stand-in for ssh that records how it was called, asks the real askpass mode of the built
// executable for the password as ssh would, and answers as a server would.
class AnahtarYuklemeSahteTest : public ::testing::Test {
protected:
    void SetUp() override {
        ortam_.ayarla("TMPDIR", ortam_.yol("tmp"));
        QDir().mkpath(ortam_.yol("tmp"));
        if (!QFileInfo(ombrelYolu()).isExecutable()) GTEST_SKIP() << "the built executable is missing";
        kayit_ = ortam_.yol("kayit");
        QDir().mkpath(kayit_);
        ssh_ = ortam_.dosya("sahte-ssh",
                            QStringLiteral("#!/bin/sh\n"
                                           "K=%1\n"
                                           "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > $K/argumanlar\n"
                                           "printf '%s\\n' \"$SSH_ASKPASS\" \"$SSH_ASKPASS_REQUIRE\" "
                                           "\"$DISPLAY\" \"$OMBREL_ASKPASS\" > $K/ortam\n"
                                           "stat -c %a \"$OMBREL_ASKPASS\" > $K/kip\n"
                                           "stat -c %a \"$(dirname \"$OMBREL_ASKPASS\")\" > $K/klasorKipi\n"
                                           "\"$SSH_ASKPASS\" \"root@h's password: \" > $K/parola\n"
                                           "cat > $K/girdi\n"
                                           "if [ -f $K/red ]; then echo 'root@h: Permission denied "
                                           "(publickey,password).' >&2; exit 255; fi\n"
                                           "exit 0\n")
                                .arg(kayit_)
                                .toUtf8());
        ::chmod(QFile::encodeName(ssh_).constData(), 0755);
        ayar_.adres = "root@h";
        ayar_.port = 2222;
        ASSERT_EQ(Ssh::anahtarOlustur(), std::nullopt);
    }

    QString kayitMetni(const QString& ad) { return dosyaMetni(kayit_ + "/" + ad); }
    QStringList ortamSatirlari() { return kayitMetni("ortam").split('\n'); }
    // Nothing of the password is left: no file in the private folder, nothing in the shared one.
    bool parolaDosyasiKalmadi() {
        return QDir(AnahtarYukleme::parolaKlasoru())
                   .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
                   .isEmpty() &&
               QDir(ortam_.yol("tmp"))
                   .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
                   .isEmpty();
    }

    GeciciOrtam ortam_;
    QString kayit_, ssh_;
    SunucuAyari ayar_;
};

TEST_F(AnahtarYuklemeSahteTest, PasswordReachesSshOnlyThroughTheAskpassMode) {
    const QString parola = QStringLiteral("a b \"c\" 'd' \\e şifré $HOME `x`");
    ortam_.ayarla("DISPLAY", QStringLiteral(":7"));
    ASSERT_EQ(AnahtarYukleme::yukle(ayar_, parola, ssh_, ombrelYolu()), std::nullopt);

    EXPECT_EQ(kayitMetni("parola"), parola + "\n");
    const QString argumanlar = kayitMetni("argumanlar");
    EXPECT_FALSE(argumanlar.contains("şifré"));
    EXPECT_EQ(argumanlar.split('\n', Qt::SkipEmptyParts), AnahtarYukleme::argumanlar(ayar_));
    const QStringList beklenen = {"-p",
                                  "2222",
                                  "-o",
                                  "UserKnownHostsFile=" + Ssh::bilinenler(),
                                  "-o",
                                  "GlobalKnownHostsFile=/dev/null",
                                  "-o",
                                  "StrictHostKeyChecking=yes",
                                  "-o",
                                  "PreferredAuthentications=password,keyboard-interactive",
                                  "-o",
                                  "PubkeyAuthentication=no",
                                  "-o",
                                  "NumberOfPasswordPrompts=1",
                                  "-o",
                                  "ConnectTimeout=20",
                                  "--",
                                  "root@h",
                                  AnahtarYukleme::uzakKomut(false)};
    EXPECT_EQ(AnahtarYukleme::argumanlar(ayar_), beklenen);

    const QStringList o = ortamSatirlari();
    ASSERT_GE(o.size(), 4);
    EXPECT_EQ(o[0], ombrelYolu());
    EXPECT_EQ(o[1], "force");
    EXPECT_EQ(o[2], ":7"); // the session's own display
    // In the user's own folder that no one else may enter, never in the shared temporary folder.
    EXPECT_EQ(QFileInfo(o[3]).absolutePath(), AnahtarYukleme::parolaKlasoru()) << o[3].toStdString();
    EXPECT_TRUE(o[3].startsWith(Yol::durum() + "/")) << o[3].toStdString();
    EXPECT_EQ(kayitMetni("kip").trimmed(), "600");
    EXPECT_EQ(kayitMetni("klasorKipi").trimmed(), "700");
    EXPECT_FALSE(QFileInfo::exists(o[3]));
    EXPECT_TRUE(parolaDosyasiKalmadi());
    EXPECT_EQ(kayitMetni("girdi"), Ssh::acikAnahtar(ayar_)->trimmed() + "\n");
}

// A session without a display gives ssh none: the helper is asked all the same.
TEST_F(AnahtarYuklemeSahteTest, WithoutADisplayNoneIsMadeUp) {
    ortam_.ayarla("DISPLAY", std::nullopt);
    ASSERT_EQ(AnahtarYukleme::yukle(ayar_, "p", ssh_, ombrelYolu()), std::nullopt);
    const QStringList o = ortamSatirlari();
    ASSERT_GE(o.size(), 4);
    EXPECT_EQ(o[2], "");
    EXPECT_EQ(kayitMetni("parola"), "p\n");
}

TEST_F(AnahtarYuklemeSahteTest, WrongPasswordIsNamedAndTheFileIsGone) {
    ortam_.dosya("kayit/red", "");
    EXPECT_EQ(AnahtarYukleme::yukle(ayar_, "yanlis", ssh_, ombrelYolu()), "The server password is wrong.");
    EXPECT_TRUE(parolaDosyasiKalmadi());
}

// A password file that a crash left behind is removed by the next upload; a live upload's is not.
TEST_F(AnahtarYuklemeSahteTest, LeftoversOfDeadProcessesAreRemovedAtTheNextUpload) {
    QDir().mkpath(AnahtarYukleme::parolaKlasoru());
    ::chmod(QFile::encodeName(AnahtarYukleme::parolaKlasoru()).constData(), 0700);
    // A process id that no process has: the largest the kernel hands out, plus one.
    const QString olu = AnahtarYukleme::parolaKlasoru() + "/ap-4194305-eski";
    const QString canli = AnahtarYukleme::parolaKlasoru() + QStringLiteral("/ap-%1-baska").arg(::getppid());
    for (const QString& yol : {olu, canli}) {
        QFile f(yol);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("eski parola");
    }
    ASSERT_EQ(AnahtarYukleme::yukle(ayar_, "p", ssh_, ombrelYolu()), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(olu));
    EXPECT_TRUE(QFileInfo::exists(canli));
}

// A link or another user's folder at the private folder's name gets no password, and ssh is not
// started without one; a folder of the user's own that others could enter is closed to them first.
TEST_F(AnahtarYuklemeSahteTest, APlantedFolderReceivesNoPassword) {
    const QString yer = AnahtarYukleme::parolaKlasoru();
    QDir().mkpath(QFileInfo(yer).absolutePath());
    const QString baska = ortam_.yol("saldirgan");
    QDir().mkpath(baska);
    ::chmod(QFile::encodeName(baska).constData(), 0777);
    for (const bool bag : {true, false}) {
        SCOPED_TRACE(bag ? "link" : "another user's folder");
        QDir(yer).removeRecursively();
        QFile::remove(yer);
        if (bag) {
            ASSERT_TRUE(QFile::link(baska, yer));
        } else {
            ASSERT_TRUE(QDir().mkdir(yer));
            ASSERT_EQ(::chown(QFile::encodeName(yer).constData(), 65534, 65534), 0);
        }
        const auto h = AnahtarYukleme::yukle(ayar_, "gizli", ssh_, ombrelYolu());
        ASSERT_TRUE(h);
        EXPECT_TRUE(h->contains(yer)) << h->toStdString();
        EXPECT_FALSE(QFileInfo::exists(kayit_ + "/argumanlar")); // ssh never ran
        EXPECT_TRUE(QDir(baska).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
        EXPECT_TRUE(QDir(yer).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    }

    QFile::remove(yer);
    ::rmdir(QFile::encodeName(yer).constData());
    ASSERT_TRUE(QDir().mkdir(yer));
    ::chmod(QFile::encodeName(yer).constData(), 0755);
    ASSERT_EQ(AnahtarYukleme::yukle(ayar_, "p", ssh_, ombrelYolu()), std::nullopt);
    EXPECT_EQ(kayitMetni("klasorKipi").trimmed(), "700");
}

// An account that runs the SFTP server alone refuses the command that adds the key, in sshd's words
// (SftpHesabiTest checks them against the real sshd): the upload says what to do instead.
TEST_F(AnahtarYuklemeSahteTest, AnSftpOnlyAccountIsNamedWithWhatToDo) {
    ssh_ = ortam_.dosya("sftp-ssh", "#!/bin/sh\ncat >/dev/null\necho 'This service allows sftp connections "
                                    "only.'\nexit 1\n");
    ::chmod(QFile::encodeName(ssh_).constData(), 0755);
    EXPECT_EQ(AnahtarYukleme::yukle(ayar_, "p", ssh_, ombrelYolu()),
              "This server account allows SFTP connections only, so Ombrel cannot add the key to it. Add the "
              "key to the account's ~/.ssh/authorized_keys another way (for example in the provider's web "
              "settings), then test the connection.");
    EXPECT_TRUE(parolaDosyasiKalmadi());
}

TEST_F(AnahtarYuklemeSahteTest, StorageBoxGetsItsOwnCommand) {
    ayar_.adres = "u1@u1.your-storagebox.de";
    ASSERT_EQ(AnahtarYukleme::yukle(ayar_, "p", ssh_, ombrelYolu()), std::nullopt);
    EXPECT_TRUE(kayitMetni("argumanlar").endsWith("\nu1@u1.your-storagebox.de\ninstall-ssh-key\n"));
}

TEST_F(AnahtarYuklemeSahteTest, FailuresBeforeAndAtLaunchLeaveNoPasswordFile) {
    EXPECT_EQ(AnahtarYukleme::yukle(ayar_, "a\nb", ssh_, ombrelYolu()),
              "The password cannot contain a line break.");
    auto h = AnahtarYukleme::yukle(ayar_, "p", ortam_.yol("yok/ssh"), ombrelYolu());
    ASSERT_TRUE(h);
    EXPECT_FALSE(h->isEmpty());
    EXPECT_TRUE(parolaDosyasiKalmadi());
    ayar_.anahtar = ortam_.yol("yok/id");
    EXPECT_EQ(AnahtarYukleme::yukle(ayar_, "p", ssh_, ombrelYolu()), "There is no key yet.");
    EXPECT_FALSE(QFileInfo::exists(kayit_ + "/argumanlar"));
}

// Against the real ssh and sshd: an identity never confirmed stops ssh before any password is asked.
// (A successful password login would need a password for root, which the tests never set.)
TEST_F(SshSunucuTest, UploadToAnUnconfirmedServerAsksForNoPassword) {
    ASSERT_EQ(Ssh::anahtarOlustur(), std::nullopt);
    const QString isaret = ortam_.yol("soruldu");
    const QString yardimci = ortam_.dosya("yardimci", ("#!/bin/sh\ntouch " + isaret + "\necho p\n").toUtf8());
    ::chmod(QFile::encodeName(yardimci).constData(), 0755);
    auto h = AnahtarYukleme::yukle(ayar_, "p", QStringLiteral("/usr/bin/ssh"), yardimci);
    ASSERT_TRUE(h);
    EXPECT_TRUE(h->contains("Host key verification failed")) << h->toStdString();
    EXPECT_EQ(*h, h->trimmed());
    EXPECT_FALSE(QFileInfo::exists(isaret));
    EXPECT_TRUE(QDir(QDir::tempPath()).entryList({"ombrel-ap-*"}).isEmpty());
    EXPECT_TRUE(QDir(AnahtarYukleme::parolaKlasoru()).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(dosyaMetni(sshd_->yetkiliAnahtarlar()), QString());
}

// A server that takes keys only never asks for the password: the upload says so, not that the
// password was wrong.
TEST_F(SshSunucuTest, UploadToAKeyOnlyServerSaysItTakesNoPassword) {
    ASSERT_EQ(Ssh::anahtarOlustur(), std::nullopt);
    ASSERT_EQ(Ssh::sunucuyuOnayla(Ssh::sunucuAnahtari(ayar_)->satirlar), std::nullopt);
    const QString isaret = ortam_.yol("soruldu");
    const QString yardimci = ortam_.dosya("yardimci", ("#!/bin/sh\ntouch " + isaret + "\necho p\n").toUtf8());
    ::chmod(QFile::encodeName(yardimci).constData(), 0755);
    EXPECT_EQ(AnahtarYukleme::yukle(ayar_, "p", QStringLiteral("/usr/bin/ssh"), yardimci),
              "This server takes no password, only keys, so the key cannot be uploaded with a password. Add "
              "it to the server account's ~/.ssh/authorized_keys another way.");
    EXPECT_FALSE(QFileInfo::exists(isaret));
    EXPECT_EQ(dosyaMetni(sshd_->yetkiliAnahtarlar()), QString());
}

// An account that offers SFTP alone (every login runs the SFTP server, no command) on a volume of
// its own: how full it is comes from the SFTP server itself, with the blocks reserved for the
// administrator counted as neither used nor free, so a refused write on it reads as a full server.
OMBREL_TEST_GRUBU(SftpHesabiTest, "root");
TEST(SftpHesabiTest, AnSftpOnlyAccountTellsTheSpaceOfItsFolderThroughSftp) {
    GeciciOrtam ortam;
    if (auto neden = LoopBirim::olmazsa()) GTEST_SKIP() << neden->toStdString();
    LoopBirim birim;
    ASSERT_TRUE(birim.hazir()) << birim.hata().toStdString();
    YerelSshd::Secenekler secenek;
    secenek.sadeceSftp = true;
    YerelSshd sshd(ortam.yol("sshd"), secenek);
    if (!sshd.hazir()) GTEST_SKIP() << sshd.hata().toStdString();
    SunucuAyari a;
    a.adres = sshd.adres();
    a.port = sshd.port();
    a.depoYolu = birim.baglamaNoktasi() + "/ombrel";
    ASSERT_TRUE(QDir().mkpath(a.depoYolu));
    ASSERT_EQ(Ssh::anahtarOlustur(), std::nullopt);
    ASSERT_TRUE(sshd.yetkilendir(*Ssh::acikAnahtar(a)));
    const auto k = Ssh::sunucuAnahtari(a);
    ASSERT_TRUE(k);
    ASSERT_EQ(Ssh::sunucuyuOnayla(k->satirlar), std::nullopt);
    // The account runs no command: df over ssh answers nothing, and sshd says why in the words the
    // key upload recognises.
    const Sonuc df = Ssh::calistir(a, "df -Pk -- " + a.depoYolu);
    EXPECT_FALSE(SunucuYedek::dfCoz(df.cikti));
    EXPECT_TRUE(df.cikti.contains("This service allows sftp connections only.")) << df.cikti.toStdString();

    struct statvfs st {};
    ASSERT_EQ(::statvfs(QFile::encodeName(birim.baglamaNoktasi()).constData(), &st), 0);
    ASSERT_GT(st.f_bfree, st.f_bavail) << "an ext4 volume keeps blocks for the administrator";
    const double blok = double(st.f_frsize);
    const auto d = SunucuYedek::doluluk(a, std::nullopt, sistemCalistiricisi());
    ASSERT_TRUE(d);
    EXPECT_EQ(d->bos, double(st.f_bavail) * blok);
    EXPECT_EQ(d->toplam, double(st.f_blocks - st.f_bfree + st.f_bavail) * blok);

    // A small volume is full for restic's uploads: a refused write says so.
    const Sonuc reddedilen{1, "Save(<data/f5e7222fc9>) returned error, retrying after 437ms: Write: sftp: "
                              "\"Failure\" (SSH_FX_FAILURE)"};
    EXPECT_EQ(Sunucu::anlam(a, reddedilen), "The server is full.");
}

// An account that runs the SFTP server alone refuses the command that adds the key, but can write
// its own ~/.ssh/authorized_keys over SFTP: the upload adds the key there with the same password,
// keeping every line that was there, once only, and makes ".ssh" when it is missing. Where the SFTP
// way fails too, it says to add the key another way and leaves the file as it was.
TEST(SftpHesabiTest, TheKeyIsAddedOverSftpToAnSftpOnlyAccount) {
    GeciciOrtam ortam;
    if (!QFileInfo(ombrelYolu()).isExecutable()) GTEST_SKIP() << "the built executable is missing";
    YerelSshd::Secenekler secenek;
    secenek.sadeceSftp = true;
    secenek.parolaIle = true;
    secenek.rootParolasi = QStringLiteral("bir \"sınama\" parolası");
    YerelSshd sshd(ortam.yol("sshd"), secenek);
    if (!sshd.hazir()) GTEST_SKIP() << sshd.hata().toStdString();
    SunucuAyari a;
    a.adres = sshd.adres();
    a.port = sshd.port();
    a.depoYolu = ortam.yol("depo");
    ASSERT_EQ(Ssh::anahtarOlustur(), std::nullopt);
    const auto k = Ssh::sunucuAnahtari(a);
    ASSERT_TRUE(k);
    ASSERT_EQ(Ssh::sunucuyuOnayla(k->satirlar), std::nullopt);
    const QString acik = Ssh::acikAnahtar(a)->trimmed();
    const QString ssh = sshd.ev() + "/.ssh";
    auto yaz = [](const QString& yol, const QByteArray& veri) {
        QFile f(yol);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(veri);
    };
    auto yukle = [&] { return AnahtarYukleme::yukle(a, secenek.rootParolasi, "/usr/bin/ssh", ombrelYolu()); };
    ASSERT_NE(Ssh::dene(a), std::nullopt) << "the key is not authorized yet";

    // Two lines there already, the last without its line feed.
    const QString onceki = "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIbaskabiri biri\n"
                           "from=\"10.0.0.1\" ssh-rsa AAAAB3NzaC1yc2EAAAAbaska sonuncu";
    yaz(sshd.yetkiliAnahtarlar(), onceki.toUtf8());
    ASSERT_EQ(yukle(), std::nullopt);
    EXPECT_EQ(dosyaMetni(sshd.yetkiliAnahtarlar()), onceki + "\n" + acik + "\n");
    EXPECT_EQ(kip(sshd.yetkiliAnahtarlar()), 0600);
    EXPECT_EQ(QDir(ssh).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"authorized_keys"});
    EXPECT_TRUE(QDir(AnahtarYukleme::parolaKlasoru())
                    .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
                    .isEmpty());
    EXPECT_EQ(Ssh::dene(a), std::nullopt) << "the key now logs in";

    // Once there, it is not added again.
    ASSERT_EQ(yukle(), std::nullopt);
    EXPECT_EQ(dosyaMetni(sshd.yetkiliAnahtarlar()), onceki + "\n" + acik + "\n");

    // No ".ssh" yet: made, owner-only.
    ASSERT_TRUE(QDir(ssh).removeRecursively());
    ASSERT_EQ(yukle(), std::nullopt);
    EXPECT_EQ(dosyaMetni(sshd.yetkiliAnahtarlar()), acik + "\n");
    EXPECT_EQ(kip(ssh), 0700);

    // ".ssh" a file: nothing can be added, the message says what to do, and the file stays.
    ASSERT_TRUE(QDir(ssh).removeRecursively());
    yaz(ssh, "bir dosya");
    const auto h = yukle();
    ASSERT_TRUE(h);
    EXPECT_TRUE(h->startsWith("This server account allows SFTP connections only")) << h->toStdString();
    EXPECT_EQ(dosyaMetni(ssh), "bir dosya");
}
