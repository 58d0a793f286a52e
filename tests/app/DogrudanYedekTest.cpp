// The direct mode end to end: the built window application, hidden on a real X server (Xvfb), with
// no user service manager, watches for the backup disk; mounting the disk's real loop volume makes it
// start the real agent, which reads the image password from a real keyring (the program runner keeps
// the test's password from every child) and leaves a dated copy in the image.

#include "app/model/Kurulum.h"
#include "core/Disk.h"
#include "core/Yol.h"
#include "engine/Asama.h"
#include "engine/Karar.h"
#include "engine/CalisanKosu.h"
#include "tests/support/AnahtarlikOturumu.h"
#include "tests/support/GeciciOrtam.h"
#include "tests/support/Program.h"
#include "tests/support/TestDepo.h"
#include "tests/support/TestGrubu.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <csignal>
#include <gtest/gtest.h>

namespace {

// An X server of this test's own, on the display it picks itself, stopped by its process id.
class XSunucusu {
public:
    XSunucusu() {
        p_.setProcessChannelMode(QProcess::SeparateChannels);
        p_.start(QStringLiteral("Xvfb"),
                 {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                  QStringLiteral("0"), QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"),
                  QStringLiteral("tcp")});
        if (!p_.waitForStarted()) return;
        // The display number comes as one line once the server accepts clients.
        QByteArray satir;
        while (!satir.contains('\n') && p_.state() == QProcess::Running && p_.waitForReadyRead(20000))
            satir += p_.readAllStandardOutput();
        if (satir.contains('\n')) ekran_ = QStringLiteral(":") + QString::fromLatin1(satir.trimmed());
    }
    ~XSunucusu() {
        if (p_.state() == QProcess::NotRunning) return;
        ::kill(static_cast<pid_t>(p_.processId()), SIGTERM);
        if (!p_.waitForFinished(20000)) {
            p_.kill();
            p_.waitForFinished();
        }
    }
    QString ekran() const { return ekran_; } // ":N", empty when it did not start

private:
    QProcess p_;
    QString ekran_;
};

// A file's bytes, empty when it cannot be read (the files of /proc included).
QByteArray bayt(const QString& yol) {
    QFile f(yol);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The agent runs of this test's state folder still alive: "<exe> --ajan" with our OMBREL_DURUM.
QList<pid_t> canliAjanlar(const QString& durum) {
    QList<pid_t> l;
    const QByteArray arguman = QFile::encodeName(ombrelYolu()) + '\0' + "--ajan" + '\0';
    const QByteArray degisken = "OMBREL_DURUM=" + QFile::encodeName(durum) + '\0';
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        if (pid.toInt() <= 0) continue;
        if (bayt(QStringLiteral("/proc/") + pid + QStringLiteral("/cmdline")) != arguman) continue;
        const QByteArray ortam = '\0' + bayt(QStringLiteral("/proc/") + pid + QStringLiteral("/environ"));
        if (ortam.contains('\0' + degisken)) l << pid.toInt();
    }
    return l;
}

} // namespace

OMBREL_TEST_GRUBU(DogrudanYedekTest, "root;slow");
TEST(DogrudanYedekTest, MountingTheBackupDiskMakesTheHiddenApplicationBackUpThroughTheAgent) {
    for (const char* p : {"Xvfb", "secret-tool", "setsid"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(p)).isEmpty())
            GTEST_SKIP() << p << " is not installed (scripts/setup installs it)";
    GeciciOrtam ortam;
    ortam.dosya("ev/Belgeler/a.txt", "a\n");
    ortam.dosya("ev/Belgeler/alt/b.txt", "b\n");
    Ayarlar a;
    a.kaynaklar = {ortam.yol("ev/Belgeler")};
    a.otomatikCikar = false; // the volume stays for the look afterwards
    TestDepo depo(ortam, a);
    TEST_DEPOSU_YOKSA_ATLA(depo);
    AnahtarlikOturumu anahtarlik;
    ANAHTARLIK_YOKSA_ATLA(anahtarlik);
    // Stored as the setup stores it, and readable there by another program.
    ASSERT_TRUE(Kurulum::parolaKaydet(TestDepo::parola, depo.ayarlar(), Disk::sistemImajOrtami()));
    const ProgramSonucu bulunan =
        programCalistir({QStringLiteral("/usr/bin/secret-tool"),
                         {QStringLiteral("lookup"), QStringLiteral("service"), depo.ayarlar().anahtar},
                         {},
                         {}});
    ASSERT_EQ(QString::fromUtf8(bulunan.cikti), TestDepo::parola)
        << bulunan.kod << " " << bulunan.hata.toStdString();

    ASSERT_TRUE(depo.loop().ayir());
    XSunucusu x;
    if (x.ekran().isEmpty()) GTEST_SKIP() << "Xvfb did not start here";

    const QString gunluk = ortam.yol("duzen.log");
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    // The agent must find the password in the keyring, never in the test's variable.
    e.remove(QStringLiteral("OMBREL_TEST_PAROLA"));
    e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    e.insert(QStringLiteral("DISPLAY"), x.ekran());
    e.insert(QStringLiteral("OMBREL_DUZEN_GUNLUGU"), gunluk);
    e.insert(QStringLiteral("OMBREL_AJAN_DENE"), QStringLiteral("1"));
    e.insert(QStringLiteral("OMBREL_SYSTEMCTL"), QStringLiteral("/bin/false")); // no user service manager
    QProcess uygulama;
    uygulama.setProcessEnvironment(e);
    uygulama.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    uygulama.start(ombrelYolu(), {QStringLiteral("--gizli")});
    ASSERT_TRUE(uygulama.waitForStarted());
    // On a failure, the application and the agent runs it started end with the test.
    struct Durdur {
        QProcess& p;
        QString durum;
        ~Durdur() {
            if (p.state() != QProcess::NotRunning) {
                p.kill();
                p.waitForFinished();
            }
            for (const pid_t ajan : canliAjanlar(durum))
                ::kill(ajan, SIGKILL);
            (void)QTest::qWaitFor([&] { return canliAjanlar(durum).isEmpty(); }, 10000);
        }
    } durdur{uygulama, ortam.durum()};
    const auto satirlar = [&] { return duzenSatirlari(gunluk); };
    const QString izliyor = QStringLiteral("dogrudan: disk izleniyor");
    ASSERT_TRUE(QTest::qWaitFor([&] { return satirlar().contains(izliyor); }, 30000))
        << satirlar().join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(QFileInfo::exists(Yol::sonYedek()));
    EXPECT_TRUE(canliAjanlar(ortam.durum()).isEmpty());

    ASSERT_TRUE(depo.loop().bagla());
    const QString basladi = QStringLiteral("dogrudan: ajan baslatildi (disk)");
    ASSERT_TRUE(QTest::qWaitFor([&] { return satirlar().contains(basladi); }, 30000))
        << satirlar().join(QLatin1Char('|')).toStdString();
    // An automatic run asks first; the answer goes where the window writes the user's.
    ASSERT_TRUE(QTest::qWaitFor(
        [] {
            const auto a = Yedekleme::asamaOku();
            return a && a->asama == Yedekleme::Asama::soru;
        },
        60000))
        << bayt(Yol::gunluk()).toStdString();
    ASSERT_EQ(Yedekleme::kararYaz(Karar{KararIslemi::yedekle, {}}), std::nullopt);
    // The run is over once the lock is free and no agent process is left.
    const bool bitti = QTest::qWaitFor(
        [&] { return !Yedekleme::calisanPid() && canliAjanlar(ortam.durum()).isEmpty(); }, 120000);
    ASSERT_TRUE(bitti) << bayt(Yol::gunluk()).toStdString();
    EXPECT_EQ(depo.daemonPid(), -1) << "the agent left the image attached";
    const auto sonra = Yedekleme::asamaOku();
    ASSERT_TRUE(sonra);
    EXPECT_EQ(sonra->asama, Yedekleme::Asama::bosta);
    EXPECT_EQ(sonra->sonuc, Yedekleme::KosuSonucu::bitti) << bayt(Yol::gunluk()).toStdString();
    ASSERT_TRUE(QFileInfo::exists(Yol::sonYedek()));

    ::kill(static_cast<pid_t>(uygulama.processId()), SIGTERM);
    ASSERT_TRUE(uygulama.waitForFinished(20000));
    EXPECT_EQ(uygulama.exitCode(), 0);
    // One mount, one run.
    EXPECT_EQ(satirlar().count(basladi), 1) << satirlar().join(QLatin1Char('|')).toStdString();

    // The last backup's date is recorded, and one dated copy holds the folder.
    const QString son = QString::fromUtf8(bayt(Yol::sonYedek()).trimmed());
    ASSERT_EQ(ombrel({"--ac"}).kod, 0);
    const QStringList kopyalar =
        QDir(Yol::yedekler()).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    EXPECT_EQ(kopyalar.size(), 1) << kopyalar.join(QLatin1Char(' ')).toStdString();
    EXPECT_FALSE(son.isEmpty()) << "no date of the last backup";
    for (const char* dosya : {"/Belgeler/a.txt", "/Belgeler/alt/b.txt"})
        EXPECT_TRUE(!kopyalar.isEmpty() &&
                    QFileInfo::exists(Yol::yedekler() + "/" + kopyalar.front() + QString::fromLatin1(dosya)))
            << dosya;
    EXPECT_EQ(ombrel({"--kapat"}).kod, 0);
}
