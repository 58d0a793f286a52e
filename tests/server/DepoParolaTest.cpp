// The repository password: generated passwords, the read-back rules with an in-memory store, and a
// round trip through the real Secret Service in a private session bus and keyring.

#include "server/DepoParola.h"

#include "core/Komut.h"
#include "tests/support/GeciciOrtam.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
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

// A private session bus and an unlocked keyring in the test's own HOME, stopped by their ids.
class AnahtarlikTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* p :
             {"/usr/bin/dbus-daemon", "/usr/bin/gnome-keyring-daemon", "/usr/bin/secret-tool"})
            if (!QFileInfo(QString::fromLatin1(p)).isExecutable())
                GTEST_SKIP() << p
                             << " is missing (Debian packages dbus-daemon, gnome-keyring, libsecret-tools)";
        const QString calisma = o.kok() + "/calisma";
        QDir().mkpath(calisma);
        QFile::setPermissions(calisma,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        o.ayarla("XDG_RUNTIME_DIR", calisma);

        const Sonuc bus =
            komut("/usr/bin/dbus-daemon", {"--session", "--fork", "--print-address=1", "--print-pid=1"});
        const QStringList satirlar = bus.cikti.split('\n', Qt::SkipEmptyParts);
        if (bus.kod != 0 || satirlar.size() < 2)
            GTEST_SKIP() << "dbus-daemon did not start: " << bus.cikti.toStdString();
        busPid = satirlar[1].trimmed().toInt();
        o.ayarla("DBUS_SESSION_BUS_ADDRESS", satirlar[0].trimmed());

        int girdi[2];
        ASSERT_EQ(::pipe2(girdi, O_CLOEXEC), 0);
        int bos = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        SurecIstegi istek;
        istek.program = "/usr/bin/gnome-keyring-daemon";
        istek.argumanlar = QStringList{"--foreground", "--replace", "--unlock", "--components=secrets"};
        istek.girdi = girdi[0];
        istek.cikti = bos;
        istek.hata = bos;
        anahtarlik = std::make_shared<Cocuk>(istek);
        const auto hata = anahtarlik->baslat();
        ::close(girdi[0]);
        ::close(bos);
        const QByteArray parola = "anahtarlik-parolasi\n";
        (void)!::write(girdi[1], parola.constData(), parola.size());
        ::close(girdi[1]);
        if (hata) GTEST_SKIP() << "gnome-keyring-daemon did not start: " << hata->toStdString();

        // Asked only once the daemon owns its name: the bus would start a second daemon, without our
        // password, for a call that came before, and that one could win the name and outlive us.
        const QString baglantiAdi = QStringLiteral("ombrel-depo-parola-%1").arg(busPid);
        {
            QDBusConnection bag = QDBusConnection::connectToBus(satirlar[0].trimmed(), baglantiAdi);
            for (const QDeadlineTimer son(30000); !son.hasExpired() && !anahtarlik->bitti();) {
                if (bag.isConnected() && bag.interface()->isServiceRegistered("org.freedesktop.secrets"))
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(25));
            }
        }
        QDBusConnection::disconnectFromBus(baglantiAdi);
        // Ready once the Secret Service answers a lookup (nothing stored yet: status 1, not a bus error).
        for (const QDeadlineTimer son(30000); !son.hasExpired();) {
            const Sonuc s = komut("/usr/bin/secret-tool", {"lookup", "service", "hazir-mi", "account", "x"});
            if (s.kod == 1 && s.cikti.isEmpty()) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        GTEST_SKIP() << "the keyring did not come up on the private bus";
    }

    void TearDown() override {
        if (anahtarlik) {
            anahtarlik->sinyal(SIGTERM);
            if (!anahtarlik->bekle(5000)) anahtarlik->sinyal(SIGKILL);
            anahtarlik->bekle();
        }
        if (busPid > 1) ::kill(busPid, SIGTERM);
    }

    GeciciOrtam o;
    pid_t busPid = 0;
    std::shared_ptr<Cocuk> anahtarlik;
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
    const Sonuc ara = komut("/usr/bin/secret-tool", {"search", "--all", "service", DepoParola::servis()});
    EXPECT_EQ(ara.cikti.count("label = "), 1) << ara.cikti.toStdString();
    EXPECT_TRUE(ara.cikti.contains(QString::fromUtf8("label = Dravik Ombrel – server")))
        << ara.cikti.toStdString();

    EXPECT_FALSE(DepoParola::kaydet(depo, yeni + "\n"));
    EXPECT_EQ(DepoParola::oku(depo), yeni);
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
