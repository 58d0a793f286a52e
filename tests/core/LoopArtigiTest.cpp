// A test killed at its time limit leaves nothing mounted: the next volume made removes what it
// left (its loop volume and the encrypted image mounted on it), and only that.

#include "core/Dosya.h"
#include "core/Komut.h"
#include "platform/Baglamalar.h"
#include "tests/support/LoopBirim.h"
#include "tests/support/TestGrubu.h"
#include "tests/support/TestImaji.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

const char* isaretDegiskeni = "OMBREL_LOOP_ARTIGI_ISARET";

// Whether anything is mounted at or below `klasor`, or from below it.
bool altindaBaglama(const QString& klasor) {
    for (const Baglama& b : Baglamalar::liste())
        if (b.hedef.startsWith(klasor + QLatin1Char('/')) || b.kaynak.startsWith(klasor + QLatin1Char('/')))
            return true;
    return false;
}

QString arkaDosya(const QString& aygit) {
    QFile f(QStringLiteral("/sys/block/") + QFileInfo(aygit).fileName() +
            QStringLiteral("/loop/backing_file"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
}

} // namespace

OMBREL_TEST_GRUBU(LoopArtigiTest, "root");

// The child of the test below: makes a volume, mounts a gocryptfs image on it, says where, and
// waits to be killed.
TEST(LoopArtigiTest, DISABLED_AVolumeAndAnImageStayMountedUntilTheProcessIsKilled) {
    const QByteArray isaret = qgetenv(isaretDegiskeni);
    if (isaret.isEmpty()) GTEST_SKIP() << "run by LoopArtigiTest.AKilledTestsVolume...";
    LoopBirim birim;
    ASSERT_TRUE(birim.hazir()) << birim.hata().toStdString();
    TestImaji imaj(birim.baglamaNoktasi(), QStringLiteral("p"));
    ASSERT_FALSE(imaj.hata()) << imaj.hata()->toStdString();
    const QString acik = birim.gecici() + QStringLiteral("/acik");
    ASSERT_TRUE(QDir().mkpath(acik));
    // The daemon keeps what it inherits open: its output goes to a file, not to a pipe we would wait on.
    const QString gunluk = birim.gecici() + QStringLiteral("/gocryptfs.log");
    const Sonuc s =
        komut(QStringLiteral("/usr/bin/gocryptfs"),
              {QStringLiteral("-q"), QStringLiteral("-nosyslog"), QStringLiteral("--"), imaj.yol(), acik},
              QStringLiteral("p"), gunluk, gunluk);
    ASSERT_EQ(s.kod, 0) << Dosya::oku(gunluk).value_or(QString()).toStdString();
    QFile f(QString::fromLocal8Bit(isaret) + QStringLiteral(".yeni"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write((birim.gecici() + QLatin1Char('\n') + birim.aygit() + QLatin1Char('\n') + acik).toUtf8());
    f.close();
    ASSERT_TRUE(f.rename(QString::fromLocal8Bit(isaret)));
    for (;;)
        ::pause(); // killed here
}

TEST(LoopArtigiTest, AKilledTestsVolumeIsRemovedByTheNextAndALivingOnesIsLeftAlone) {
    if (auto neden = LoopBirim::olmazsa()) GTEST_SKIP() << neden->toStdString();
    if (auto neden = TestImaji::kullanilamaz()) GTEST_SKIP() << neden->toStdString();
    LoopBirim canli; // a test running beside: its volume stays
    ASSERT_TRUE(canli.hazir()) << canli.hata().toStdString();

    QTemporaryDir d;
    const QString isaret = d.filePath(QStringLiteral("isaret"));
    QProcess cocuk;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QString::fromLatin1(isaretDegiskeni), isaret);
    cocuk.setProcessEnvironment(e);
    cocuk.setProcessChannelMode(QProcess::ForwardedChannels);
    cocuk.start(
        QCoreApplication::applicationFilePath(),
        {QStringLiteral("--gtest_also_run_disabled_tests"),
         QStringLiteral(
             "--gtest_filter=LoopArtigiTest.DISABLED_AVolumeAndAnImageStayMountedUntilTheProcessIsKilled")});
    ASSERT_TRUE(cocuk.waitForStarted());
    // Bounds only a hang: the child makes a volume and an image, which a loaded machine makes slow.
    QElapsedTimer t;
    t.start();
    while (!QFileInfo::exists(isaret) && cocuk.state() == QProcess::Running && t.elapsed() < 300000)
        QThread::msleep(20);
    QFile f(isaret);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "the child ended or hung before its volume was ready";
    const QStringList yerler = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    ASSERT_EQ(yerler.size(), 3);
    const QString klasor = QFileInfo(yerler[0]).canonicalFilePath(), aygit = yerler[1];
    const QString imajDosyasi = arkaDosya(aygit);
    ASSERT_FALSE(imajDosyasi.isEmpty());
    ASSERT_TRUE(altindaBaglama(klasor));

    ::kill(pid_t(cocuk.processId()), SIGKILL);
    ASSERT_TRUE(cocuk.waitForFinished(60000));
    EXPECT_TRUE(altindaBaglama(klasor)) << "a killed process's mounts stay until someone removes them";

    LoopBirim sonraki;
    ASSERT_TRUE(sonraki.hazir()) << sonraki.hata().toStdString();
    EXPECT_FALSE(altindaBaglama(klasor));
    EXPECT_NE(arkaDosya(aygit), imajDosyasi);
    EXPECT_FALSE(QFileInfo::exists(klasor));
    EXPECT_TRUE(canli.bagli());
    EXPECT_TRUE(QFileInfo::exists(canli.gecici() + QStringLiteral("/birim.img")));
}
