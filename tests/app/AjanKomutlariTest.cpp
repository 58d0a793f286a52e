// The agent, setup and diagnostic commands through the built executable: a copy of the prefix with
// a test identifier, a recording systemctl that keeps which jobs are armed and really runs the
// agent on a start, and the direct mode, where the program starts a real detached agent run.

#include "app/cli/KomutTablosu.h"
#include "core/Disk.h"
#include "tests/support/LoopBirim.h"
#include "tests/support/GeciciOrtam.h"
#include "tests/support/Program.h"
#include "tests/support/TestGrubu.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Written into the copied Info.json, so the program derives its job label from it; the unit names
// below are this label plus a suffix.
const QString kimlik = QStringLiteral("com.dravik.ombrel.deneme");
const QString etiket = kimlik + ".arkaplan";

// Each test runs the copied executable as a child process and judges it by exit status, output and
// the files it leaves. The environment set through `o` steers those runs, and files in the
// `yonetici` folder steer and record the fake systemctl.
class AjanKomutlariTest : public ::testing::Test {
protected:
    GeciciOrtam o;
    // The members below are initialised from `o`, so it has to stay declared first.
    QString onek = o.yol("Dravik Ombrel");
    QString exe = onek + "/bin/dravik-ombrel";
    QString yonetici = o.yol("yonetici");
    QString birimler = o.ev() + "/.config/systemd/user";

    void SetUp() override {
        // A copy of the build's prefix under a folder with a blank, with a test identifier.
        QDir().mkpath(onek + "/bin");
        QDir().mkpath(onek + "/share/dravik-ombrel");
        ASSERT_TRUE(QFile::copy(ombrelYolu(), exe));
        QFile::setPermissions(exe, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        for (const char* tur : {"service", "path", "timer"}) {
            const QString ad = QStringLiteral("ajan-sablonu.") + tur;
            ASSERT_TRUE(QFile::copy(QStringLiteral(OMBREL_KAYNAK_KOKU "/resources/") + ad,
                                    onek + "/share/dravik-ombrel/" + ad));
        }
        QFile f(onek + "/share/dravik-ombrel/Info.json");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QJsonDocument(QJsonObject{{"CFBundleIdentifier", kimlik},
                                          {"CFBundleShortVersionString", "0.5"},
                                          {"CFBundleVersion", "9"}})
                    .toJson());
        f.close();
        QDir().mkpath(yonetici);
        // The recording manager keeps its state in its own folder.
        const QString systemctl = yonetici + "/systemctl";
        ASSERT_TRUE(
            QFile::copy(QStringLiteral(OMBREL_KAYNAK_KOKU "/tests/data/systemctl/systemctl"), systemctl));
        QFile::setPermissions(systemctl, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Every run in this fixture reaches the recorder through this variable. OMBREL_AJAN_DENE
        // only has to be present to permit changes to the jobs; tests of the refusal unset it with
        // nullopt.
        o.ayarla("OMBREL_SYSTEMCTL", systemctl);
        o.ayarla("OMBREL_AJAN_DENE", QString());
        o.ayarla("QT_QPA_PLATFORM", QStringLiteral("offscreen"));
    }

    // Variables in `ortam` apply to this run alone, and nullopt removes one. `exe` is read at each
    // call, so a test may point it at another copy first.
    ProgramSonucu calistir(const QStringList& argumanlar, QHash<QString, std::optional<QString>> ortam = {}) {
        ProgramIstegi istek;
        istek.program = exe;
        istek.argumanlar = argumanlar;
        istek.ortam = std::move(ortam);
        istek.zamanAsimiMs = 30000;
        return programCalistir(istek);
    }
    // Drops the exit status and the error output; use calistir where those matter.
    QString satir(const QStringList& argumanlar) { return QString::fromUtf8(calistir(argumanlar).cikti); }

    // The manager calls made since the last look, without the read-only ones.
    QStringList degisiklikler() {
        QFile f(yonetici + "/cagrilar");
        QStringList r;
        if (f.open(QIODevice::ReadOnly))
            for (const QString& c : QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts))
                if (!c.startsWith("--user show")) r << c;
        f.close();
        // Deleting the log makes the next call start from nothing. A missing log means no calls
        // and gives an empty list.
        QFile::remove(yonetici + "/cagrilar");
        return r;
    }
    // Replaces the recorder with a script that fails as systemctl does without a user bus, which
    // sends the program to its direct mode. Calls made after this are no longer recorded.
    void yoneticiYok() {
        o.dosya(QDir(o.kok()).relativeFilePath(yonetici + "/systemctl"),
                "#!/bin/sh\necho 'Failed to connect to bus: No medium found' >&2\nexit 1\n");
    }
    // A file that cannot be opened reads as empty, so a `contains` check on it fails instead of
    // stopping the test.
    QByteArray oku(const QString& yol) {
        QFile f(yol);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The whole expected line of --ajan-durumu. Only three states vary; the permission, the smd
    // job and the leftover older label are fixed, so a change in any of those fails the comparison
    // too. For (true, false, false) it reads "kurulu: true", "başlatılamıyor: false" and "açılışta
    // başlat: false".
    QString durumSatiri(bool kurulu, bool baslatilamiyor, bool acik) {
        auto b = [](bool x) { return x ? QStringLiteral("true") : QStringLiteral("false"); };
        return QStringLiteral(
                   "etiket: %1  kurulu: %2  izin: 0  smd işi: false  başlatılamıyor: %3  eski etiket "
                   "(%4.ajan) kaldı: false  açılışta başlat: %5\n")
            .arg(etiket, b(kurulu), b(baslatilamiyor), kimlik, b(acik));
    }
};
OMBREL_TEST_GRUBU(AjanKomutlariTest, "slow");

} // namespace

// The steps build on each other: every block starts from the installation the previous one left
// and changes one thing in the recorder's folder. Reading the calls also clears them, so each
// check sees only what happened since the last.
TEST_F(AjanKomutlariTest, InstallArmsTheTriggersOnceAndTheProbeRunsTheRealAgent) {
    // Before an installation the agent counts as unable to start as well, hence true for the
    // second state.
    EXPECT_EQ(satir({"--ajan-durumu"}), durumSatiri(false, true, false));
    const ProgramSonucu s = calistir({"--ajan-kur"});
    EXPECT_EQ(s.kod, 0) << s.hata.toStdString();
    EXPECT_EQ(s.cikti, "kurulu, başlatılabiliyor\n");
    // The order matters to systemd: old triggers are stopped, the rewritten units are loaded, the
    // triggers are armed, and only then is the probe run started.
    EXPECT_EQ(degisiklikler(), (QStringList{"--user disable --now " + etiket + ".path " + etiket + ".timer",
                                            "--user daemon-reload",
                                            "--user enable --now " + etiket + ".path " + etiket + ".timer",
                                            "--user start --no-block " + etiket + ".service"}));
    // The probe leaves this marker and a real agent run removes it, so its absence after a good
    // report shows that the agent ran.
    EXPECT_FALSE(QFileInfo::exists(o.durum() + "/yoklama"));
    EXPECT_TRUE(
        oku(birimler + "/" + etiket + ".service").contains("ExecStart=\"" + exe.toUtf8() + "\" --ajan"));
    EXPECT_EQ(satir({"--ajan-durumu"}), durumSatiri(true, false, false));

    // Current: the second install changes nothing and only probes.
    EXPECT_EQ(satir({"--ajan-kur"}), "kurulu, başlatılabiliyor\n");
    EXPECT_EQ(degisiklikler(), QStringList{"--user start --no-block " + etiket + ".service"});

    // The program cannot be started (exec failed): reported, and still counted as installed.
    o.dosya(QDir(o.kok()).relativeFilePath(yonetici + "/durum"), "203\n");
    EXPECT_EQ(satir({"--ajan-durumu"}), durumSatiri(true, true, false));
    QFile::remove(yonetici + "/durum");

    // A trigger disabled by hand is armed again.
    QFile::remove(yonetici + "/etkin." + etiket + ".path");
    EXPECT_EQ(satir({"--ajan-durumu"}), durumSatiri(false, true, false));
    EXPECT_EQ(satir({"--ajan-kur"}), "kurulu, başlatılabiliyor\n");
    EXPECT_TRUE(degisiklikler().contains("--user enable --now " + etiket + ".path " + etiket + ".timer"));

    // A run that never comes: reported, status 0, no marker left behind.
    o.dosya(QDir(o.kok()).relativeFilePath(yonetici + "/baslatma"), "");
    const ProgramSonucu b = calistir({"--ajan-kur"});
    EXPECT_EQ(b.kod, 0);
    EXPECT_EQ(b.cikti, "kurulu ama BAŞLATILAMIYOR\n");
    EXPECT_FALSE(QFileInfo::exists(o.durum() + "/yoklama"));
}

// Without a manager the probe still has to see a real run: the good report and the missing marker
// both depend on the detached agent having done its work.
TEST_F(AjanKomutlariTest, DirectModeStartsARealDetachedAgentAndRewritesAnEditedUnit) {
    yoneticiYok();
    const ProgramSonucu s = calistir({"--ajan-kur"});
    EXPECT_EQ(s.kod, 0) << s.hata.toStdString();
    EXPECT_EQ(s.cikti, "kurulu, başlatılabiliyor\n");
    EXPECT_FALSE(QFileInfo::exists(o.durum() + "/yoklama"));
    EXPECT_TRUE(oku(o.durum() + "/gunluk.log").contains("Arka plan ajanı kuruldu"));
    EXPECT_EQ(satir({"--ajan-durumu"}), durumSatiri(true, false, false));

    const QString servis = birimler + "/" + etiket + ".service";
    // The generated unit is kept byte for byte, so the repair below can be compared with it
    // exactly.
    const QByteArray yazilan = oku(servis);
    // The edited unit exists and still ends in --ajan, yet the status turns to not installed: the
    // file's presence alone does not count.
    o.dosya(QDir(o.kok()).relativeFilePath(servis), "[Service]\nType=oneshot\nExecStart=/bin/false --ajan\n");
    EXPECT_EQ(satir({"--ajan-durumu"}), durumSatiri(false, true, false));
    EXPECT_EQ(satir({"--ajan-kur"}), "kurulu, başlatılabiliyor\n");
    EXPECT_EQ(oku(servis), yazilan);
    EXPECT_EQ(satir({"--ajan-durumu"}), durumSatiri(true, false, false));
}

TEST_F(AjanKomutlariTest, TestRunsThatMayNotTouchTheJobsAreRefused) {
    // Each row breaks one condition and meets the other: the first has the test identifier but
    // lacks the variable, the second has the variable but runs the build under its own identifier.
    const struct {
        const char* ad;
        QString program;
        bool dene;
    } durumlar[] = {
        {"no OMBREL_AJAN_DENE", exe, false},
        {"the product's own identifier", ombrelYolu(), true},
    };
    for (const auto& d : durumlar) {
        // Six runs in all, two programs by three commands. The bare --acilis is included because
        // the guard comes before the argument check: here it ends with 1, while a permitted run
        // ends with 64 for the missing argument.
        for (const QStringList& a :
             {QStringList{"--ajan-kur"}, QStringList{"--acilis"}, QStringList{"--acilis", "ac"}}) {
            ProgramIstegi istek;
            istek.program = d.program;
            istek.argumanlar = a;
            istek.ortam.insert("OMBREL_AJAN_DENE", d.dene ? std::optional<QString>(QString()) : std::nullopt);
            const ProgramSonucu s = programCalistir(istek);
            EXPECT_EQ(s.kod, 1) << d.ad << " " << a.join(' ').toStdString();
            EXPECT_EQ(s.hata, "denemede gerçek ajana dokunulmaz\n") << d.ad;
        }
    }
    // A refusal must come before any effect: no unit folder, no autostart folder and not even a
    // query to the manager.
    EXPECT_FALSE(QFileInfo::exists(birimler));
    EXPECT_FALSE(QFileInfo::exists(o.ev() + "/.config/autostart"));
    EXPECT_FALSE(QFileInfo::exists(yonetici + "/cagrilar"));
}

TEST_F(AjanKomutlariTest, OpeningAtLoginAndPermissions) {
    const QString dosya = o.ev() + "/.config/autostart/" + kimlik + ".giris.desktop";
    EXPECT_EQ(satir({"--acilis", "ac"}), "açılışta başlat: true\n");
    EXPECT_TRUE(oku(dosya).contains("--gizli"));
    // Besides the autostart entry, the choice itself is stored in the settings.
    EXPECT_TRUE(oku(o.ev() + "/.config/Dravik Ombrel/" + kimlik + ".conf").contains("acilisKarari=true"));
    EXPECT_TRUE(satir({"--ajan-durumu"}).endsWith("açılışta başlat: true\n"));
    EXPECT_EQ(satir({"--acilis", "kapat"}), "açılışta başlat: false\n");
    EXPECT_FALSE(QFileInfo::exists(dosya));
    const ProgramSonucu eksik = calistir({"--acilis"});
    // 64 is the conventional exit status for wrong command-line usage.
    EXPECT_EQ(eksik.kod, 64);
    EXPECT_EQ(eksik.hata, "missing argument\n");
    EXPECT_TRUE(eksik.cikti.isEmpty());

    yoneticiYok();
    EXPECT_EQ(satir({"--izinler"}), "tam disk erişimi: true  arka plan: true\n"); // test mode grants
    // With this variable present the real state is reported instead of the grant: the background
    // permission is false until the agent is installed, then true.
    o.ayarla("OMBREL_IZIN_DENE", QString());
    EXPECT_EQ(satir({"--izinler"}), "tam disk erişimi: true  arka plan: false\n");
    ASSERT_EQ(satir({"--ajan-kur"}), "kurulu, başlatılabiliyor\n");
    EXPECT_EQ(satir({"--izinler"}), "tam disk erişimi: true  arka plan: true\n");

    // With no disk, the speed and the serial number are both shown as a dash.
    EXPECT_EQ(satir({"--baglanti"}), "yok  hız: -  seri: -\n");
}

// A copy whose path holds "%" cannot open at login: "--acilis ac" says so and reports it off.
TEST_F(AjanKomutlariTest, OpeningAtLoginIsRefusedForAPathWithAPercentSign) {
    // In a desktop entry's Exec line "%" introduces a field code, so such a path needs care there.
    const QString yuzde = o.yol("100% Ombrel");
    // The whole prefix moves, so the resources stay beside the program; `exe` must follow before
    // the next run.
    ASSERT_TRUE(QDir().rename(onek, yuzde));
    exe = yuzde + "/bin/dravik-ombrel";
    const ProgramSonucu r = calistir({"--acilis", "ac"});
    EXPECT_EQ(r.kod, 1);
    EXPECT_TRUE(r.hata.contains("path holds \"%\"")) << r.cikti.toStdString() << r.hata.toStdString();
    EXPECT_FALSE(QFileInfo::exists(o.ev() + "/.config/autostart/" + kimlik + ".giris.desktop"));
    EXPECT_TRUE(satir({"--ajan-durumu"}).endsWith("açılışta başlat: false\n"));
}

// The same command runs twice on the same installation, first with the lock held and then without
// it, so the lock is the only difference between refusal and removal.
TEST_F(AjanKomutlariTest, UninstallKeepsThePrefixAndIsRefusedWhileABackupRuns) {
    yoneticiYok();
    ASSERT_EQ(satir({"--ajan-kur"}), "kurulu, başlatılabiliyor\n");
    ASSERT_EQ(satir({"--acilis", "ac"}), "açılışta başlat: true\n");
    o.dosya("durum/ayarlar.json", "{}");
    const QString imaj = o.dosya("disk/Ombrel.gocryptfs/gocryptfs.conf", "kalir");

    // A live process holds the backup lock.
    QDir().mkpath(o.durum() + "/kilit");
    // The test's own process id serves as the lock's owner, since it is certain to be alive during
    // the call.
    o.dosya("durum/kilit/pid", QByteArray::number(::getpid()));
    const ProgramSonucu r = calistir({"--kaldir"});
    EXPECT_EQ(r.kod, 1);
    EXPECT_EQ(r.hata, "A backup is running. Try again when it is done.\n");
    EXPECT_TRUE(QFileInfo::exists(o.durum() + "/ayarlar.json"));
    // The refused uninstall has to leave everything in place: the agent installed and opening at
    // login still on.
    EXPECT_EQ(satir({"--ajan-durumu"}), durumSatiri(true, false, true));
    QDir(o.durum() + "/kilit").removeRecursively();

    const ProgramSonucu s = calistir({"--kaldir"});
    EXPECT_EQ(s.kod, 0) << s.cikti.toStdString();
    EXPECT_TRUE(s.cikti.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(o.durum()));
    // The state folder is moved to the Trash as a whole, so the settings remain recoverable there.
    EXPECT_TRUE(QFileInfo::exists(o.ev() + "/.local/share/Trash/files/durum/ayarlar.json"));
    EXPECT_TRUE(QDir(birimler).entryList(QDir::Files).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(o.ev() + "/.config/autostart/" + kimlik + ".giris.desktop"));
    EXPECT_FALSE(QFileInfo::exists(o.ev() + "/.config/Dravik Ombrel/" + kimlik + ".conf"));
    // Neither the program that ran the uninstall nor the backup image on the disk belongs to what
    // is removed; the image's file keeps its content.
    EXPECT_TRUE(QFileInfo::exists(exe));
    EXPECT_EQ(oku(imaj), "kalir");
}

TEST_F(AjanKomutlariTest, AgentRunRemovesTheOlderLabelOnlyWhenItMayTouchTheJobs) {
    yoneticiYok();
    const QString eski = birimler + "/" + kimlik + ".ajan.service";
    // The older label ends in ".ajan" where the current one ends in ".arkaplan", so both units can
    // lie side by side in the folder.
    o.dosya(QDir(o.kok()).relativeFilePath(eski), "[Service]\nExecStart=/eski --ajan\n");
    EXPECT_TRUE(satir({"--ajan-durumu"}).contains("kaldı: true"));
    // Without permission to touch the jobs the agent run still succeeds with 0 and merely leaves
    // the old unit alone. The second run differs only in that variable and removes it.
    EXPECT_EQ(calistir({"--ajan"}, {{"OMBREL_AJAN_DENE", std::nullopt}}).kod, 0);
    EXPECT_TRUE(QFileInfo::exists(eski));
    EXPECT_EQ(calistir({"--ajan"}).kod, 0);
    EXPECT_FALSE(QFileInfo::exists(eski));
    EXPECT_TRUE(oku(o.durum() + "/gunluk.log")
                    .contains("Eski arka plan ajanı (" + kimlik.toUtf8() + ".ajan) kaldırıldı"));
}

namespace {

// A real systemd user manager of our own: in a private mount namespace (where /run/systemd/system
// exists, so systemd agrees to run, and /run and /media are fresh tmpfs), with the test's home and
// runtime folder. Needs root, unshare and nsenter.
class KullaniciYoneticisi {
public:
    // Returns once the manager answers or the wait runs out; hazir() tells which, and nothing else
    // may be used when it is false.
    explicit KullaniciYoneticisi(const QString& calisma) {
        QDir().mkpath(calisma);
        // A runtime folder is meant to be accessible to its owner alone.
        QFile::setPermissions(calisma, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Set in the test process itself, so the manager, systemctl and the program under test all
        // inherit it and meet at the same socket.
        qputenv("XDG_RUNTIME_DIR", calisma.toLocal8Bit());
        p_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // unshare and the final exec replace the process instead of adding children, so the id of
        // p_ is the manager's own: icinde enters that process's namespace and terminate reaches
        // systemd. /run is mounted first, because the folder systemd looks for must lie in the new
        // tmpfs. Private propagation keeps these mounts away from the host.
        p_.start("/usr/bin/unshare",
                 {"-m", "--propagation", "private", "/bin/sh", "-c",
                  LoopBirim::kopyalariBirakan() + "mount -t tmpfs tmpfs /run && mkdir -p /run/systemd/system "
                                                  "&& mount -t tmpfs tmpfs /media && "
                                                  "exec /lib/systemd/systemd --user --log-target=null"});
        if (!p_.waitForStarted()) return;
        // A started process is not enough; the manager is ready when it answers a query over its
        // bus.
        hazir_ = bekle([] { return systemctl({"show-environment"}).first == 0; });
    }
    // Gives the manager ten seconds to stop its units before killing it, and waits in both cases
    // so that no process outlives the object.
    ~KullaniciYoneticisi() {
        if (p_.state() == QProcess::NotRunning) return;
        p_.terminate();
        if (!p_.waitForFinished(10000)) {
            p_.kill();
            p_.waitForFinished();
        }
    }
    bool hazir() const { return hazir_; }

    // Runs a command in the manager's mount namespace; its exit status.
    int icinde(const QStringList& komut) {
        return QProcess::execute("/usr/bin/nsenter",
                                 QStringList{"-t", QString::number(p_.processId()), "-m"} + komut);
    }
    // Runs outside the manager's mount namespace and finds it through XDG_RUNTIME_DIR. Gives the
    // exit status and the trimmed output.
    static std::pair<int, QString> systemctl(const QStringList& a) {
        QProcess p;
        p.start("/usr/bin/systemctl", QStringList{"--user"} + a);
        p.waitForFinished(30000);
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()).trimmed()};
    }
    // Waits up to 20 s for the condition, looking every 20 ms.
    static bool bekle(const std::function<bool()>& kosul) {
        QDeadlineTimer son(20000);
        // The condition is tested before the deadline, so it is looked at at least once and once
        // more after the last sleep.
        while (!kosul()) {
            if (son.hasExpired()) return false;
            QThread::msleep(20);
        }
        return true;
    }

private:
    QProcess p_;
    bool hazir_ = false;
};

} // namespace

OMBREL_TEST_GRUBU(AjanKomutlariTest.RealUserManagerStartsTheAgentWhenAVolumeIsMounted, "root;slow");
TEST_F(AjanKomutlariTest, RealUserManagerStartsTheAgentWhenAVolumeIsMounted) {
    if (::geteuid() != 0) GTEST_SKIP() << "a private mount namespace for the user manager needs root";
    for (const char* p :
         {"/usr/bin/unshare", "/usr/bin/nsenter", "/lib/systemd/systemd", "/usr/bin/systemctl"})
        if (!QFileInfo::exists(p)) GTEST_SKIP() << p << " is not installed";
    // Unsetting the recorder's path lets the program use the system's systemctl, which talks to
    // the manager started below.
    o.ayarla("OMBREL_SYSTEMCTL", std::nullopt);
    // Hides the fixture's folder of the same name within this test. Its destructor stops the
    // manager at every exit, the skip below included.
    KullaniciYoneticisi yonetici(o.yol("run"));
    if (!yonetici.hazir()) GTEST_SKIP() << "systemd --user does not start here";

    const ProgramSonucu s = calistir({"--ajan-kur"});
    EXPECT_EQ(s.kod, 0) << s.hata.toStdString();
    EXPECT_EQ(s.cikti, "kurulu, başlatılabiliyor\n");
    EXPECT_EQ(satir({"--ajan-durumu"}), durumSatiri(true, false, false));
    // The prefix holds a blank, so this shows that the quoting in the unit works: systemd has read
    // the path as one word. The section keeps the first two fields, path and argv, and drops the
    // timing fields after them.
    EXPECT_EQ(KullaniciYoneticisi::systemctl({"show", "-p", "ExecStart", etiket + ".service"})
                  .second.section(" ; ", 0, 1),
              "ExecStart={ path=" + exe + " ; argv[]=" + exe + " --ajan");

    // Each trigger of a mount, alone, starts a real agent run, which consumes the probe marker.
    const QString isaret = o.durum() + "/yoklama";
    // Lies outside /media, so the second mount can start the agent only through the mount table
    // and not through the watched folder.
    const QString baska = o.yol("baska");
    QDir().mkpath(baska);
    const struct {
        const char* ad;
        QStringList komut;
    } tetikler[] = {
        {"the automounter's folder", {"/bin/mkdir", "-p", "/media/root/DISK"}},
        {"the mount table of the automounter",
         {"/bin/mount", "-t", "tmpfs", "-o", "uhelper=udisks2", "tmpfs", baska}},
    };
    for (const auto& t : tetikler) {
        // The previous run must have ended before the marker is written, or it could consume the
        // marker and pass for the run this trigger should start.
        ASSERT_TRUE(KullaniciYoneticisi::bekle([&] {
            return KullaniciYoneticisi::systemctl({"is-active", etiket + ".service"}).second == "inactive";
        })) << t.ad;
        o.dosya(QDir(o.kok()).relativeFilePath(isaret), "");
        // The command has to run in the manager's namespace, since its /media and /run are not the
        // ones the test sees.
        ASSERT_EQ(yonetici.icinde(t.komut), 0) << t.ad;
        EXPECT_TRUE(KullaniciYoneticisi::bekle([&] { return !QFileInfo::exists(isaret); })) << t.ad;
    }

    // A unit whose program cannot be executed: systemd's failed exec reads as "cannot start", and
    // the next install repairs the unit and proves it with a run that ends well.
    const QString servis = birimler + "/" + etiket + ".service";
    o.dosya(QDir(o.kok()).relativeFilePath(servis),
            "[Service]\nType=oneshot\nExecStart=" + o.yol("yok/dravik-ombrel").toUtf8() + " --ajan\n");
    // systemd works from the units it has loaded, so the edited file has no effect before a
    // reload.
    ASSERT_EQ(KullaniciYoneticisi::systemctl({"daemon-reload"}).first, 0);
    // Starting a oneshot service waits for it to end, so the failed exec shows in the status of
    // this command.
    EXPECT_NE(KullaniciYoneticisi::systemctl({"start", etiket + ".service"}).first, 0);
    EXPECT_EQ(satir({"--ajan-durumu"}), durumSatiri(false, true, false));
    EXPECT_EQ(satir({"--ajan-kur"}), "kurulu, başlatılabiliyor\n");
    // The install starts its run without waiting, and the marker may be gone before the service
    // has ended; the status is read only once the run is over.
    ASSERT_TRUE(KullaniciYoneticisi::bekle([&] {
        return KullaniciYoneticisi::systemctl({"is-active", etiket + ".service"}).second == "inactive";
    }));
    EXPECT_EQ(satir({"--ajan-durumu"}), durumSatiri(true, false, false));

    const ProgramSonucu k = calistir({"--kaldir"});
    EXPECT_EQ(k.kod, 0) << k.cikti.toStdString();
    // Both values are needed: the unit's file is gone and the manager no longer keeps the trigger
    // active.
    EXPECT_EQ(
        KullaniciYoneticisi::systemctl({"show", "-p", "LoadState,ActiveState", etiket + ".path"}).second,
        "LoadState=not-found\nActiveState=inactive");
}

// The speed is in bits per second and is cut, not rounded, to whole megabits: 5e9 + 999999 gives
// 5000, 1.5e6 gives 1 and 999999 gives 0. A known speed of 0 Mb/s therefore differs from an absent
// one, which is shown as a dash.
TEST(BaglantiMetniTest, StateSpeedAndSerial) {
    using D = Disk::DiskBaglantisi;
    const struct {
        Disk::BaglantiSonucu s;
        const char* beklenen;
    } durumlar[] = {
        {{D::bagli("/media/u/Yedek Disk"), 480e6, QStringLiteral("AB12")},
         "bagli(\"/media/u/Yedek Disk\")  hız: 480 Mb/s  seri: AB12"},
        {{D::cikarilmis("sdb1"), 5e9 + 999999, std::nullopt},
         "cikarilmis(\"sdb1\")  hız: 5000 Mb/s  seri: -"},
        {{D::kabloVar(), 1.5e6, QStringLiteral("X")}, "kabloVar  hız: 1 Mb/s  seri: X"},
        {{D::kabloVar(), 999999, std::nullopt}, "kabloVar  hız: 0 Mb/s  seri: -"},
        {{D::yok(), std::nullopt, std::nullopt}, "yok  hız: -  seri: -"},
    };
    for (const auto& d : durumlar)
        EXPECT_EQ(Komutlar::baglantiMetni(d.s), QString::fromUtf8(d.beklenen));
}
