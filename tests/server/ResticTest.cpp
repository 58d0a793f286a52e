// The restic runner: global options and their transport forms, the message table, the code mapping of
// older releases, output handling and stopping with a scripted program, and real restic against a
// repository in a temporary folder, reached through a local sftp-server as its SFTP transport.

#include "server/Restic.h"

#include "core/Dosya.h"
#include "core/Json.h"
#include "core/Komut.h"
#include "server/Snapshot.h"
#include "server/Ssh.h"
#include "server/SunucuOge.h"
#include "tests/support/GeciciOrtam.h"
#include "tests/support/SunucuDeposu.h"
#include "tests/support/TestGrubu.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <csignal>
#include <gtest/gtest.h>

namespace {

QString betik(const GeciciOrtam& o, const QString& ad, const QByteArray& govde) {
    const QString yol = o.dosya(ad, "#!/bin/sh\n" + govde);
    QFile::setPermissions(yol, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return yol;
}

} // namespace

TEST(ResticTest, GlobalOptionsInOrder) {
    GeciciOrtam o;
    SunucuAyari a;
    a.adres = "u1@u1.your-storagebox.de";
    a.port = 23;
    a.anahtar = "/ev/my keys/id";
    // The known-hosts path reaches ssh through the variable that every restic run carries.
    const QString ssh = "-p 23 -i \"/ev/my keys/id\" -o IdentitiesOnly=yes -o BatchMode=yes -o "
                        "UserKnownHostsFile=${OMBREL_SSH_BILINENLER} -o GlobalKnownHostsFile=/dev/null "
                        "-o StrictHostKeyChecking=yes -o ServerAliveInterval=15 -o ServerAliveCountMax=3 "
                        "-o ConnectTimeout=20";
    auto csv = [](QString s) { return "\"" + s.replace("\"", "\"\"") + "\""; };

    const QStringList yeni =
        Restic::secenekler(a, "/opt/ombrel/bin/dravik-ombrel", Restic::ProgramSurumu{0, 19, 1});
    const QStringList beklenen{
        "-r",
        "sftp:u1@u1.your-storagebox.de:ombrel",
        "--password-command",
        "\"/opt/ombrel/bin/dravik-ombrel\" --depo-parolasi \"sftp:u1@u1.your-storagebox.de:ombrel\"",
        "--cache-dir",
        o.durum() + "/restic-onbellek",
        "-o",
        "sftp.connections=4",
        "-o",
        csv("sftp.args=" + ssh)};
    EXPECT_EQ(yeni, beklenen);
    EXPECT_TRUE(yeni.last().contains("\"\"/ev/my keys/id\"\""));

    // Releases before 0.16 know only sftp.command: the same options in a whole ssh command.
    for (const auto& s : {std::optional<Restic::ProgramSurumu>(Restic::ProgramSurumu{0, 14, 0}),
                          std::optional<Restic::ProgramSurumu>()}) {
        const QStringList eski = Restic::secenekler(a, "/opt/ombrel/bin/dravik-ombrel", s);
        EXPECT_EQ(eski.mid(0, 9), beklenen.mid(0, 9));
        EXPECT_EQ(eski.last(), csv("sftp.command=/usr/bin/ssh " + ssh + " u1@u1.your-storagebox.de -s sftp"));
    }

    o.ayarla("OMBREL_SFTP_KOMUT", QStringLiteral("/usr/lib/openssh/sftp-server -e"));
    EXPECT_EQ(Restic::secenekler(a, "/x", Restic::ProgramSurumu{0, 19, 1}).last(),
              "sftp.command=/usr/lib/openssh/sftp-server -e");
    o.ayarla("OMBREL_SFTP_KOMUT", QString());
    EXPECT_EQ(Restic::secenekler(a, "/x", Restic::ProgramSurumu{0, 19, 1}).last(), csv("sftp.args=" + ssh));
}

TEST(ResticTest, UnsafeSettingsAreRefusedBeforeRestic) {
    GeciciOrtam o;
    o.ayarla("OMBREL_RESTIC", betik(o, "restic", "echo ran > \"$0.ran\"\n"));
    struct Durum {
        const char *adres, *depoYolu, *anahtar;
        bool gecerli;
    } const durumlar[] = {
        {"u@h", "ombrel", "/ev/my keys/id", true},
        // A folder with a blank or a leading "-" would be created and listed, but never backed up to:
        // every command refuses what the backup refuses.
        {"u@h", "yedek klasörü", "/ev/id", false},
        {"u@h", "-ombrel", "/ev/id", false},
        {"-oProxyCommand=touch /tmp/x@h", "ombrel", "/ev/id", false},
        {"u@h x", "ombrel", "/ev/id", false},
        {"u@h", "om\"brel", "/ev/id", false},
        {"u@h", "ombrel", "/ev/id\\x", false},
        {"u@h", "omb\nrel", "/ev/id", false},
    };
    for (const Durum& d : durumlar) {
        SunucuAyari a;
        a.adres = QString::fromUtf8(d.adres);
        a.depoYolu = QString::fromUtf8(d.depoYolu);
        a.anahtar = QString::fromUtf8(d.anahtar);
        const auto neden = Ssh::ayarHatasi(a);
        EXPECT_EQ(!neden.has_value(), d.gecerli) << d.adres << " " << d.depoYolu;
        if (d.gecerli) continue;
        const Sonuc s = Restic::calistir(a, {"snapshots"});
        EXPECT_EQ(s.kod, 2) << d.adres;
        EXPECT_EQ(s.cikti, neden.value_or(QString()));
    }
    EXPECT_FALSE(QFile::exists(o.kok() + "/restic.ran"));
}

TEST(ResticTest, MessageTable) {
    struct Durum {
        int kod;
        const char *cikti, *mesaj;
    } const durumlar[] = {
        {3, "Permission denied", "Some files could not be read; everything else was backed up."},
        {10, "", "There is no backup repository at this address yet."},
        {11, "",
         "The repository is locked by another program. If another backup is running, wait until it is done."},
        {12, "", "The repository password is wrong."},
        {127, "", "The backup program is missing from the app. Install Dravik Ombrel again."},
        // What restic 0.14 and ssh write for a missing repository password and a never trusted server.
        {1, "no password in the keyring\nResolving password failed: exit status 1",
         "The repository password is missing from the keyring. Enter it again in Settings \u203a Server."},
        {255,
         "No ED25519 host key is known for [127.0.0.1]:2222 and you have requested strict checking.\r\nHost "
         "key verification failed.",
         "This server's identity is not trusted yet. Check the server in Settings \u203a Server and trust "
         "its "
         "identity; backups start after that."},
        {255, "Host key verification failed.",
         "The server's identity has changed. Backups are stopped until you check it in Settings \u203a "
         "Server."},
        {1, "@@@ WARNING: REMOTE HOST IDENTIFICATION HAS CHANGED! @@@",
         "The server's identity has changed. Backups are stopped until you check it in Settings \u203a "
         "Server."},
        {1, "sftp: SSH_FX_PERMISSION_DENIED Permission denied",
         "Ombrel cannot write to this folder on the server. Use a folder in your home folder on the server, "
         "for example "
         "\u201combrel\u201d."},
        {255, "u@h: Permission denied (publickey).",
         "The server did not accept the key. Upload the key to the server again in Settings \u203a Server."},
        {255, "ssh: Could not resolve hostname x: Name or service not known",
         "The server could not be reached. Ombrel tries again later."},
        {255, "connect to host h port 23: Connection timed out",
         "The server could not be reached. Ombrel tries again later."},
        {1, "write: no space left on device", "The server is full."},
        // A connection that broke off after it was made: sshd gone, the network silent past the
        // keep-alives, the SFTP layer's own word.
        {1, "Connection to 127.0.0.1 closed by remote host.", "The connection to the server was lost."},
        {1, "Timeout, server 127.0.0.1 not responding.", "The connection to the server was lost."},
        {1, "Load(<data/4e6b5a>, 0, 0) returned error, retrying after 720ms: connection lost",
         "The connection to the server was lost."},
        {1, "client_loop: send disconnect: Broken pipe", "The connection to the server was lost."},
        {1, "Fatal: unable to save snapshot: ssh command exited: exit status 255",
         "The connection to the server was lost."},
        // A file's name is never restic's word: its line ends with the error about the file.
        {1, "error: open /home/a/a connection lost.txt: permission denied", "The server backup failed."},
        {1, "error: lstat /home/a/x: connection lost: no such file or directory",
         "The server backup failed."},
        // Nor in restic's reports about single files, in JSON (0.14, 0.16 on) or as text.
        {1,
         "{\"message_type\":\"error\",\"error\":{\"Op\":\"open\",\"Path\":\"/h/Host key verification "
         "failed.txt\",\"Err\":13},\"during\":\"archival\",\"item\":\"/h/Host key verification failed.txt\"}",
         "The server backup failed."},
        {1,
         "{\"message_type\":\"error\",\"error\":{\"message\":\"open /h/no space left.txt: permission "
         "denied\"},\"during\":\"archival\",\"item\":\"/h/no space left.txt\"}\nSave(<data/c2a9>) returned "
         "error, retrying after 552ms: Write: connection lost",
         "The connection to the server was lost."},
        {1, "error: open /h/Permission denied.txt: permission denied", "The server backup failed."},
        {1, "ignoring error for /h/Disk quota exceeded: chmod /h/x: operation not permitted",
         "The server backup failed."},
        {1, "Ignoring \"abc\": no matching ID found for prefix \"abc\"",
         "This backup is no longer on the server."},
        {1, "permission denied", "The server backup failed."},
        {255, "", "The server backup failed."},
    };
    for (const Durum& d : durumlar)
        EXPECT_EQ(Restic::anlam(d.kod, QString::fromUtf8(d.cikti)), QString::fromUtf8(d.mesaj))
            << d.kod << " " << d.cikti;
}

TEST(ResticTest, OlderReleasesGetTheirCodesFromMessages) {
    const QString yok =
        "\nFatal: unable to open config file: Lstat: file does not exist\nIs there a repository at the "
        "following location?\nsftp:u@h:/x";
    const QString kilitli =
        "\nunable to create lock in backend: repository is already locked by PID 5 on h by root";
    const QString parola = "\nFatal: wrong password or no key found";
    using S = Restic::ProgramSurumu;
    struct Durum {
        int kod;
        QString cikti;
        std::optional<S> surum;
        int beklenen;
    } const durumlar[] = {
        {1, yok, S{0, 14, 0}, 10},
        {1, kilitli, S{0, 14, 0}, 11},
        {1, parola, S{0, 14, 0}, 12},
        {1, parola, std::nullopt, 12},
        {1, parola, S{0, 17, 0}, 12},
        {1, yok, S{0, 17, 0}, 1},
        {1, parola, S{0, 19, 1}, 1},
        {3, yok, S{0, 14, 0}, 3},
        {1, "Fatal: other", S{0, 14, 0}, 1},
        {130, kilitli, S{0, 14, 0}, 130},
        // restic's reports about the files it could not read are never its words about the repository.
        {1,
         "{\"message_type\":\"error\",\"error\":{\"Op\":\"open\",\"Path\":\"/h/repository is already "
         "locked.txt\","
         "\"Err\":13},\"during\":\"archival\",\"item\":\"/h/repository is already locked.txt\"}",
         S{0, 14, 0}, 1},
        {1, "error: open /h/wrong password or no key found: permission denied", S{0, 14, 0}, 1},
        {1, "ignoring error for /h/Is there a repository at the following location?: EOF", S{0, 14, 0}, 1},
    };
    for (const Durum& d : durumlar)
        EXPECT_EQ(Restic::kodDuzelt(d.kod, d.cikti, d.surum), d.beklenen) << d.cikti.toStdString();

    EXPECT_EQ(Restic::surumCoz("restic 0.14.0 compiled with go1.19.8 on linux/amd64"), (S{0, 14, 0}));
    EXPECT_EQ(Restic::surumCoz("restic 0.19.1 compiled with go1.24 on darwin/arm64"), (S{0, 19, 1}));
    EXPECT_FALSE(Restic::surumCoz("restic development version"));
}

TEST(ResticTest, ProgramIsOursInTestModeElseTheSystems) {
    GeciciOrtam o;
    o.ayarla("OMBREL_RESTIC", o.kok() + "/yok/restic");
    EXPECT_EQ(Restic::yol(), o.kok() + "/yok/restic");
    SunucuAyari a;
    a.adres = "u@h";
    const Sonuc s = Restic::calistir(a, {"version"});
    EXPECT_EQ(s.kod, 127);
    EXPECT_FALSE(s.cikti.isEmpty());

    o.ayarla("OMBREL_RESTIC", QString());
    if (QFileInfo(SunucuDeposu::restic).isExecutable())
        EXPECT_EQ(Restic::yol(), SunucuDeposu::restic);
    else
        EXPECT_FALSE(Restic::yol());
}

TEST(ResticTest, LinesAndCollectedOutput) {
    GeciciOrtam o;
    setenv("RESTIC_PASSWORD", "gizli", 1);
    setenv("RESTIC_REPOSITORY_FILE", "/x", 1);
    const QString p = betik(o, "yazici",
                            "printf 'bir\\nik\\303\\277i\\nson \\377'\n"
                            "env | grep -c '^RESTIC_' >&2 || true\n"
                            "read x && echo girdi-var >&2\n"
                            "exit 3\n");
    QStringList satirlar;
    Sonuc s = Restic::yurut(p, {}, [&](const QString& t) { satirlar << t; });
    unsetenv("RESTIC_PASSWORD");
    unsetenv("RESTIC_REPOSITORY_FILE");
    EXPECT_EQ(s.kod, 3);
    EXPECT_EQ(satirlar, (QStringList{"bir", QString::fromUtf8("ikÿi"), QString::fromUtf8("son \uFFFD")}));
    EXPECT_EQ(s.cikti, "\n0\n"); // no RESTIC_* variable and nothing on standard input

    const QString sessiz = betik(o, "sessiz", "printf 'a\\nb\\n'\n");
    s = Restic::yurut(sessiz, {});
    EXPECT_EQ(s.kod, 0);
    EXPECT_EQ(s.cikti, "a\nb\n");
    satirlar.clear();
    s = Restic::yurut(sessiz, {}, [&](const QString& t) { satirlar << t; });
    EXPECT_EQ(s.cikti, "");
    EXPECT_EQ(satirlar, (QStringList{"a", "b"}));

    const Restic::JsonSonuc j =
        Restic::json(betik(o, "json", "echo \"$1\"; echo '{}'; echo '  hata  ' >&2; exit 1\n"), {});
    EXPECT_EQ(j.kod, 1);
    EXPECT_EQ(j.json, "--json\n{}");
    EXPECT_EQ(j.hata, "hata");
}

TEST(ResticTest, StopSendsSigintAndWaitsForTheProgramToFinish) {
    GeciciOrtam o;
    const QString isaret = o.kok() + "/kesildi";
    const QString p = betik(o, "uzun",
                            "trap 'echo temizlik; echo INT > \"" + isaret.toUtf8() +
                                "\"; exit 130' INT\n"
                                "trap 'echo TERM > \"" +
                                isaret.toUtf8() +
                                "\"; exit 143' TERM\n"
                                "echo basladi\n"
                                "i=0; while [ $i -lt 300 ]; do sleep 0.1; i=$((i+1)); done\n");
    QStringList satirlar;
    int soru = 0;
    const Sonuc s = Restic::yurut(
        p, {}, [&](const QString& t) { satirlar << t; }, [&] { return ++soru >= 3 && !satirlar.isEmpty(); });
    EXPECT_EQ(s.kod, 130);
    EXPECT_EQ(satirlar, (QStringList{"basladi", "temizlik"}));
    EXPECT_EQ(Dosya::oku(isaret).value_or(""), "INT\n");
    EXPECT_TRUE(Cocuklar::calisanlar().empty());
}

// restic's error lines name the files it could not read; a name holding "connection lost" is no
// broken connection. The stand-in writes restic 0.14's own lines for such a file, then goes on only
// once the runner has asked the stop test twice since (each time with no stop decided); a real
// "connection lost" line afterwards still stops it.
TEST(ResticTest, AFilesNameInAnErrorLineIsNoLostConnection) {
    GeciciOrtam o;
    const QString yazdi = o.kok() + "/yazdi", devam = o.kok() + "/devam";
    const QByteArray bekle = "while [ ! -e \"" + devam.toUtf8() + "\" ]; do sleep 0.05; done\n";
    const QString p = betik(
        o, "okunamayan",
        "trap 'exit 130' INT\n"
        "echo '{\"message_type\":\"error\",\"error\":{\"Op\":\"open\",\"Path\":\"/home/a/a connection "
        "lost.txt\",\"Err\":13},\"during\":\"archival\",\"item\":\"/home/a/a connection lost.txt\"}' >&2\n"
        "echo 'error: open /home/a/x: connection lost: permission denied' >&2\n"
        "touch \"" +
            yazdi.toUtf8() + "\"\n" + bekle + "exit 3\n");
    int soru = 0;
    const auto dur = [&] {
        if (QFileInfo::exists(yazdi) && ++soru == 2) Dosya::atomikYaz(devam, "");
        return false;
    };
    Sonuc s = Restic::yurut(p, {}, {}, dur);
    EXPECT_EQ(s.kod, 3) << s.cikti.toStdString();

    // restic's own words for it end its line.
    QFile::remove(yazdi);
    QFile::remove(devam);
    const QString kopan = betik(
        o, "kopan",
        "trap 'exit 130' INT\n"
        "echo 'Save(<data/c2a9ae6dd9>) returned error, retrying after 552.330144ms: Write: connection lost' "
        ">&2\n"
        "while :; do sleep 0.05; done\n");
    s = Restic::yurut(kopan, {}, {}, [] { return false; });
    EXPECT_EQ(s.kod, 130) << s.cikti.toStdString();
}

// An upload the full server refused is retried by restic for minutes while it reads on, its progress
// nearing the end: the first such line of restic's ends the run as a stop does. A line that only names
// a file holding the same words is no refusal: the stand-in ends by itself once the runner has asked
// the stop test twice since (each time with no stop decided).
TEST(ResticTest, TheFirstUploadAFullServerRefusedEndsTheRun) {
    GeciciOrtam o;
    const char* reddedilenler[] = {
        "Save(<data/f5e7222fc9>) returned error, retrying after 437.1ms: Write: sftp: \\\"Failure\\\" "
        "(SSH_FX_FAILURE)",
        "Save(<data/f5e7222fc9>) returned error, retrying after 437ms: Write: write "
        "/srv/ombrel/data/f5/f5e7: "
        "no space left on device",
        "Save(<data/f5e7222fc9>) returned error, retrying after 1.2s: Write: write /srv/ombrel/data/f5/f5e7: "
        "disk quota exceeded",
    };
    int i = 0;
    for (const char* satir : reddedilenler) {
        SCOPED_TRACE(satir);
        const QString p = betik(o, QStringLiteral("dolu%1").arg(i++),
                                QByteArray("trap 'exit 130' INT\necho \"") + satir +
                                    "\" >&2\nwhile :; do sleep 0.05; done\n");
        const Sonuc s = Restic::yurut(p, {}, {}, [] { return false; });
        EXPECT_EQ(s.kod, 130) << s.cikti.toStdString();
        EXPECT_EQ(Restic::anlam(1, s.cikti) == "The server is full.", i > 1) << s.cikti.toStdString();
    }

    const QString yazdi = o.kok() + "/yazdi", devam = o.kok() + "/devam";
    const QString p = betik(
        o, "dosya",
        "trap 'exit 130' INT\n"
        "echo 'error: open /home/a/Save(<x>) returned error, retrying after 1s: no space left "
        "on device (SSH_FX_FAILURE): permission denied' >&2\n"
        "touch \"" +
            yazdi.toUtf8() + "\"\nwhile [ ! -e \"" + devam.toUtf8() + "\" ]; do sleep 0.05; done\nexit 3\n");
    int soru = 0;
    const auto dur = [&] {
        if (QFileInfo::exists(yazdi) && ++soru == 2) Dosya::atomikYaz(devam, "");
        return false;
    };
    EXPECT_EQ(Restic::yurut(p, {}, {}, dur).kod, 3);
}

OMBREL_TEST_GRUBU(ResticTest.StopEscalatesWhenSigintIsIgnored, "slow");
TEST(ResticTest, StopEscalatesWhenSigintIsIgnored) {
    GeciciOrtam o;
    const QString p = betik(o, "inatci",
                            "trap '' INT\n"
                            "trap 'exit 143' TERM\n"
                            "echo hazir\n"
                            "i=0; while [ $i -lt 600 ]; do sleep 0.1; i=$((i+1)); done\n");
    bool hazir = false; // the traps are set only once the shell runs
    const Sonuc s = Restic::yurut(
        p, {}, [&](const QString&) { hazir = true; }, [&] { return hazir; });
    EXPECT_EQ(s.kod, 143);
}

// Real restic through the runner. The password reaches restic through the password command, here a
// script that answers only for the expected repository; the SFTP transport is a local sftp-server.
class ResticDepoTest : public ::testing::Test {
protected:
    void SetUp() override {
        SUNUCU_DEPOSU_YOKSA_ATLA(depo);
        depo.doldur(a);
        parolaProgrami = depo.parolaKomutu(a, "doğru at pil zımba");
        surum = depo.surum();
        ASSERT_TRUE(surum);
    }

    Sonuc calistir(const QStringList& arg, const Restic::SatirIslemi& satir = {},
                   const Restic::DurTesti& dur = {}) {
        return depo.calistir(a, parolaProgrami, arg, satir, dur);
    }

    void olustur() {
        const Sonuc s = calistir({"init"});
        ASSERT_EQ(s.kod, 0) << s.cikti.toStdString();
    }

    QStringList kilitler() {
        const Sonuc s = calistir({"list", "locks", "--no-lock"});
        EXPECT_EQ(s.kod, 0) << s.cikti.toStdString();
        return s.cikti.split('\n', Qt::SkipEmptyParts);
    }

    // A file of `mb` megabytes of random data, so that a backup takes long enough to be stopped.
    QString buyukDosya(int mb) {
        QDir().mkpath(o.kok() + "/buyuk");
        QFile f(o.kok() + "/buyuk/veri");
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray parca(1 << 20, '\0');
        for (int i = 0; i < mb; ++i) {
            QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(parca.data()), parca.size() / 4);
            f.write(parca);
        }
        return o.kok() + "/buyuk";
    }

    // A lock file that restic has finished writing (the server creates it empty first).
    bool kilitDosyasiVar() {
        for (const QFileInfo& f : QDir(a.depoYolu + "/locks").entryInfoList(QDir::Files))
            if (f.size() > 0) return true;
        return false;
    }

    GeciciOrtam o;
    SunucuDeposu depo{o, SunucuDeposu::Tasima::sftp};
    SunucuAyari a;
    QString parolaProgrami;
    std::optional<Restic::ProgramSurumu> surum;
};
OMBREL_TEST_GRUBU(ResticDepoTest, "slow");

TEST_F(ResticDepoTest, BackupListBrowseAndRestoreOneItem) {
    olustur();
    o.dosya("kaynak/Belgeler/mektup.txt", "Merhaba\n");
    o.dosya("kaynak/Belgeler/a[1].txt", "köşeli\n");
    o.dosya("kaynak/foto.jpg", QByteArray(5000, 'x'));
    const QString kaynak = o.kok() + "/kaynak";

    QStringList satirlar;
    // restic stamps the snapshot with the system's time, between these two (whole seconds).
    const QDateTime once = QDateTime::currentDateTimeUtc().addSecs(-1);
    Sonuc s = calistir(
        {"backup", "--tag", "tam", "--tag", "yazan:ombrel", "--host", "dizustu", "--json", "--", kaynak},
        [&](const QString& t) { satirlar << t; });
    const QDateTime sonra = QDateTime::currentDateTimeUtc().addSecs(1);
    ASSERT_EQ(s.kod, 0) << s.cikti.toStdString();
    ASSERT_FALSE(satirlar.isEmpty());
    const QJsonObject ozet = QJsonDocument::fromJson(satirlar.last().toUtf8()).object();
    EXPECT_EQ(ozet.value("message_type").toString(), "summary");
    EXPECT_EQ(ozet.value("files_new").toInt(), 3);

    Restic::JsonSonuc j =
        Restic::json(SunucuDeposu::restic, Restic::secenekler(a, parolaProgrami, surum) +
                                               QStringList{"snapshots", "--no-lock", "--tag", "tam"});
    ASSERT_EQ(j.kod, 0) << j.hata.toStdString();
    const auto liste = Snapshot::listeFromJson(QJsonDocument::fromJson(j.json.toUtf8()).array());
    ASSERT_TRUE(liste);
    ASSERT_EQ(liste->size(), 1);
    const Snapshot& sn = liste->first();
    EXPECT_EQ(sn.hostname, "dizustu");
    EXPECT_EQ(sn.paths, QStringList{kaynak});
    EXPECT_TRUE(sn.tags && sn.tags->contains("yazan:ombrel"));
    ASSERT_TRUE(sn.tarih());
    EXPECT_GE(*sn.tarih(), once);
    EXPECT_LE(*sn.tarih(), sonra);
    EXPECT_EQ(sn.kisa(), sn.id.left(8));

    j = Restic::json(SunucuDeposu::restic, Restic::secenekler(a, parolaProgrami, surum) +
                                               QStringList{"ls", "--no-lock", sn.id, kaynak + "/Belgeler"});
    ASSERT_EQ(j.kod, 0) << j.hata.toStdString();
    QList<SunucuOge> ogeler;
    int cozulmeyen = 0;
    for (const QString& t : j.json.split('\n', Qt::SkipEmptyParts)) {
        if (auto og = SunucuOge::fromJson(QJsonDocument::fromJson(t.toUtf8()).object()))
            ogeler << *og;
        else
            ++cozulmeyen;
    }
    EXPECT_EQ(cozulmeyen, 1); // the snapshot line that restic prints first
    QStringList yollar;
    for (const SunucuOge& og : ogeler)
        yollar << og.path + (og.klasor() ? "/" : "");
    EXPECT_EQ(yollar, (QStringList{kaynak + "/Belgeler/", kaynak + "/Belgeler/a[1].txt",
                                   kaynak + "/Belgeler/mektup.txt"}));

    // The include pattern is a glob: the brackets are escaped so that exactly this file comes back.
    const QString hedef = o.kok() + "/geri";
    s = calistir(
        {"restore", "--no-lock", sn.id, "--target", hedef, "--include", kaynak + "/Belgeler/a\\[1\\].txt"});
    ASSERT_EQ(s.kod, 0) << s.cikti.toStdString();
    EXPECT_EQ(Dosya::oku(hedef + kaynak + "/Belgeler/a[1].txt"), QString::fromUtf8("köşeli\n"));
    EXPECT_FALSE(QFile::exists(hedef + kaynak + "/Belgeler/mektup.txt"));
    EXPECT_FALSE(QFile::exists(hedef + kaynak + "/foto.jpg"));
}

TEST_F(ResticDepoTest, FailuresMapToTheirCodesAndMessages) {
    Sonuc s = calistir({"snapshots", "--no-lock"});
    EXPECT_EQ(s.kod, 10) << s.cikti.toStdString();
    EXPECT_EQ(Restic::anlam(s.kod, s.cikti), "There is no backup repository at this address yet.");

    olustur();
    s = calistir({"init"});
    EXPECT_EQ(s.kod, 1);
    EXPECT_TRUE(s.cikti.contains("config file already exists")) << s.cikti.toStdString();

    // Another repository address: the password command answers nothing, so restic cannot open it.
    const QString dogruProgram = parolaProgrami;
    parolaProgrami = betik(o, "yanlis-parola", "echo yanlis\n");
    s = calistir({"snapshots", "--no-lock"});
    EXPECT_EQ(s.kod, 12) << s.cikti.toStdString();
    EXPECT_EQ(Restic::anlam(s.kod, s.cikti), "The repository password is wrong.");
    parolaProgrami = dogruProgram;
}

TEST_F(ResticDepoTest, StopLeavesNoLockWhereAKillLeavesOne) {
    olustur();
    const QString kaynak = buyukDosya(200);

    // Stopped through the stop test: SIGINT, restic removes its lock and exits 130.
    int satirlar = 0;
    auto say = [&](const QString&) { ++satirlar; };
    Sonuc s =
        calistir({"backup", "--json", "--", kaynak}, say, [&] { return satirlar > 0 && kilitDosyasiVar(); });
    EXPECT_EQ(s.kod, 130) << s.cikti.toStdString();
    EXPECT_TRUE(kilitler().isEmpty());
    EXPECT_TRUE(Cocuklar::calisanlar().empty());

    // The contrast that the signal choice guards against: a restic killed outright keeps its lock,
    // and the next exclusive command is refused as locked.
    satirlar = 0;
    s = calistir({"backup", "--json", "--", kaynak}, say, [&] {
        if (satirlar == 0 || !kilitDosyasiVar()) return false;
        for (const auto& c : Cocuklar::calisanlar())
            if (c->istek().program == SunucuDeposu::restic) c->sinyal(SIGKILL);
        return false;
    });
    EXPECT_EQ(s.kod, 128 + SIGKILL);
    EXPECT_EQ(kilitler().size(), 1);
    s = calistir({"check"});
    EXPECT_EQ(s.kod, 11) << s.cikti.toStdString();
    EXPECT_EQ(
        Restic::anlam(s.kod, s.cikti),
        "The repository is locked by another program. If another backup is running, wait until it is done.");
}
