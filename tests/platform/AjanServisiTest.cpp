// The agent as a systemd user service: the systemctl calls of each operation, through a recording
// runner, how the manager's view of a unit is read, and the unit files built from the templates,
// checked by systemd's own parser.

#include "platform/linux/SystemdAjanServisi.h"

#include "platform/fake/KayitCalistirici.h"
#include "tests/support/GeciciOrtam.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Given to the service as its program and used as the key of the canned answers, so the two must
// stay the same text.
const QString systemctl = QStringLiteral("/usr/bin/systemctl");
const QString etiket = QStringLiteral("com.dravik.ombrel.arkaplan");

// Each test gets a fresh recorder and service. The recorder is declared first because the service
// is built with it, and members are built in declaration order and destroyed in reverse.
class AjanServisiTest : public ::testing::Test {
protected:
    KayitCalistirici c;
    SystemdAjanServisi servis{c, systemctl, QStringLiteral("/ev/.config/systemd/user")};
};

} // namespace

TEST_F(AjanServisiTest, EachOperationRunsItsSystemctlCommandOnTheUserManager) {
    // One successful answer serves all the cases, including yukle, which must see its reload
    // succeed before it goes on to enable the triggers.
    c.cevaplar[systemctl] = {0, {}};
    struct Durum {
        const char* ad;
        std::function<Sonuc()> islem;
        // Whole command lines in call order, so a missing, extra or reordered call fails as well
        // as a wrong argument.
        QStringList beklenen;
    } const durumlar[] = {
        {"yukle",
         [&] { return servis.yukle(etiket); },
         {"/usr/bin/systemctl --user daemon-reload",
          "/usr/bin/systemctl --user enable --now com.dravik.ombrel.arkaplan.path "
          "com.dravik.ombrel.arkaplan.timer"}},
        {"bosalt",
         [&] { return servis.bosalt(etiket); },
         // The service is not stopped: its run may be a backup.
         {"/usr/bin/systemctl --user disable --now com.dravik.ombrel.arkaplan.path "
          "com.dravik.ombrel.arkaplan.timer"}},
        {"yenidenOku", [&] { return servis.yenidenOku(); }, {"/usr/bin/systemctl --user daemon-reload"}},
        {"baslat",
         [&] { return servis.baslat(etiket); },
         {"/usr/bin/systemctl --user start --no-block com.dravik.ombrel.arkaplan.service"}},
    };
    for (const Durum& d : durumlar) {
        // The recorder adds up calls over the cases; without this, bosalt would be compared with
        // yukle's two calls as well.
        c.cagrilar.clear();
        EXPECT_EQ(d.islem().kod, 0) << d.ad;
        EXPECT_EQ(c.cagrilar, d.beklenen) << d.ad;
    }
}

TEST_F(AjanServisiTest, FailedReloadStopsTheInstallAndGivesTheTrimmedOutput) {
    // The answer carries leading blanks and a final newline, so the comparison of the output below
    // fails unless yukle trims it.
    c.sirali[systemctl] = {{1, QStringLiteral("  Failed to connect to bus: No medium found\n")}};
    const Sonuc r = servis.yukle(etiket);
    EXPECT_EQ(r.kod, 1);
    EXPECT_EQ(r.cikti, QStringLiteral("Failed to connect to bus: No medium found"));
    // The reload is the sole call: after its exit code 1 the triggers are not enabled, and that
    // code is what the caller gets back.
    EXPECT_EQ(c.cagrilar, QStringList{"/usr/bin/systemctl --user daemon-reload"});
}

TEST_F(AjanServisiTest, ManagerIsThereOnlyWhenItAnswers) {
    GeciciOrtam o;
    o.ayarla("XDG_RUNTIME_DIR", o.yol("calisma"));
    QDir().mkpath(o.yol("calisma/systemd"));
    const struct {
        int kod;
        bool var;
    } durumlar[] = {{0, true}, {1, false}, {127, false}};
    // Rows 0 and 2 create the socket file and row 1 removes it. The service remembers its answer
    // while the sockets stay the same, so without these changes row 1 would still be told true
    // from row 0.
    int i = 0;
    for (const auto& d : durumlar) {
        c.cevaplar[systemctl] = {d.kod, {}};
        // Each answer for a manager that came or went: its socket is there in turn, or not.
        if (i++ % 2)
            QFile::remove(o.yol("calisma/systemd/private"));
        else
            o.dosya("calisma/systemd/private", "");
        EXPECT_EQ(servis.yoneticiVar(), d.var) << d.kod;
    }
    // Three questions led to three calls, which shows that no row was answered from memory.
    EXPECT_EQ(c.cagrilar.size(), 3);
    EXPECT_EQ(c.cagrilar.first(), QStringLiteral("/usr/bin/systemctl --user show-environment"));
}

// A window asks on every refresh: the manager is asked again only once its sockets changed.
TEST_F(AjanServisiTest, ManagerIsAskedAgainOnlyWhenItsSocketsChange) {
    GeciciOrtam o;
    o.ayarla("XDG_RUNTIME_DIR", o.yol("calisma"));
    QDir().mkpath(o.yol("calisma"));
    c.cevaplar[systemctl] = {1, {}};
    // A negative answer is remembered too: ten questions cost one systemctl call, though the
    // manager was not there.
    for (int i = 0; i < 10; ++i)
        EXPECT_FALSE(servis.yoneticiVar());
    EXPECT_EQ(c.cagrilar.size(), 1);
    // The user's manager starts: its bus socket appears.
    c.cevaplar[systemctl] = {0, {}};
    // The new exit code alone would go unnoticed. This file appears in the runtime folder, which
    // makes the next question run systemctl again; the one after it is answered from memory,
    // giving two calls in the whole test.
    o.dosya("calisma/bus", "");
    EXPECT_TRUE(servis.yoneticiVar());
    EXPECT_TRUE(servis.yoneticiVar());
    EXPECT_EQ(c.cagrilar.size(), 2);
}

TEST_F(AjanServisiTest, ShowReadsTheUnitsStateAndKnowsWhenItCannotStart) {
    // systemctl shows the service, then its two triggers, each block after a blank line.
    const QString armed = QStringLiteral("\n\nLoadState=loaded\nActiveState=active\nSubState=waiting\n"
                                         "\nLoadState=loaded\nActiveState=active\nSubState=waiting\n");
    // `var` tells whether goster gives a result at all: the command must succeed, the service must
    // be loaded and both triggers must be active. `baslatilamaz` matters just for rows with a
    // result. Exit status 1 with Result=exit-code still counts as startable, while 203 with the
    // same Result does not.
    const struct {
        const char* ad;
        int kod;
        QString cikti;
        bool var;
        bool baslatilamaz;
    } durumlar[] = {
        {"running", 0, "LoadState=loaded\nActiveState=active\nResult=success\nExecMainStatus=0" + armed, true,
         false},
        {"ended well", 0, "LoadState=loaded\nActiveState=inactive\nResult=success\nExecMainStatus=0" + armed,
         true, false},
        {"program ended with an error", 0, "LoadState=loaded\nResult=exit-code\nExecMainStatus=1" + armed,
         true, false},
        {"program not executable", 0, "LoadState=loaded\nResult=exit-code\nExecMainStatus=203" + armed, true,
         true},
        {"start limit", 0, "LoadState=loaded\nResult=start-limit-hit\nExecMainStatus=0" + armed, true, true},
        {"no unit file", 0, "LoadState=not-found\nActiveState=inactive" + armed, false, false},
        {"bad setting", 0, "LoadState=bad-setting\nActiveState=inactive" + armed, false, false},
        {"trigger disabled by hand", 0,
         "LoadState=loaded\nActiveState=inactive\n\nLoadState=loaded\nActiveState=inactive\nSubState=dead\n"
         "\nLoadState=loaded\nActiveState=active\nSubState=waiting\n",
         false, false},
        {"triggers missing from the answer", 0, "LoadState=loaded\nActiveState=inactive\n", false, false},
        {"manager unreachable", 1, "Failed to connect to bus", false, false},
    };
    for (const auto& d : durumlar) {
        // Cleared for each row, so the check after the loop sees the last row's call alone.
        c.cagrilar.clear();
        c.cevaplar[systemctl] = {d.kod, d.cikti};
        const std::optional<AjanIsi> is = servis.goster(etiket);
        // Stops the test on a mismatch, so a result is read below only where one exists and was
        // expected.
        ASSERT_EQ(is.has_value(), d.var) << d.ad;
        if (!is) continue;
        EXPECT_EQ(is->baslatilamaz, d.baslatilamaz) << d.ad;
        EXPECT_FALSE(is->baskaYonetici) << d.ad;
        // The full answer is kept as text with its outer blanks removed; the inner blank lines
        // between the units' blocks stay.
        EXPECT_EQ(is->metin, d.cikti.trimmed()) << d.ad;
    }
    // One call asks for all three units. The service comes first, then the path and the timer, and
    // the rows above lay out their blocks in that order.
    EXPECT_EQ(c.cagrilar, QStringList{"/usr/bin/systemctl --user show "
                                      "--property=LoadState,ActiveState,SubState,Result,ExecMainStatus,"
                                      "FragmentPath com.dravik.ombrel.arkaplan.service "
                                      "com.dravik.ombrel.arkaplan.path com.dravik.ombrel.arkaplan.timer"});
}

TEST_F(AjanServisiTest, UnitFilesLieInTheUsersUnitFolderAndNeedNoApproval) {
    EXPECT_EQ(servis.dosyalar(etiket),
              (QStringList{"/ev/.config/systemd/user/com.dravik.ombrel.arkaplan.service",
                           "/ev/.config/systemd/user/com.dravik.ombrel.arkaplan.path",
                           "/ev/.config/systemd/user/com.dravik.ombrel.arkaplan.timer"}));
    // Neither the state nor the removal of a registration asks systemctl: the state is a fixed
    // "not registered" here, the removal reports false, and the recorder stays empty.
    EXPECT_EQ(servis.durum(etiket), AjanDurumu::kayitliDegil);
    EXPECT_FALSE(servis.kaydiSil(etiket));
    EXPECT_TRUE(c.cagrilar.isEmpty());
}

namespace {

// The unit files built from the product's own templates into a temporary unit folder.
class BirimDosyasiTest : public ::testing::Test {
protected:
    // Declaration order matters: the folder's path comes from `o`, and the service is built from
    // both the recorder and that path.
    GeciciOrtam o;
    KayitCalistirici c;
    QString klasor = o.yol("config/systemd/user");
    SystemdAjanServisi servis{c, systemctl, klasor};
    const QString sablonlar = QStringLiteral(OMBREL_KAYNAK_KOKU "/resources");

    // Asks the service for the wanted files, writes them to the unit folder and returns them, so a
    // test can compare what is on disk with what was wanted. Each QFile closes at the end of its
    // round, so the contents are on disk before the caller reads them.
    std::vector<AjanDosyasi> yaz(const QString& exe) {
        auto istenen = servis.istenen(etiket, exe, sablonlar);
        EXPECT_TRUE(istenen.has_value());
        // GoogleTest's ASSERT macros cannot be used in a function that returns a value, so a
        // failure gives an empty list, which the callers' check for three files catches.
        if (!istenen) return {};
        QDir().mkpath(klasor);
        for (const AjanDosyasi& d : *istenen) {
            QFile f(d.yol);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << d.yol.toStdString();
            f.write(d.icerik);
        }
        return *istenen;
    }
};

} // namespace

TEST_F(BirimDosyasiTest, SystemdReadsTheProgramPathBackExactlyAsWritten) {
    // systemd's own parser checks the files offline and reports a program it cannot find, so a path
    // that its quoting mangles fails here.
    if (!QFileInfo::exists("/usr/bin/systemd-analyze")) GTEST_SKIP() << "systemd-analyze is not installed";
    o.ayarla("XDG_RUNTIME_DIR", o.yol("run"));
    QDir().mkpath(o.yol("run"));
    // Names holding what unit files treat specially: blanks, also two in a row, `%` for
    // specifiers, `$` for variables, `;` between commands, and a word that starts with a dash.
    for (const QString goreli : {"Dravik Ombrel/bin/dravik-ombrel", "yüzde %u %% ve $HOME ${HOME}/bin/x",
                                 "iki  boşluk; ve -tire/bin/dravik-ombrel"}) {
        const QString exe = o.yol(goreli);
        QDir().mkpath(QFileInfo(exe).absolutePath());
        // QFile::copy does not overwrite, so a leftover at this path would make the copy fail.
        QFile::remove(exe);
        ASSERT_TRUE(QFile::copy("/bin/true", exe));
        QFile::setPermissions(exe, QFile::ReadOwner | QFile::ExeOwner);
        EXPECT_FALSE(servis.yolHatasi(exe)) << goreli.toStdString();
        const std::vector<AjanDosyasi> dosyalar = yaz(exe);
        ASSERT_EQ(dosyalar.size(), 3u);

        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        QStringList argumanlar{"--user", "verify", "--man=no"};
        for (const AjanDosyasi& d : dosyalar)
            argumanlar << d.yol;
        p.start("/usr/bin/systemd-analyze", argumanlar);
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), 0) << goreli.toStdString() << "\n" << p.readAll().toStdString();
        // The reverse way: the path is read out of the written service file, and quoting and
        // escapes must come off to give the same text.
        EXPECT_EQ(servis.program(etiket), exe) << goreli.toStdString();
        EXPECT_TRUE(servis.guncel(dosyalar)) << goreli.toStdString();
    }
}

TEST_F(BirimDosyasiTest, EditedSettingIsStaleACommentOrNewOrderIsNot) {
    const std::vector<AjanDosyasi> dosyalar = yaz(QStringLiteral("/opt/Dravik Ombrel/bin/dravik-ombrel"));
    ASSERT_EQ(dosyalar.size(), 3u);
    ASSERT_TRUE(servis.guncel(dosyalar));
    const QString yol = dosyalar.at(2).yol; // the timer
    // Each case edits this original rather than the previous case's result, so the edits do not
    // add up.
    const QByteArray asil = dosyalar.at(2).icerik;
    const struct {
        const char* ad;
        std::function<QByteArray(QByteArray)> degistir;
        bool guncel;
    } durumlar[] = {
        {"comment and blank lines", [](QByteArray m) { return "# by hand\n\n" + m + "\n; more\n"; }, true},
        {"blanks around '='",
         [](QByteArray m) { return m.replace("OnUnitActiveSec=", "OnUnitActiveSec = "); }, true},
        {"sections reordered",
         [](QByteArray m) {
             // Moves everything from [Install] on ahead of the rest. The settings stay in their
             // own sections, so the file still counts as current.
             const qsizetype i = m.indexOf("[Install]");
             return m.mid(i) + "\n" + m.left(i);
         },
         true},
        {"value edited",
         [](QByteArray m) { return m.replace("OnUnitActiveSec=15min", "OnUnitActiveSec=1d"); }, false},
        {"setting removed", [](QByteArray m) { return m.replace("WantedBy=timers.target", ""); }, false},
        {"setting added", [](QByteArray m) { return m + "\n[Timer]\nPersistent=true\n"; }, false},
        {"file empty", [](QByteArray) { return QByteArray(); }, false},
    };
    for (const auto& d : durumlar) {
        QFile f(yol);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(d.degistir(asil));
        // Closed before the comparison; otherwise buffered text might not be on disk when guncel
        // reads the file.
        f.close();
        EXPECT_EQ(servis.guncel(dosyalar), d.guncel) << d.ad;
    }
    QFile::remove(yol);
    EXPECT_FALSE(servis.guncel(dosyalar)) << "file missing";
}

TEST_F(BirimDosyasiTest, ProgramOfTheServiceFileAndPathsSystemdCannotRun) {
    QDir().mkpath(klasor);
    const QString dosya = servis.dosyalar(etiket).first();
    // The first row's `%%` comes back as one `%` and its quotes go. In the third, the file holds
    // `\"` inside single quotes, read as a plain double quote. The fourth continues on a second
    // line. ExecStart outside [Service], or empty, gives no program.
    const struct {
        const char* icerik;
        std::optional<QString> program;
    } durumlar[] = {
        {"[Service]\nExecStart=\"/a b/%%x\" --ajan\n", "/a b/%x"},
        {"[Service]\nExecStart=/usr/bin/dravik-ombrel --ajan\n", "/usr/bin/dravik-ombrel"},
        {"[Service]\nExecStart='/a \\\"b' --ajan\n", "/a \"b"},
        {"[Service]\nExecStart=\\\n  /usr/bin/x --ajan\n", "/usr/bin/x"},
        {"[Unit]\nExecStart=/usr/bin/x\n", std::nullopt},
        {"[Service]\nExecStart=\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& d : durumlar) {
        QFile f(dosya);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(d.icerik);
        f.close();
        EXPECT_EQ(servis.program(etiket), d.program) << d.icerik;
    }
    QFile::remove(dosya);
    EXPECT_EQ(servis.program(etiket), std::nullopt);

    // Quotes of either kind, a backslash, a newline and a tab are each refused with a reason,
    // unlike the blanks, `%` and `$` accepted above.
    for (const char* yol : {"/a\"b/x", "/a'b/x", "/a\\b/x", "/a\nb/x", "/a\tb/x"})
        EXPECT_TRUE(servis.yolHatasi(QString::fromUtf8(yol)).has_value()) << yol;
    // With no template folder to read from there are no wanted files, rather than a partial set.
    EXPECT_EQ(servis.istenen(etiket, "/x", o.yol("sablon-yok")), std::nullopt);
}
