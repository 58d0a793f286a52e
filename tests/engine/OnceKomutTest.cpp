/*
 * Runs real shell scripts through OnceKomut::calistir and checks the warning it returns, the lines
 * it logs, the output it keeps and the processes it leaves. A test builds a script and its
 * settings with komut(), runs it with the short waits in hizli, then reads the results back with
 * gunluk(), komutCiktisi() and grup(). Tests about process cleanup put grupYaz() into the script,
 * since grupBos() needs the id it writes. A result of std::nullopt means there is nothing to warn
 * about, which covers success, a stop and no command set.
 */
#include "engine/OnceKomut.h"

#include "core/Dosya.h"
#include "core/UygulamaBilgisi.h"
#include "core/Yol.h"
#include "tests/support/GeciciOrtam.h"

#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

class OnceKomutTest : public ::testing::Test {
protected:
    GeciciOrtam o;
    // Short waits keep the grace time of a command that ignores SIGTERM under a second.
    OnceKomut::Zamanlama hizli{{}, 0.02, 0.02, 25};

    // Writes the script and gives settings that name it.
    Ayarlar komut(const QByteArray& govde, bool calistirilabilir = true) {
        // The shebang lets the file be executed directly when it has mode 0755. With 0644 it can
        // only be run by handing it to a shell.
        QString yol = o.dosya(QStringLiteral("bin/once.sh"), "#!/bin/sh\n" + govde);
        ::chmod(yol.toLocal8Bit().constData(), calistirilabilir ? 0755 : 0644);
        Ayarlar a;
        a.onceKomut = yol;
        return a;
    }
    // When the read gives no value, empty text stands in, so a check for expected text fails
    // normally. A check for absent text passes in that case.
    QString gunluk() const { return Dosya::oku(Yol::gunluk()).value_or(QString()); }
    QString komutCiktisi() const { return Dosya::oku(OnceKomut::cikti()).value_or(QString()); }
    // The process group the script wrote into "grup"; it is the script's own process id.
    pid_t grup() const {
        // Missing or non-numeric text becomes 0, which grupBos() rejects.
        return Dosya::oku(o.yol(QStringLiteral("grup"))).value_or(QString()).trimmed().toInt();
    }
    QByteArray grupYaz() const { return "echo $$ > '" + o.yol(QStringLiteral("grup")).toLocal8Bit() + "'\n"; }
    // Signal 0 sends nothing and only tests whether the group exists; ESRCH means no process is
    // left in it. The g > 0 guard matters because an id of 0 would make kill() address the test's
    // own group.
    static bool grupBos(pid_t g) { return g > 0 && ::kill(-g, 0) == -1 && errno == ESRCH; }
};

TEST_F(OnceKomutTest, SuccessKeepsTheOutputRunsInHomeAndLogsDone) {
    // At end of input, read fails and the echo after && is skipped. The explicit exit 0 keeps that
    // failed read from becoming the script's exit status.
    Ayarlar a = komut(grupYaz() + "echo out; echo err >&2; pwd; read x && echo got-input\nexit 0\n");
    EXPECT_EQ(OnceKomut::calistir(a, QStringLiteral("disk"), {}, hizli), std::nullopt);
    QString cikti = komutCiktisi();
    EXPECT_TRUE(cikti.contains(QStringLiteral("out\n")));
    EXPECT_TRUE(cikti.contains(QStringLiteral("err\n")));
    EXPECT_TRUE(cikti.contains(o.ev()));
    EXPECT_FALSE(cikti.contains(QStringLiteral("got-input"))); // standard input is the null device
    EXPECT_TRUE(gunluk().contains(QStringLiteral("Before-backup command started: ") + *a.onceKomut));
    EXPECT_TRUE(gunluk().contains(QStringLiteral("Before-backup command done (0 s)")));
    EXPECT_TRUE(grupBos(grup()));
}

TEST_F(OnceKomutTest, OutcomesGiveTheirWarningAndLogLine) {
    struct Durum {
        const char* ad;
        std::optional<QByteArray> govde; // none: the setting names a file that does not exist
        std::optional<QString> uyari;
        QString satir;
    };
    // A death by signal is logged as 128 plus the signal number, so SIGKILL (9) gives exit 137. In
    // the first case the two output lines appear in the log joined by a space.
    const Durum durumlar[] = {
        {"failure", QByteArray("echo first\necho last line\nexit 2\n"),
         QStringLiteral("The command to run before the backup failed (once.sh); the backup was made anyway."),
         QStringLiteral("WARNING: before-backup command failed (exit 2, 0 s): first last line")},
        {"signal", QByteArray("kill -KILL $$\n"),
         QStringLiteral("The command to run before the backup failed (once.sh); the backup was made anyway."),
         QStringLiteral("WARNING: before-backup command failed (exit %1, 0 s)").arg(128 + SIGKILL)},
        {"missing", std::nullopt,
         QStringLiteral("The command to run before the backup was not found (yok.sh)."),
         QStringLiteral("WARNING: before-backup command not found: ")},
    };
    for (const Durum& d : durumlar) {
        SCOPED_TRACE(d.ad);
        Ayarlar a;
        if (d.govde)
            a = komut(*d.govde);
        else
            a.onceKomut = o.yol(QStringLiteral("bin/yok.sh"));
        EXPECT_EQ(OnceKomut::calistir(a, QStringLiteral("disk"), {}, hizli), d.uyari);
        // The cases share one log, but their expected lines differ in exit code or wording, so a
        // line from an earlier case cannot satisfy a later one.
        EXPECT_TRUE(gunluk().contains(d.satir)) << gunluk().toStdString();
    }
    // An old output file is emptied by the next run.
    o.dosya(QStringLiteral("durum/is/once-komut.log"), "old output\n");
    EXPECT_EQ(OnceKomut::calistir(komut("exit 0\n"), QStringLiteral("disk"), {}, hizli), std::nullopt);
    EXPECT_EQ(komutCiktisi(), QString());

    Ayarlar bos;
    bos.onceKomut = QString();
    // An empty command and default settings must both be silent: no warning, and a log identical
    // to this snapshot.
    const QString once = gunluk();
    EXPECT_EQ(OnceKomut::calistir(bos, QStringLiteral("disk")), std::nullopt);
    EXPECT_EQ(OnceKomut::calistir(Ayarlar{}, QStringLiteral("disk")), std::nullopt);
    EXPECT_EQ(gunluk(), once);
}

// The clock jumps 50 s per look, so the 90 s test limit passes on the third look; the command
// ignores SIGTERM and so is killed after the grace time, with the whole group.
TEST_F(OnceKomutTest, OverrunEndsTheWholeGroupAndNamesTheLimitInMinutes) {
    o.ayarla("OMBREL_ONCE_SN", QStringLiteral("90"));
    EXPECT_EQ(OnceKomut::zamanAsimi(), 90);
    std::atomic<double> simdi{0};
    // A copy, so the fake clock and the changed poll time stay in this test. The clock captures
    // simdi by reference, so simdi has to outlive the run.
    OnceKomut::Zamanlama z = hizli;
    z.saat = [&] { return simdi.fetch_add(50) + 0.0; };
    z.yoklama = 0.1;
    // An ignored signal stays ignored in child processes. As the trap comes before the background
    // sleep, that sleep ignores SIGTERM as well.
    Ayarlar a =
        komut("trap '' TERM\n" + grupYaz() + "sleep 300 &\necho started\nwhile :; do sleep 1; done\n");
    auto uyari = OnceKomut::calistir(a, QStringLiteral("disk"), {}, z);
    // The warning gives whole minutes, rounded down: 90 s is 1.5 minutes and reads as 1.
    EXPECT_EQ(uyari, QStringLiteral("The command to run before the backup took longer than 1 minutes and was "
                                    "stopped (once.sh)."));
    EXPECT_TRUE(gunluk().contains(QStringLiteral("(time limit): started"))) << gunluk().toStdString();
    EXPECT_TRUE(grupBos(grup()));
}

TEST_F(OnceKomutTest, RealTimeLimitFromTheTestSetting) {
    o.ayarla("OMBREL_ONCE_SN", QStringLiteral("0.5"));
    Ayarlar a = komut(grupYaz() + "sleep 300\n");
    // No clock is replaced here, so half a second really passes. The limit of 0.5 s reads as 0
    // minutes in the warning.
    auto uyari = OnceKomut::calistir(a, QStringLiteral("disk"), {}, hizli);
    EXPECT_EQ(uyari, QStringLiteral("The command to run before the backup took longer than 0 minutes and was "
                                    "stopped (once.sh)."));
    EXPECT_TRUE(grupBos(grup()));
}

// The command exits at once but leaves a child behind that ignores SIGTERM: it is killed too.
TEST_F(OnceKomutTest, ChildLeftBehindIsEndedWithTheGroup) {
    // The child creates this marker only after setting its trap, and the script waits for it
    // before exiting. Without the wait, SIGTERM could reach the child before it ignores the
    // signal, and the forced kill would go untested. The plain sleep beside it can still end on
    // SIGTERM, so the group holds both kinds.
    const QByteArray hazir = o.yol(QStringLiteral("hazir")).toLocal8Bit();
    Ayarlar a =
        komut(grupYaz() + "(trap '' TERM; touch '" + hazir + "'; sleep 300; sleep 300) &\nsleep 300 &\n" +
              "while [ ! -e '" + hazir + "' ]; do sleep 0.01; done\nexit 0\n");
    EXPECT_EQ(OnceKomut::calistir(a, QStringLiteral("disk"), {}, hizli), std::nullopt);
    const pid_t g = grup();
    // Checked separately so that a script which never wrote its id is not reported as a surviving
    // process.
    ASSERT_GT(g, 0);
    EXPECT_TRUE(grupBos(g)) << "a process of the command's group is left";
    EXPECT_TRUE(gunluk().contains(QStringLiteral("Before-backup command done")));
}

TEST_F(OnceKomutTest, StopDuringTheRunEndsItWithoutWarning) {
    Ayarlar a = komut(grupYaz() + "sleep 300 &\nsleep 300\n");
    const QString grupDosyasi = o.yol(QStringLiteral("grup"));
    // Asks for a stop only once the id is in the file. Testing the size and not mere existence
    // matters, because the shell creates the file empty before echo fills it. A new QFileInfo on
    // each call avoids a cached size.
    auto dur = [&] { return QFileInfo(grupDosyasi).size() > 0; };
    EXPECT_EQ(OnceKomut::calistir(a, QStringLiteral("disk"), dur, hizli), std::nullopt);
    // A stopped run counts as neither failed nor finished, so neither word may be in the log.
    EXPECT_FALSE(gunluk().contains(QStringLiteral("WARNING"))) << gunluk().toStdString();
    EXPECT_FALSE(gunluk().contains(QStringLiteral("done")));
    EXPECT_TRUE(grupBos(grup()));
}

TEST_F(OnceKomutTest, FileWithoutExecuteBitRunsThroughTheShell) {
    // The expansion prints "zsh" only when zsh runs the script, and nothing under another shell.
    // The shebang is just a comment here, as the shell is given the file to read.
    Ayarlar a = komut("echo \"shell=${ZSH_VERSION:+zsh} script=$0\"\n", false);
    EXPECT_EQ(OnceKomut::calistir(a, QStringLiteral("disk"), {}, hizli), std::nullopt);
    // The expected shell depends on the machine: zsh where /bin/zsh is executable, otherwise one
    // that leaves the shell= part empty.
    const bool zsh = QFileInfo(QStringLiteral("/bin/zsh")).isExecutable();
    EXPECT_TRUE(
        komutCiktisi().contains(QStringLiteral("shell=%1 script=%2").arg(zsh ? "zsh" : "", *a.onceKomut)))
        << komutCiktisi().toStdString();
}

TEST_F(OnceKomutTest, EnvironmentCarriesNoSecretsAndNamesTheBackup) {
    o.ayarla("OMBREL_TEST_PAROLA", QStringLiteral("s1"));
    o.ayarla("OMBREL_TEST_DEPO_PAROLA", QStringLiteral("s2"));
    o.ayarla("RESTIC_PASSWORD", QStringLiteral("s3"));
    o.ayarla("RESTIC_REPOSITORY", QStringLiteral("s4"));
    o.ayarla("OMBREL_ASKPASS", QStringLiteral("/x"));
    o.ayarla("SSH_ASKPASS", QStringLiteral("/y"));
    // Set beforehand to prove that the run's own value replaces an inherited one.
    o.ayarla("OMBREL_YEDEK", QStringLiteral("old"));
    o.ayarla("OMBREL_SURUM", QStringLiteral("old"));
    // Shares the prefix of removed variables but must survive, so removal cannot go by prefix
    // alone.
    o.ayarla("OMBREL_KALIR", QStringLiteral("kept"));
    Ayarlar a = komut("env\n");
    EXPECT_EQ(OnceKomut::calistir(a, QStringLiteral("sunucu"), {}, hizli), std::nullopt);
    const QStringList satirlar = komutCiktisi().split(QLatin1Char('\n'));
    for (const char* ad : {"OMBREL_TEST_PAROLA", "OMBREL_TEST_DEPO_PAROLA", "RESTIC_PASSWORD",
                           "RESTIC_REPOSITORY", "OMBREL_ASKPASS", "SSH_ASKPASS"})
        EXPECT_TRUE(satirlar.filter(QStringLiteral("%1=").arg(ad)).isEmpty()) << ad;
    EXPECT_TRUE(satirlar.contains(QStringLiteral("OMBREL_KALIR=kept")));
    EXPECT_TRUE(satirlar.contains(QStringLiteral("OMBREL_YEDEK=sunucu")));
    EXPECT_TRUE(satirlar.contains(QStringLiteral("OMBREL_SURUM=") + UygulamaBilgisi::surum()));
    // Exactly one entry shows that "old" was not passed along beside "sunucu".
    EXPECT_EQ(satirlar.filter(QStringLiteral("OMBREL_YEDEK=")).size(), 1);
}

} // namespace
