// The repository password: generated passwords, the read-back rules with an in-memory store, and a
// round trip through the real Secret Service in a private session bus and keyring.

#include "server/DepoParola.h"

#include "core/Komut.h"
#include "tests/support/AnahtarlikOturumu.h"
#include "tests/support/GeciciOrtam.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

// Holds secrets in memory and records whether anything was stored.
class BellekDeposu final : public ParolaDeposu {
public:
    Sonuc bul(const QString& servis, const QString& hesap) override {
        auto it = ogeler.constFind(servis + '\x1f' + hesap);
        if (it == ogeler.constEnd()) return {1, {}};
        return {0, *it};
    }
    Sonuc kaydet(const QString& servis, const QString& hesap, const QString& etiket,
                 const QString& parola) override {
        ++yazma;
        sonEtiket = etiket;
        ogeler.insert(servis + '\x1f' + hesap, parola);
        return {0, {}};
    }
    QHash<QString, QString> ogeler;
    QString sonEtiket;
    int yazma = 0;
};

} // namespace

TEST(DepoParolaTest, GeneratedPasswordShape) {
    const QString alfabe = "abcdefghijkmnpqrstuvwxyz23456789";
    QSet<QChar> gorulen;
    QSet<QString> hepsi;
    for (int n = 0; n < 200; ++n) {
        const QString p = DepoParola::uret();
        ASSERT_EQ(p.size(), 35) << p.toStdString();
        for (int i = 0; i < p.size(); ++i) {
            if ((i + 1) % 6 == 0) {
                EXPECT_EQ(p[i], '-') << p.toStdString();
            } else {
                EXPECT_TRUE(alfabe.contains(p[i])) << p.toStdString();
                gorulen.insert(p[i]);
            }
        }
        hepsi.insert(p);
    }
    EXPECT_EQ(gorulen.size(), 32); // 6000 draws: every character shows up
    EXPECT_EQ(hepsi.size(), 200);
}

TEST(DepoParolaTest, ReadBackRulesWithAMemoryStore) {
    GeciciOrtam o;
    BellekDeposu d;
    const QString depo = "sftp:u@h:ombrel";
    EXPECT_FALSE(DepoParola::oku(depo, d));
    EXPECT_TRUE(DepoParola::kaydet(depo, "  iki yanı boşluklu  ", d));
    EXPECT_EQ(d.sonEtiket, QString::fromUtf8("Dravik Ombrel – server"));
    EXPECT_EQ(d.ogeler.keys(), QStringList{"com.dravik.ombrel.sunucu\x1f" + depo});
    EXPECT_EQ(DepoParola::oku(depo, d), "  iki yanı boşluklu  ");

    // A store that hands line breaks back: only they are removed.
    d.ogeler[DepoParola::servis() + '\x1f' + depo] = "\r\n parola \n";
    EXPECT_EQ(DepoParola::oku(depo, d), " parola ");

    // A password with a line break can never read back the same: refused without a write.
    const int once = d.yazma;
    EXPECT_FALSE(DepoParola::kaydet(depo, "parola\n", d));
    EXPECT_FALSE(DepoParola::kaydet(depo, "iki\nsatir", d));
    EXPECT_EQ(d.yazma, once);
}

TEST(DepoParolaTest, TestPasswordVariable) {
    GeciciOrtam o;
    BellekDeposu d;
    o.ayarla("OMBREL_TEST_DEPO_PAROLA", QStringLiteral("deneme-parolasi"));
    EXPECT_EQ(DepoParola::oku("sftp:u@h:x", d), "deneme-parolasi");
    EXPECT_TRUE(DepoParola::kaydet("sftp:u@h:x", "baska", d));
    EXPECT_EQ(d.yazma, 0);

    // Empty: reading goes to the store, storing still answers true without a write.
    o.ayarla("OMBREL_TEST_DEPO_PAROLA", QString());
    EXPECT_FALSE(DepoParola::oku("sftp:u@h:x", d));
    EXPECT_TRUE(DepoParola::kaydet("sftp:u@h:x", "baska", d));
    EXPECT_EQ(d.yazma, 0);

    // Outside test mode the variable counts for nothing: a stray one must not swallow a password.
    o.ayarla("OMBREL_TEST_DEPO_PAROLA", QStringLiteral("deneme-parolasi"));
    o.ayarla("OMBREL_DURUM", std::nullopt);
    EXPECT_FALSE(DepoParola::oku("sftp:u@h:x", d));
    EXPECT_TRUE(DepoParola::kaydet("sftp:u@h:x", "gercek", d));
    EXPECT_EQ(d.yazma, 1);
}

// A private session bus and an unlocked keyring in the test's own HOME, stopped by their ids; ready
// only once its default collection exists (a store before that fails).
class AnahtarlikTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* p :
             {"/usr/bin/dbus-daemon", "/usr/bin/gnome-keyring-daemon", "/usr/bin/secret-tool"})
            if (!QFileInfo(QString::fromLatin1(p)).isExecutable())
                GTEST_SKIP() << p
                             << " is missing (Debian packages dbus-daemon, gnome-keyring, libsecret-tools)";
        anahtarlik = std::make_unique<AnahtarlikOturumu>();
        ANAHTARLIK_YOKSA_ATLA(*anahtarlik);
    }

    GeciciOrtam o;
    std::unique_ptr<AnahtarlikOturumu> anahtarlik;
};

TEST_F(AnahtarlikTest, PasswordRoundTripInTheKeyring) {
    o.ayarla("OMBREL_TEST_DEPO_PAROLA", std::nullopt);
    const QString depo = "sftp:u1@u1.your-storagebox.de:ombrel";
    EXPECT_FALSE(DepoParola::oku(depo));

    const QString zor = QString::fromUtf8("  \"tırnak\" \\ters\\ eğik -- ve boşluk  ");
    ASSERT_TRUE(DepoParola::kaydet(depo, zor));
    EXPECT_EQ(DepoParola::oku(depo), zor);

    // Another address is another item; storing again replaces.
    EXPECT_FALSE(DepoParola::oku("sftp:u1@u1.your-storagebox.de:baska"));
    const QString yeni = DepoParola::uret();
    ASSERT_TRUE(DepoParola::kaydet(depo, yeni));
    EXPECT_EQ(DepoParola::oku(depo), yeni);
    // secret-tool prints the labels in the locale's character set: UTF-8, whatever the suite's locale.
    const Sonuc ara = komut("/usr/bin/env", {"LC_ALL=C.UTF-8", "/usr/bin/secret-tool", "search", "--all",
                                             "service", DepoParola::servis()});
    EXPECT_EQ(ara.cikti.count("label = "), 1) << ara.cikti.toStdString();
    EXPECT_TRUE(ara.cikti.contains(QString::fromUtf8("label = Dravik Ombrel – server")))
        << ara.cikti.toStdString();

    EXPECT_FALSE(DepoParola::kaydet(depo, yeni + "\n"));
    EXPECT_EQ(DepoParola::oku(depo), yeni);
}

// Under the C locale (a service, a container without LANG) the label and an account outside ASCII
// still store and read back.
TEST_F(AnahtarlikTest, TheCLocaleStillStoresAndReadsBack) {
    o.ayarla("OMBREL_TEST_DEPO_PAROLA", std::nullopt);
    o.ayarla("LANG", std::nullopt);
    o.ayarla("LC_ALL", QStringLiteral("C"));
    const QString depo = QString::fromUtf8("sftp:ü@h:yedek-ğ");
    const QString parola = QString::fromUtf8("şifre ı");
    ASSERT_TRUE(DepoParola::kaydet(depo, parola));
    EXPECT_EQ(DepoParola::oku(depo), parola);
}

// A session bus that takes the connection and never answers (a hung keyring service looks the same to
// secret-tool): the lookup ends at its time limit and reads as no password; a store fails.
TEST(DepoParolaTest, AKeyringThatNeverAnswersGivesNoPasswordAtTheLimit) {
    if (!QFileInfo(QStringLiteral("/usr/bin/secret-tool")).isExecutable())
        GTEST_SKIP() << "/usr/bin/secret-tool is missing (Debian package libsecret-tools)";
    GeciciOrtam o;
    o.ayarla("OMBREL_TEST_DEPO_PAROLA", std::nullopt);
    const QByteArray yol = QFile::encodeName(o.yol("sessiz-bus"));
    const int soket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(soket, 0);
    sockaddr_un adres{};
    adres.sun_family = AF_UNIX;
    ASSERT_LT(size_t(yol.size()), sizeof(adres.sun_path));
    std::memcpy(adres.sun_path, yol.constData(), size_t(yol.size()));
    ASSERT_EQ(::bind(soket, reinterpret_cast<sockaddr*>(&adres), sizeof(adres)), 0);
    ASSERT_EQ(::listen(soket, 8), 0);
    o.ayarla("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + QFile::decodeName(yol));

    auto depo = ParolaDepolari::sistem(sistemCalistiricisi(), 0.3);
    const Sonuc s = depo->bul(DepoParola::servis(), "sftp:u@h:x");
    EXPECT_NE(s.kod, 0);
    EXPECT_TRUE(s.cikti.isEmpty());
    EXPECT_FALSE(DepoParola::oku("sftp:u@h:x", *depo));
    EXPECT_FALSE(DepoParola::kaydet("sftp:u@h:x", "gizli", *depo));
    ::close(soket);
}
