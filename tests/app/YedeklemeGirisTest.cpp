// The entry of a disk backup run through the built executable, where it meets what it cannot use:
// settings that do not decode, a state folder it cannot write, a state folder whose file system has
// no exclusive rename for the lock. Each must work or be said, never end in a quiet 0.

#include "core/Dosya.h"
#include "core/Json.h"
#include "core/Kopyalar.h"
#include "core/Yol.h"
#include "tests/support/GeciciOrtam.h"
#include "tests/support/LoopBirim.h"
#include "tests/support/Program.h"
#include "tests/support/SshfsBaglama.h"
#include "tests/support/TestDepo.h"
#include "tests/support/TestGrubu.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

QString gunluk() {
    return Dosya::oku(Yol::gunluk()).value_or(QString());
}

QJsonObject sonuc() {
    auto s = jsonDegerOku(Yol::durum() + "/sonuc.json");
    return s ? s->toObject() : QJsonObject();
}

// Writes the settings file as raw bytes.
void ayarlarYaz(const QByteArray& icerik) {
    QDir().mkpath(Yol::durum());
    QFile f(Yol::ayarlar());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(icerik);
}

struct BozukAyar {
    const char* ad;
    QByteArray icerik;
};

const BozukAyar bozukAyarlar[] = {
    {"empty", ""},
    {"cut short", R"({"kaynaklar":["/ev/Belgeler"],"diskUUID":"1234)"},
    {"not JSON", "kaynaklar: /ev/Belgeler\n"},
    {"a field of the wrong type", R"({"kaynaklar":["/ev/Belgeler"],"otomatikCikar":"yes"})"},
};

// The system log's socket for one child: a datagram socket of the test, seen by the child as
// /dev/log in a mount namespace of its own (the machine's /dev is never touched).
class SistemGunluguDinleyici {
public:
    SistemGunluguDinleyici() {
        if (::geteuid() != 0) {
            neden_ = QStringLiteral("a mount namespace needs root");
            return;
        }
        if (!QFileInfo(QStringLiteral("/usr/bin/unshare")).isExecutable()) {
            neden_ = QStringLiteral("/usr/bin/unshare is missing (util-linux)");
            return;
        }
        // A chroot or a container without the right to make mount namespaces refuses unshare.
        ProgramIstegi deneme;
        deneme.program = QStringLiteral("/usr/bin/unshare");
        deneme.argumanlar = {QStringLiteral("--mount"), QStringLiteral("--propagation"),
                             QStringLiteral("private"), QStringLiteral("/bin/true")};
        const ProgramSonucu d = programCalistir(deneme);
        if (d.kod != 0) {
            neden_ = QStringLiteral("no mount namespace here: ") + QString::fromUtf8(d.hata).trimmed();
            return;
        }
        ::chmod(QFile::encodeName(dizin_.path()).constData(), 0755);
        fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        const QByteArray yol = QFile::encodeName(dizin_.path() + "/log");
        std::memcpy(a.sun_path, yol.constData(), size_t(yol.size()));
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            neden_ = QStringLiteral("no datagram socket: %1").arg(std::strerror(errno));
            return;
        }
        ::chmod(yol.constData(), 0666);
    }
    ~SistemGunluguDinleyici() {
        if (fd_ >= 0) ::close(fd_);
    }
    std::optional<QString> neden() const { return neden_; }

    // Runs `komut` with /dev holding only this socket (as "log") and the null device.
    ProgramSonucu calistir(const QStringList& komut, const QHash<QString, std::optional<QString>>& ortam) {
        const QString betik =
            QStringLiteral("set -e; d=\"$1\"; shift; : > \"$d/null\"; mount --bind /dev/null \"$d/null\"; "
                           "mount --bind \"$d\" /dev; exec \"$@\"");
        ProgramIstegi istek;
        istek.program = QStringLiteral("/usr/bin/unshare");
        istek.argumanlar =
            QStringList{"--mount", "--propagation", "private", "/bin/sh", "-c", betik, "sh", dizin_.path()} +
            komut;
        istek.ortam = ortam;
        return programCalistir(istek);
    }

    // Every message received so far.
    QStringList iletiler() {
        QStringList r;
        char tampon[8192];
        for (ssize_t n; (n = ::recv(fd_, tampon, sizeof tampon, MSG_DONTWAIT)) > 0;)
            r << QString::fromUtf8(tampon, n);
        return r;
    }

private:
    QTemporaryDir dizin_;
    int fd_ = -1;
    std::optional<QString> neden_;
};

} // namespace

// Undecodable settings load as the defaults, which name no folder and no disk: without a word the run
// would end with 0 every time while the user believes the backups go on.
TEST(YedeklemeGirisTest, UnreadableSettingsStopEveryRunWithAnErrorAResultAndANotification) {
    for (const BozukAyar& b : bozukAyarlar) {
        for (const char* komut : {"--yedekle", "--ajan"}) {
            GeciciOrtam o;
            ayarlarYaz(b.icerik);
            const ProgramSonucu s = ombrel({komut}, {{"OMBREL_BILDIRIM_YOK", std::nullopt}});
            const std::string ne = std::string(b.ad) + " " + komut;
            EXPECT_EQ(s.kod, 1) << ne;
            const QString g = gunluk();
            EXPECT_TRUE(g.contains("ERROR: The settings file " + Yol::ayarlar() + " cannot be read"))
                << ne << "\n"
                << g.toStdString();
            EXPECT_TRUE(g.contains("NOTE: notification: The settings could not be read. Backups wait until "
                                   "the settings are fixed."))
                << ne << "\n"
                << g.toStdString();
            const QJsonObject r = sonuc();
            EXPECT_EQ(r.value("tur").toString(), "dikkat") << ne;
            EXPECT_EQ(r.value("baslik").toString(), "The settings could not be read") << ne;
            EXPECT_TRUE(r.value("aciklama").toString().contains(Yol::ayarlar())) << ne;
            EXPECT_EQ(Dosya::oku(Yol::ayarlar()).value_or("<gone>").toUtf8(), b.icerik) << ne;
            // A manual run says why on the terminal too; the agent's pass has no one to tell there.
            if (QLatin1String(komut) == QLatin1String("--yedekle")) {
                EXPECT_TRUE(s.hata.startsWith("The settings could not be read: "))
                    << ne << s.hata.toStdString();
            }
        }
    }
}

// A manual backup that cannot begin says why and fails; the agent's pass, for which nothing to do is
// the usual case, still ends quietly with 0. No disk is needed: each case stops before one is used.
TEST(YedeklemeGirisTest, AManualBackupThatCannotBeginSaysWhyWhileTheAgentStaysQuiet) {
    const struct {
        const char* ad;
        bool kaynak;
        bool disk;
        bool kilit;
        int kod;
        QString cikti;
    } durumlar[] = {
        {"no folder chosen", false, true, false, 1, "no folders to back up: list them in \"kaynaklar\" of "},
        {"no disk chosen", true, false, false, 1,
         "no backup disk chosen: set one up with --imaj-kur VOLUME\n"},
        {"disk not connected", true, true, false, 1, "backup disk not connected\n"},
        {"another run holds the lock", true, true, true, 2, "a backup is running\n"},
    };
    for (const auto& d : durumlar) {
        GeciciOrtam o;
        o.dosya("ev/Belgeler/a.txt", "a\n");
        Ayarlar a;
        if (d.kaynak) a.kaynaklar = {o.yol("ev/Belgeler")};
        if (d.disk) a.diskUUID = QStringLiteral("00000000-0000-4000-8000-00000000abcd");
        ASSERT_EQ(a.kaydet(), std::nullopt) << d.ad;
        if (d.kilit) {
            QDir().mkpath(Yol::kilit());
            ASSERT_TRUE(Dosya::atomikYaz(Yol::kilit() + "/pid", QByteArray::number(::getpid()))) << d.ad;
        }

        const ProgramSonucu s = ombrel({"--yedekle"});
        EXPECT_EQ(s.kod, d.kod) << d.ad;
        // The folder refusal ends with the settings file's path, which only the run knows.
        const QString beklenen = d.kaynak ? d.cikti : d.cikti + Yol::ayarlar() + "\n";
        EXPECT_EQ(s.hata.toStdString(), beklenen.toStdString()) << d.ad;
        EXPECT_TRUE(s.cikti.isEmpty()) << d.ad;
        EXPECT_EQ(Dosya::oku(o.yol("ev/Belgeler/a.txt")), QStringLiteral("a\n")) << d.ad;

        const ProgramSonucu ajan = ombrel({"--ajan"});
        EXPECT_EQ(ajan.kod, 0) << d.ad;
        EXPECT_TRUE(ajan.cikti.isEmpty()) << d.ad << ": " << ajan.cikti.toStdString();
        if (d.kilit) {
            EXPECT_TRUE(QFileInfo::exists(Yol::kilit() + "/pid")) << d.ad << ": the lock was taken";
        }
    }
}

TEST(YedeklemeGirisTest, SavingTheSettingsNeverOverwritesAnUnreadableFile) {
    for (const BozukAyar& b : bozukAyarlar) {
        GeciciOrtam o;
        ayarlarYaz(b.icerik);
        const ProgramSonucu s = ombrel({"--sunucu-anahtar", "kendi"});
        EXPECT_EQ(s.kod, 1) << b.ad;
        EXPECT_TRUE(QString::fromUtf8(s.cikti + s.hata).contains("The settings file " + Yol::ayarlar()))
            << b.ad << ": " << s.cikti.toStdString() << s.hata.toStdString();
        EXPECT_EQ(Dosya::oku(Yol::ayarlar()).value_or("<gone>").toUtf8(), b.icerik) << b.ad;
        EXPECT_EQ(QDir(Yol::durum()).entryList({"ayarlar.json*"}, QDir::Files | QDir::Hidden),
                  QStringList{"ayarlar.json"})
            << b.ad;
    }
}

// As root every folder is writable, so the run drops to another user, for whom the state folder
// (root's, mode 0755) is read-only. Its log cannot be written: standard error and the system log
// are the places left to say it.
TEST(YedeklemeGirisTest, AnUnwritableStateFolderIsSaidOnStandardErrorAndInTheSystemLog) {
    SistemGunluguDinleyici dinleyici;
    if (dinleyici.neden()) GTEST_SKIP() << dinleyici.neden()->toStdString();
    GeciciOrtam o;
    ::chmod(QFile::encodeName(o.kok()).constData(), 0755);
    ASSERT_TRUE(QDir().mkpath(o.durum()));
    ::chmod(QFile::encodeName(o.durum()).constData(), 0755);
    for (const char* komut : {"--yedekle", "--ajan"}) {
        const ProgramSonucu s = dinleyici.calistir(
            {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", ombrelYolu(), komut},
            {{"HOME", o.kok()}});
        EXPECT_EQ(s.kod, 1) << komut << ": " << s.hata.toStdString();
        const QString beklenen = "The state folder " + o.durum() +
                                 " cannot be written: " + QString::fromLocal8Bit(std::strerror(EACCES));
        EXPECT_TRUE(QString::fromUtf8(s.hata).contains(beklenen)) << komut << ": " << s.hata.toStdString();
        const QStringList iletiler = dinleyici.iletiler();
        EXPECT_TRUE(iletiler.filter("Ombrel").filter(beklenen).size() == 1)
            << komut << ": " << iletiler.join("\n").toStdString();
    }
    EXPECT_EQ(QDir(o.durum()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{});
}

// The state folder on sshfs, a file system that refuses RENAME_NOREPLACE (as NFS and most FUSE file
// systems do): the lock is still taken, exclusively, and the backup is made. The run's install
// prefix is a small one of the test's (the build's resources beside a stub executable): the
// recovery archive, built in the state folder, is then a few kilobytes over sshfs, not the build's
// whole executable.
OMBREL_TEST_GRUBU(YedeklemeGirisTest.AStateFolderWithoutTheNoReplaceRenameStillTakesTheLockAndBacksUp,
                  "slow");
TEST(YedeklemeGirisTest, AStateFolderWithoutTheNoReplaceRenameStillTakesTheLockAndBacksUp) {
    GeciciOrtam o;
    SshfsBaglama sshfs(o.yol("sunucu"), o.yol("uzak"), o.yol("durum-sshfs"));
    SSHFS_YOKSA_ATLA(sshfs);
    o.ayarla("OMBREL_DURUM", sshfs.nokta());
    const QString kaynaklar = QStringLiteral(OMBREL_INSA_KOKU "/share/dravik-ombrel");
    for (const QString& ad : QDir(kaynaklar).entryList(QDir::Files))
        o.dosya("onek/share/dravik-ombrel/" + ad,
                Dosya::oku(kaynaklar + "/" + ad).value_or(QString()).toUtf8());
    ASSERT_TRUE(QFileInfo::exists(o.yol("onek/share/dravik-ombrel/Info.json")));
    o.dosya("onek/bin/dravik-ombrel", "#!/bin/sh\n");
    o.ayarla("OMBREL_ONEK", o.yol("onek"));
    o.dosya("ev/Belgeler/a.txt", "a\n");
    Ayarlar a;
    a.kaynaklar = {o.yol("ev/Belgeler")};
    a.otomatikCikar = false;
    TestDepo depo(o, a);
    TEST_DEPOSU_YOKSA_ATLA(depo);

    const ProgramSonucu s = ombrel({"--yedekle"});
    EXPECT_EQ(s.kod, 0) << gunluk().toStdString();
    EXPECT_FALSE(gunluk().contains("ERROR")) << gunluk().toStdString();
    EXPECT_EQ(sonuc().value("tur").toString(), "tamam") << gunluk().toStdString();
    EXPECT_FALSE(QFileInfo::exists(Yol::kilit())) << "the lock stays behind";
    ASSERT_EQ(ombrel({"--ac"}).kod, 0);
    const QStringList kopyalar = Kopyalar::liste();
    EXPECT_EQ(kopyalar.size(), 1);
    if (!kopyalar.isEmpty()) {
        EXPECT_EQ(Dosya::oku(Yol::yedekler() + "/" + kopyalar.first() + "/Belgeler/a.txt"),
                  QStringLiteral("a\n"));
    }
    ombrel({"--kapat"});
}

// A file system that lets files be made but refuses folders (an SFTP server that denies mkdir): the
// lock can be made in no form, and no run holds it. The run says so instead of ending with 0.
OMBREL_TEST_GRUBU(YedeklemeGirisTest.ALockThatCannotBeMadeIsAnErrorWithAResult, "slow");
TEST(YedeklemeGirisTest, ALockThatCannotBeMadeIsAnErrorWithAResult) {
    GeciciOrtam o;
    SshfsBaglama sshfs(o.yol("sunucu"), o.yol("uzak"), o.yol("durum-sshfs"), "internal-sftp -P mkdir");
    SSHFS_YOKSA_ATLA(sshfs);
    o.ayarla("OMBREL_DURUM", sshfs.nokta());
    o.dosya("ev/Belgeler/a.txt", "a\n");
    Ayarlar a;
    a.kaynaklar = {o.yol("ev/Belgeler")};
    TestDepo depo(o, a);
    TEST_DEPOSU_YOKSA_ATLA(depo);

    const ProgramSonucu s = ombrel({"--yedekle"}, {{"OMBREL_BILDIRIM_YOK", std::nullopt}});
    EXPECT_EQ(s.kod, 1) << gunluk().toStdString();
    const QString g = gunluk();
    EXPECT_TRUE(g.contains("ERROR: the lock " + Yol::kilit() + " could not be taken")) << g.toStdString();
    EXPECT_TRUE(g.contains("NOTE: notification: The backup could not start.")) << g.toStdString();
    EXPECT_EQ(sonuc().value("tur").toString(), "dikkat");
    EXPECT_EQ(sonuc().value("baslik").toString(), "The backup could not start");
}

// A backup disk on NTFS (made before the setup refused such disks, or named by hand in the
// settings): the run refuses it at the start, before an image is attached or anything is written on
// the disk. NTFS through ntfs-3g is a FUSE block file system, so the device probe names it.
OMBREL_TEST_GRUBU(YedeklemeGirisTest.ABackupDiskOnNtfsIsRefusedAtTheStart, "root");
TEST(YedeklemeGirisTest, ABackupDiskOnNtfsIsRefusedAtTheStart) {
    if (auto neden = LoopBirim::olmazsa()) GTEST_SKIP() << neden->toStdString();
    GeciciOrtam o;
    LoopBirim ntfs(LoopBirim::rastgeleUuid(), QStringLiteral("OMBRELNTFS"), 32, QStringLiteral("ntfs"));
    if (!ntfs.hazir()) GTEST_SKIP() << ntfs.hata().toStdString();
    o.dosya("ev/Belgeler/a.txt", "a\n");
    Ayarlar a;
    a.kaynaklar = {o.yol("ev/Belgeler")};
    a.diskUUID = ntfs.uuid();
    ASSERT_EQ(a.kaydet(), std::nullopt);
    const QStringList once =
        QDir(ntfs.baglamaNoktasi()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

    const ProgramSonucu s = ombrel({"--yedekle"}, {{"OMBREL_BILDIRIM_YOK", std::nullopt}});
    EXPECT_EQ(s.kod, 1) << gunluk().toStdString();
    const QString g = gunluk();
    EXPECT_TRUE(g.contains("ERROR: The backup disk is formatted as NTFS,")) << g.toStdString();
    EXPECT_TRUE(g.contains("NOTE: notification: The backup disk cannot hold backups.")) << g.toStdString();
    EXPECT_EQ(sonuc().value("tur").toString(), "dikkat");
    EXPECT_TRUE(sonuc().value("aciklama").toString().contains("ext4"));
    EXPECT_TRUE(
        s.hata.startsWith("The backup disk cannot hold backups: No backup was made. The backup disk is "
                          "formatted as NTFS,"))
        << s.hata.toStdString();
    EXPECT_FALSE(QFileInfo::exists(Yol::kilit()));
    EXPECT_EQ(QDir(ntfs.baglamaNoktasi()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              once);
}
