// The administrator's step that prepares a volume for native encryption, run as root against real
// loop volumes while another local user (uid 65534) plants links and races for the mount point.

#include "core/Komut.h"
#include "platform/Baglamalar.h"
#include "platform/ImajAraci.h"
#include "platform/linux/BaglamaNoktasi.h"
#include "tests/support/DenemeKullanici.h"
#include "tests/support/GeciciOrtam.h"
#include "tests/support/LoopBirim.h"
#include "tests/support/Program.h"
#include "tests/support/TestGrubu.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uid_t baskasi = 65534; // the other local user

const QString mountProgrami = QStringLiteral("/usr/bin/mount");

// The newest mount at `yol`, with its per-mount options (the mount table's sixth field).
struct Nokta {
    int kimlik = 0;
    QString secenekler;
    QString tur;
};
Nokta baglamaNoktasi(const QString& yol) {
    Nokta n;
    QFile f(Baglamalar::tabloYolu());
    if (!f.open(QIODevice::ReadOnly)) return n;
    for (const QByteArray& satir : f.readAll().split('\n')) {
        const std::vector<Baglama> b = Baglamalar::coz(satir);
        if (b.empty() || b.front().hedef != yol) continue;
        n = {b.front().kimlik, QString::fromUtf8(satir.split(' ').value(5)), b.front().tur};
    }
    return n;
}

// Whether any mount stands at `yol`.
bool baglanmis(const QString& yol) {
    return baglamaNoktasi(yol).kimlik != 0;
}

// Whether the ext4 volume on `aygit` has its `encrypt` feature on.
bool sifrelemeAcik(const QString& aygit) {
    const Sonuc s = komut(QStringLiteral("/usr/sbin/dumpe2fs"), {QStringLiteral("-h"), aygit});
    for (const QString& satir : s.cikti.split(QLatin1Char('\n')))
        if (satir.startsWith(QLatin1String("Filesystem features:")))
            return satir.split(QLatin1Char(' '), Qt::SkipEmptyParts).contains(QStringLiteral("encrypt"));
    return false;
}

bool bos(const QString& klasor) {
    return QDir(klasor)
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
        .isEmpty();
}

void sahipYap(const QString& yol, uid_t uid, mode_t kip) {
    ASSERT_EQ(::chown(QFile::encodeName(yol).constData(), uid, uid), 0) << yol.toStdString();
    ASSERT_EQ(::chmod(QFile::encodeName(yol).constData(), kip), 0) << yol.toStdString();
}

// A folder of root's alone, as /etc or /root: where the other user must never get a disk mounted
// or a folder made.
struct KokunKlasoru {
    QTemporaryDir dis{QDir::tempPath() + QStringLiteral("/ombrel-kok-XXXXXX")};
    QString yol() const { return dis.filePath(QStringLiteral("gizli")); }
    KokunKlasoru() {
        QDir().mkpath(yol());
        ::chmod(QFile::encodeName(yol()).constData(), 0700);
    }
};

// The other user swapping the mount point in `klasor` for a link to `hedef` as soon as the name
// can be moved (once the volume is unmounted), again and again, until `dur` appears there or the
// loop has run its course.
class Saldirgan {
public:
    Saldirgan(const QString& klasor, const QString& ad, const QString& hedef) : klasor_(klasor) {
        const QString betik =
            QStringLiteral("cd \"$1\" || exit 1; echo hazir; i=0\n"
                           "while [ $i -lt 200000 ] && [ ! -e dur ]; do\n"
                           "  if mv -T -- \"$2\" \"$2.eski\" 2>/dev/null; then ln -s -- \"$3\" \"$2\"; fi\n"
                           "  i=$((i+1))\n"
                           "done\n");
        p_.setProgram(QStringLiteral("/usr/bin/setpriv"));
        p_.setArguments({QStringLiteral("--reuid=%1").arg(baskasi), QStringLiteral("--regid=%1").arg(baskasi),
                         QStringLiteral("--clear-groups"), QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                         betik, QStringLiteral("sh"), klasor, ad, hedef});
        p_.start();
        // It has begun once it says so.
        while (p_.state() != QProcess::NotRunning && !p_.canReadLine())
            p_.waitForReadyRead(-1);
    }
    ~Saldirgan() { durdur(); }
    bool basladi() { return p_.canReadLine() && p_.readLine().trimmed() == "hazir"; }
    void durdur() {
        if (p_.state() == QProcess::NotRunning) return;
        QFile dur(klasor_ + QStringLiteral("/dur"));
        dur.open(QIODevice::WriteOnly);
        p_.waitForFinished(-1);
    }

private:
    QString klasor_;
    QProcess p_;
};

// Runs the shell text `betik` with `argumanlar` ($1...) as root in a mount namespace of its own
// (unshare -m). The time limit guards a hang only, whatever the machine's load (fscrypt's setup
// measures its hashing costs, some 30 s of every core).
ProgramSonucu adAlanindaCalistir(const QString& betik, const QStringList& argumanlar) {
    ProgramIstegi istek;
    istek.program = QStringLiteral("/usr/bin/unshare");
    istek.argumanlar = QStringList{QStringLiteral("-m"), QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                                   betik, QStringLiteral("sh")} +
                       argumanlar;
    istek.zamanAsimiMs = 30 * 60 * 1000;
    return programCalistir(istek);
}

class BirimHazirligiTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (auto neden = LoopBirim::olmazsa()) GTEST_SKIP() << neden->toStdString();
        for (const char* p :
             {"/usr/bin/fscrypt", "/usr/sbin/tune2fs", "/usr/sbin/dumpe2fs", "/usr/bin/setpriv"})
            if (!QFileInfo(QString::fromLatin1(p)).isExecutable()) GTEST_SKIP() << "missing " << p;
        arac = ImajAraclari::sistem(sistemCalistiricisi());
    }

    GeciciOrtam ortam;
    std::unique_ptr<ImajAraci> arac;
};
OMBREL_TEST_GRUBU(BirimHazirligiTest, "root");

} // namespace

// The other user owns the folder that holds the mount point (a home folder, /media/USER) and swaps
// the mount point's name for a link to a folder of root's while the step runs: the volume is never
// mounted anywhere but on the folder it was on, whoever wins each round.
TEST_F(BirimHazirligiTest, AMountPointSwappedForALinkDuringTheStepNeverTakesTheVolumeElsewhere) {
    KokunKlasoru gizli;
    for (int tur = 0; tur < 3; ++tur) {
        SCOPED_TRACE(tur);
        LoopBirim birim(LoopBirim::rastgeleUuid(), QStringLiteral("OMBRELTEST"), 32, QStringLiteral("ext4"),
                        false);
        ASSERT_TRUE(birim.hazir()) << birim.hata().toStdString();
        // The volume mounted where the user owns the folder above it.
        QTemporaryDir ust(QDir::tempPath() + QStringLiteral("/ombrel-kullanici-XXXXXX"));
        sahipYap(ust.path(), baskasi, 0755);
        const QString nokta = ust.filePath(QStringLiteral("Disk"));
        ASSERT_TRUE(QDir().mkpath(nokta));
        ASSERT_TRUE(birim.ayir());
        ASSERT_EQ(komut(mountProgrami, {QStringLiteral("-o"), QStringLiteral("nosuid,nodev"),
                                        QStringLiteral("--"), birim.aygit(), nokta})
                      .kod,
                  0);
        Sonuc s;
        {
            Saldirgan saldirgan(ust.path(), QStringLiteral("Disk"), gizli.yol());
            ASSERT_TRUE(saldirgan.basladi());
            s = arac->hazirla(nokta);
            saldirgan.durdur();
        }
        EXPECT_FALSE(baglanmis(gizli.yol())) << s.cikti.toStdString();
        EXPECT_TRUE(bos(gizli.yol())) << s.cikti.toStdString();
        // Where the step says it is done, the volume is on the very folder it was on.
        if (s.kod == 0) {
            EXPECT_FALSE(QFileInfo(nokta).isSymLink());
            EXPECT_TRUE(baglanmis(nokta));
        } else {
            // Refused where the swap is seen: at the remount, or when the held mount point no longer
            // shows the volume for the metadata folders.
            EXPECT_TRUE(s.cikti.startsWith(QStringLiteral("mount: ")) ||
                        (s.cikti.startsWith(QStringLiteral("setup: ")) &&
                         s.cikti.contains(QStringLiteral("does not show the volume"))))
                << s.cikti.toStdString();
        }
    }
}

// A `.fscrypt` planted on the volume before the step: a link to a folder of root's, or a folder of
// the user's own. The step refuses both and makes nothing anywhere.
TEST_F(BirimHazirligiTest, APlantedMetadataFolderIsRefusedAndNothingIsMadeWhereItPoints) {
    KokunKlasoru gizli;
    const struct {
        const char* ad;
        bool bag;
    } durumlar[] = {{"a link to a folder of root's", true}, {"a folder of the other user's", false}};
    for (const auto& d : durumlar) {
        SCOPED_TRACE(d.ad);
        LoopBirim birim;
        ASSERT_TRUE(birim.hazir()) << birim.hata().toStdString();
        ASSERT_EQ(arac->destek(birim.baglamaNoktasi()).hal, BirimDestegi::Hal::hazirlik);
        sahipYap(birim.baglamaNoktasi(), baskasi, 0755);
        const QString meta = birim.baglamaNoktasi() + QStringLiteral("/.fscrypt");
        if (d.bag) {
            ASSERT_TRUE(QFile::link(gizli.yol(), meta));
        } else {
            for (const QString& k :
                 {meta, meta + QStringLiteral("/policies"), meta + QStringLiteral("/protectors")}) {
                ASSERT_TRUE(QDir().mkpath(k));
                sahipYap(k, baskasi, 0777);
            }
        }
        const Sonuc s = arac->hazirla(birim.baglamaNoktasi());
        EXPECT_NE(s.kod, 0);
        EXPECT_TRUE(bos(gizli.yol()));
        EXPECT_EQ(QFileInfo(meta).isSymLink(), d.bag);
        EXPECT_NE(arac->destek(birim.baglamaNoktasi()).hal, BirimDestegi::Hal::fscrypt);
    }
}

// The remount after a failed tune2fs refused too (the device turned read-only while the volume was
// off, so the feature cannot be written and the volume cannot be mounted for writing): the step says
// both, and never that the volume is back.
TEST_F(BirimHazirligiTest, ARefusedRemountAfterAFailedFeatureIsToldBesideIt) {
    if (!QFileInfo(QStringLiteral("/usr/sbin/blockdev")).isExecutable()) GTEST_SKIP() << "missing blockdev";
    LoopBirim birim(LoopBirim::rastgeleUuid(), QStringLiteral("OMBRELTEST"), 32, QStringLiteral("ext4"),
                    false);
    ASSERT_TRUE(birim.hazir()) << birim.hata().toStdString();
    // The system's runner, the device turned read-only just before tune2fs runs.
    struct SaltOkunur : Calistirici {
        QString aygit;
        Sonuc calistir(const QString& program, const QStringList& a, const std::optional<QString>& g,
                       const std::optional<QString>& c, const std::optional<QString>& h) override {
            if (program.endsWith(QLatin1String("/tune2fs")))
                komut(QStringLiteral("/usr/sbin/blockdev"), {QStringLiteral("--setro"), aygit});
            return sistemCalistiricisi().calistir(program, a, g, c, h);
        }
    } calistirici;
    calistirici.aygit = birim.aygit();
    struct Yazilabilir {
        QString aygit;
        ~Yazilabilir() { komut(QStringLiteral("/usr/sbin/blockdev"), {QStringLiteral("--setrw"), aygit}); }
    } sonra{birim.aygit()};
    const Sonuc s = ImajAraclari::sistem(calistirici)->hazirla(birim.baglamaNoktasi());
    EXPECT_NE(s.kod, 0);
    ASSERT_FALSE(baglanmis(birim.baglamaNoktasi())) << s.cikti.toStdString();
    // tune2fs's words (lines of their own), then the refused mount's.
    const QStringList satirlar = s.cikti.split(QLatin1Char('\n'));
    ASSERT_GE(satirlar.size(), 2) << s.cikti.toStdString();
    EXPECT_TRUE(satirlar.front().startsWith(QStringLiteral("encrypt: "))) << s.cikti.toStdString();
    EXPECT_TRUE(satirlar.back().startsWith(QStringLiteral("mount: "))) << s.cikti.toStdString();
    EXPECT_FALSE(sifrelemeAcik(birim.aygit()));
}

// A mount made by hand with a source path through a folder the other user owns (mount(8) and udisks
// never make one): that user points the path at another volume once the step has unmounted the
// first. The step reaches the volume by its numbers, never by that path: the other volume keeps its
// feature off and is never mounted in the first one's place.
TEST_F(BirimHazirligiTest, AMountSourceTheUserCanRepointNeverTakesTheStepToAnotherVolume) {
    LoopBirim birim(LoopBirim::rastgeleUuid(), QStringLiteral("OMBRELTEST"), 32, QStringLiteral("ext4"),
                    false);
    LoopBirim baska(LoopBirim::rastgeleUuid(), QStringLiteral("BASKA"), 32, QStringLiteral("ext4"), false);
    ASSERT_TRUE(birim.hazir()) << birim.hata().toStdString();
    ASSERT_TRUE(baska.hazir()) << baska.hata().toStdString();
    QTemporaryDir ust(QDir::tempPath() + QStringLiteral("/ombrel-kaynak-XXXXXX"));
    sahipYap(ust.path(), baskasi, 0755);
    const QString kaynak = ust.filePath(QStringLiteral("aygit"));
    const auto baglantiYap = [&](const QString& hedef) {
        return komut(QStringLiteral("/usr/bin/setpriv"),
                     {QStringLiteral("--reuid=%1").arg(baskasi), QStringLiteral("--regid=%1").arg(baskasi),
                      QStringLiteral("--clear-groups"), QStringLiteral("/bin/ln"), QStringLiteral("-sfn"),
                      QStringLiteral("--"), hedef, kaynak})
            .kod;
    };
    ASSERT_EQ(baglantiYap(birim.aygit()), 0);
    ASSERT_TRUE(birim.ayir());
    ASSERT_TRUE(baska.ayir()); // unmounted, as a disk tune2fs would take
    ASSERT_EQ(komut(mountProgrami,
                    {QStringLiteral("--no-canonicalize"), QStringLiteral("-o"),
                     QStringLiteral("nosuid,nodev"), QStringLiteral("--"), kaynak, birim.baglamaNoktasi()})
                  .kod,
              0);
    // The user repoints the path while tune2fs is about to run.
    struct Yonlendiren : Calistirici {
        std::function<void()> once;
        Sonuc calistir(const QString& program, const QStringList& a, const std::optional<QString>& g,
                       const std::optional<QString>& c, const std::optional<QString>& h) override {
            if (program.endsWith(QLatin1String("/tune2fs"))) once();
            return sistemCalistiricisi().calistir(program, a, g, c, h);
        }
    } calistirici;
    calistirici.once = [&] { EXPECT_EQ(baglantiYap(baska.aygit()), 0); };
    const Sonuc s = ImajAraclari::sistem(calistirici)->hazirla(birim.baglamaNoktasi());
    EXPECT_FALSE(sifrelemeAcik(baska.aygit())) << s.cikti.toStdString();
    EXPECT_EQ(s.kod, 0) << s.cikti.toStdString();
    EXPECT_TRUE(sifrelemeAcik(birim.aygit())) << s.cikti.toStdString();
    // What stands on the mount point is the first volume.
    struct stat nokta {
    }, aygit{};
    ASSERT_EQ(::stat(QFile::encodeName(birim.baglamaNoktasi()).constData(), &nokta), 0);
    ASSERT_EQ(::stat(QFile::encodeName(birim.aygit()).constData(), &aygit), 0);
    EXPECT_EQ(nokta.st_dev, aygit.st_rdev);
}

// Through pkexec the step serves the user who asked (PKEXEC_UID) and only for a volume mounted for
// that user. A volume the system mounted, one root mounted where the desktop mounts the user's (by
// path theirs, by who mounted it root's), "/" and a folder inside a volume are refused untouched.
TEST_F(BirimHazirligiTest, ThroughPkexecAVolumeNotMountedForTheCallerIsRefusedUntouched) {
    const QHash<QString, std::optional<QString>> pkexec{
        {QStringLiteral("PKEXEC_UID"), QString::number(baskasi)}};

    // A volume of the system's: read-only and noexec, mounted by root where no user mounts.
    LoopBirim sistem(LoopBirim::rastgeleUuid(), QStringLiteral("OMBRELTEST"), 32, QStringLiteral("ext4"),
                     false);
    ASSERT_TRUE(sistem.hazir()) << sistem.hata().toStdString();
    ASSERT_EQ(komut(mountProgrami, {QStringLiteral("-o"), QStringLiteral("remount,ro,noexec"),
                                    QStringLiteral("--"), sistem.baglamaNoktasi()})
                  .kod,
              0);

    // Root's mount in the user's media folder (its folders go after it).
    const QString medya = QStringLiteral("/run/media/nobody");
    struct MedyaKlasoru {
        QString yol;
        ~MedyaKlasoru() {
            QDir().rmdir(yol);
            QDir().rmdir(QFileInfo(yol).absolutePath());
        }
    } medyaKlasoru{medya};
    ASSERT_TRUE(QDir().mkpath(medya));
    QTemporaryDir kullanicininki(medya + QStringLiteral("/OMBREL-XXXXXX"));
    ASSERT_TRUE(kullanicininki.isValid());
    const QString nokta = kullanicininki.path();
    LoopBirim kokun(LoopBirim::rastgeleUuid(), QStringLiteral("OMBRELTEST"), 32, QStringLiteral("ext4"),
                    false);
    ASSERT_TRUE(kokun.hazir()) << kokun.hata().toStdString();
    ASSERT_TRUE(kokun.ayir());
    ASSERT_EQ(komut(mountProgrami, {QStringLiteral("-o"), QStringLiteral("nosuid,nodev,noexec,noatime"),
                                    QStringLiteral("--"), kokun.aygit(), nokta})
                  .kod,
              0);
    QDir().mkpath(nokta + QStringLiteral("/Belgeler"));

    const struct {
        const char* ad;
        QString yol;   // what the step is given
        QString birim; // the mount that must stay as it is
        QString aygit; // its device, whose feature stays off
    } reddedilenler[] = {
        {"a volume the system mounted", sistem.baglamaNoktasi(), sistem.baglamaNoktasi(), sistem.aygit()},
        {"root's volume in the user's media folder", nokta, nokta, kokun.aygit()},
        {"a folder inside that volume", nokta + QStringLiteral("/Belgeler"), nokta, kokun.aygit()},
        {"the root file system", QStringLiteral("/"), QStringLiteral("/"), QString()},
    };
    for (const auto& d : reddedilenler) {
        SCOPED_TRACE(d.ad);
        const Nokta once = baglamaNoktasi(d.birim);
        const ProgramSonucu s = ombrel({QStringLiteral("--birim-hazirla"), d.yol}, pkexec);
        EXPECT_NE(s.kod, 0) << s.cikti.toStdString();
        EXPECT_TRUE((s.cikti + s.hata).contains("check: ")) << s.cikti.toStdString() << s.hata.toStdString();
        const Nokta sonra = baglamaNoktasi(d.birim);
        EXPECT_EQ(sonra.kimlik, once.kimlik) << "unmounted";
        EXPECT_EQ(sonra.secenekler, once.secenekler);
        if (!d.aygit.isEmpty()) {
            EXPECT_FALSE(sifrelemeAcik(d.aygit));
        }
    }
}

// Who mounted a volume decides whether the step serves a user for it, never where it stands: two
// real local users, the one whose volume it is and another who asks for it (through pkexec, as
// PKEXEC_UID names him). Each case runs in a mount namespace of its own with its own /run (utab,
// udisks' record) and, for fstab's case, its own /etc/fstab, so nothing of the machine's is touched.
TEST_F(BirimHazirligiTest, OnlyTheUserAVolumeWasMountedForHasItPrepared) {
    if (!QFileInfo(QStringLiteral("/usr/bin/unshare")).isExecutable())
        GTEST_SKIP() << "needs unshare (util-linux)";
    if (komut(QStringLiteral("/usr/bin/mountpoint"), {QStringLiteral("-q"), QStringLiteral("/")}).kod != 0)
        GTEST_SKIP() << "\"/\" is no mount point here (a chroot): the test's mounts could not be kept "
                        "from the machine's";
    DenemeKullanici sahibi, saldirgan;
    if (sahibi.neden()) GTEST_SKIP() << sahibi.neden()->toStdString();
    if (saldirgan.neden()) GTEST_SKIP() << saldirgan.neden()->toStdString();
    QTemporaryDir gecici;
    ASSERT_TRUE(gecici.isValid());
    const QString medya = QStringLiteral("/run/media/") + saldirgan.ad() + QStringLiteral("/OMBREL");
    const QString betik =
        QStringLiteral(
            "set -e\n"
            "KIP=$1 AYGIT=$2 PROGRAM=$3 CAGIRAN=$4 SAHIBI=$5 KAYIT=$6 MEDYA=$7\n"
            "mount --make-rprivate /\n"
            "%1\n"
            "mount -t tmpfs -o mode=0755 tmpfs /run\n"
            "if [ -d /var/lib/udisks2 ]; then mount -t tmpfs -o mode=0700 tmpfs /var/lib/udisks2; fi\n"
            "mkdir -p /run/mount /run/udisks2 /run/ombrel-disk /run/ombrel-kok \"$MEDYA\"\n"
            "N=/run/ombrel-disk\n"
            "case $KIP in\n"
            "bag) mount -o nosuid,nodev -- \"$AYGIT\" /run/ombrel-kok\n"
            "  mount --bind /run/ombrel-kok \"$MEDYA\"; umount /run/ombrel-kok; N=$MEDYA ;;\n"
            "user|users) printf '%s /run/ombrel-disk ext4 %s,noauto,nosuid,nodev 0 0\\n' \"$AYGIT\" \"$KIP\" "
            "> "
            "/run/fstab\n"
            "  mount --bind /run/fstab /etc/fstab\n"
            "  setpriv --reuid=\"$SAHIBI\" --regid=\"$SAHIBI\" --clear-groups mount /run/ombrel-disk ;;\n"
            "udisks) mount -o nosuid,nodev,noexec,noatime,uhelper=udisks2 -- \"$AYGIT\" /run/ombrel-disk\n"
            "  cp \"$KAYIT\" /run/udisks2/mounted-fs ;;\n"
            "esac\n"
            "satir() { awk -v n=\"$N\" '$5 == n { print $1, $6 }' /proc/self/mountinfo; }\n"
            "echo \"once: $(satir)\"\n"
            "kod=0; env PKEXEC_UID=\"$CAGIRAN\" \"$PROGRAM\" --birim-hazirla \"$N\" 2>&1 || kod=$?\n"
            "echo \"sonra: $(satir)\"\n"
            "echo \"kod: $kod\"\n")
            .arg(LoopBirim::kopyalariBirakan());
    const struct {
        const char* ad;
        const char* kip;
        const DenemeKullanici* cagiran;
        bool izinli;
    } durumlar[] = {
        {"root's volume bound whole in the other user's media folder", "bag", &saldirgan, false},
        {"an fstab user entry its owner mounted, for the other user", "user", &saldirgan, false},
        {"an fstab user entry its owner mounted, for its owner", "user", &sahibi, true},
        // mount(8) keeps no record of who mounted a `users` entry: it is no one's.
        {"an fstab users entry its owner mounted, for the other user", "users", &saldirgan, false},
        {"an fstab users entry its owner mounted, for its owner", "users", &sahibi, false},
        {"udisks mounted it for its owner, for the other user", "udisks", &saldirgan, false},
        {"udisks mounted it for its owner, for its owner", "udisks", &sahibi, true},
    };
    for (const auto& d : durumlar) {
        SCOPED_TRACE(d.ad);
        LoopBirim birim(LoopBirim::rastgeleUuid(), QStringLiteral("OMBRELTEST"), 32, QStringLiteral("ext4"),
                        false);
        ASSERT_TRUE(birim.hazir()) << birim.hata().toStdString();
        ASSERT_TRUE(birim.ayir());
        // udisks' record that it mounted this device at /run/ombrel-disk for the owner, as udisksd
        // stores it (g_variant_store of a{sa{sv}}), the device's number and the uid filled in.
        static const char sablon[] =
            "\x2f\x72\x75\x6e\x2f\x6f\x6d\x62\x72\x65\x6c\x2d\x64\x69\x73\x6b\x00\x00\x00\x00\x00\x00\x00\x00"
            "\x62\x6c\x6f\x63\x6b\x2d\x64\x65\x76\x69\x63\x65\x00\x00\x00\x00\x88\x77\x66\x55\x44\x33\x22\x11"
            "\x00\x74\x0d\x00\x00\x00\x00\x00\x6d\x6f\x75\x6e\x74\x65\x64\x2d\x62\x79\x2d\x75\x69\x64\x00\x00"
            "\xdd\xcc\xbb\xaa\x00\x75\x0f\x00\x66\x73\x74\x61\x62\x2d\x6d\x6f\x75\x6e\x74\x00\x00\x00\x00\x00"
            "\x00\x00\x62\x0c\x1b\x37\x4c\x11\x68";
        QByteArray kayit(sablon, sizeof sablon - 1);
        struct stat aygit {};
        ASSERT_EQ(::stat(QFile::encodeName(birim.aygit()).constData(), &aygit), 0);
        const quint64 numara = aygit.st_rdev;
        const quint32 uid = sahibi.uid();
        for (int i = 0; i < 8; ++i)
            kayit[40 + i] = char(numara >> (8 * i));
        for (int i = 0; i < 4; ++i)
            kayit[72 + i] = char(uid >> (8 * i));
        QFile dosya(gecici.filePath(QStringLiteral("mounted-fs")));
        ASSERT_TRUE(dosya.open(QIODevice::WriteOnly | QIODevice::Truncate));
        dosya.write(kayit);
        dosya.close();

        const ProgramSonucu s =
            adAlanindaCalistir(betik, {QString::fromLatin1(d.kip), birim.aygit(), ombrelYolu(),
                                       QString::number(d.cagiran->uid()), QString::number(sahibi.uid()),
                                       dosya.fileName(), medya});
        ASSERT_EQ(s.kod, 0) << s.cikti.toStdString() << s.hata.toStdString();
        QString once, sonra, kod;
        for (const QString& satir : QString::fromUtf8(s.cikti).split(QLatin1Char('\n'))) {
            if (satir.startsWith(QLatin1String("once: "))) once = satir.mid(6);
            if (satir.startsWith(QLatin1String("sonra: "))) sonra = satir.mid(7);
            if (satir.startsWith(QLatin1String("kod: "))) kod = satir.mid(5);
        }
        ASSERT_FALSE(once.isEmpty()) << s.cikti.toStdString();
        if (d.izinli) {
            EXPECT_EQ(kod, QStringLiteral("0")) << s.cikti.toStdString();
            EXPECT_TRUE(s.cikti.contains("was turned on and the volume prepared")) << s.cikti.toStdString();
            EXPECT_TRUE(sifrelemeAcik(birim.aygit()));
            // Mounted again where it was, with the options it had.
            EXPECT_EQ(sonra.section(QLatin1Char(' '), 1), once.section(QLatin1Char(' '), 1));
        } else {
            EXPECT_NE(kod, QStringLiteral("0")) << s.cikti.toStdString();
            EXPECT_TRUE(s.cikti.contains("check: ")) << s.cikti.toStdString();
            EXPECT_EQ(sonra, once) << "unmounted or mounted again";
            EXPECT_FALSE(sifrelemeAcik(birim.aygit()));
        }
    }
}

// Where "/" is no mount point (a container, a chroot) and the machine has no fscrypt configuration
// yet, the setup script, and the program's step on its own, each leave the machine ready the first
// time (the step the volume too), as a second run would. Run in a chroot of a private mount
// namespace, so the machine's own configuration is never touched.
class KoksuzMakineTest : public BirimHazirligiTest, public ::testing::WithParamInterface<bool> {};

OMBREL_TEST_GRUBU(KoksuzMakineTest, "root");
TEST_P(KoksuzMakineTest, TheFirstRunSetsUpTheMachineWhereTheRootIsNoMountPoint) {
    const bool betikle = GetParam(); // the setup script; else the program's step
    if (!QFileInfo(QStringLiteral("/usr/bin/unshare")).isExecutable() ||
        !QFileInfo(QStringLiteral("/usr/sbin/chroot")).isExecutable())
        GTEST_SKIP() << "needs unshare and chroot (util-linux, coreutils)";
    // The test's namespace makes every mount private from "/" down, so that none of its own reaches the
    // machine; where this system's "/" is itself no mount point (the suite runs in a chroot), the
    // mount that holds it cannot be named, and its mounts might propagate out.
    if (komut(QStringLiteral("/usr/bin/mountpoint"), {QStringLiteral("-q"), QStringLiteral("/")}).kod != 0)
        GTEST_SKIP() << "\"/\" is no mount point here (a chroot): the test's mounts could not be kept "
                        "from the machine's";
    LoopBirim birim;
    ASSERT_TRUE(birim.hazir()) << birim.hata().toStdString();
    ASSERT_EQ(arac->destek(birim.baglamaNoktasi()).hal, BirimDestegi::Hal::hazirlik);
    QTemporaryDir kok(QDir::tempPath() + QStringLiteral("/ombrel-chroot-XXXXXX"));
    ASSERT_TRUE(kok.isValid());
    const QString insa = QFileInfo(ombrelYolu()).absolutePath() + QStringLiteral("/..");
    // A root of its own: the system's programs and package list, a copy of /etc without
    // fscrypt.conf, the sources, the build and the volume's folder, nothing mounted above it.
    const QString betik =
        QStringLiteral(
            "set -e\n"
            "R=$1 INSA=$(cd \"$2\" && pwd) BIRIM=$3 PROGRAM=$4 KAYNAK=$5 BETIK=$6\n"
            "mount --make-rprivate /\n"
            "%1\n"
            "for d in usr var dev proc ev \"$INSA\" \"$BIRIM\" \"$KAYNAK\"; do mkdir -p \"$R/$d\"; done\n"
            "for l in bin lib lib64 sbin; do [ -e /$l ] && ln -s usr/$l \"$R/$l\"; done\n"
            // Other tests add users beside this one: their lock files in /etc come and go while it is
            // copied, which rsync reports as vanished files (24), no fault of the copy.
            "rsync -a /etc/ \"$R/etc/\" || [ $? = 24 ]; rm -f \"$R/etc/fscrypt.conf\"\n"
            "mount --bind /usr \"$R/usr\"; mount --rbind /dev \"$R/dev\"; mount -t proc proc \"$R/proc\"\n"
            "mount --bind \"$INSA\" \"$R/$INSA\"; mount --rbind \"$BIRIM\" \"$R/$BIRIM\"\n"
            "mount --bind /var \"$R/var\"; mount --bind \"$KAYNAK\" \"$R/$KAYNAK\"\n"
            "mountpoint -q \"$R\" && exit 3\n"
            "for n in 1 2; do\n"
            "  if [ \"$BETIK\" = 1 ]; then set -- bash \"$KAYNAK/scripts/setup\"; else set -- \"$PROGRAM\" "
            "--birim-hazirla \"$BIRIM\"; fi\n"
            "  chroot \"$R\" /usr/bin/env -i HOME=/ev PATH=/usr/bin:/bin LANG=C.UTF-8 \"$@\" || exit 10$n\n"
            "done\n")
            .arg(LoopBirim::kopyalariBirakan(QStringLiteral("BIRIM")));
    const ProgramSonucu s = adAlanindaCalistir(betik, {kok.path(), insa, birim.baglamaNoktasi(), ombrelYolu(),
                                                       QStringLiteral(OMBREL_KAYNAK_KOKU),
                                                       betikle ? QStringLiteral("1") : QStringLiteral("0")});
    ASSERT_EQ(s.kod, 0) << s.cikti.toStdString() << s.hata.toStdString();
    // The machine's configuration as fscrypt reads it, in the chroot's /etc.
    QFile ayar(kok.filePath(QStringLiteral("etc/fscrypt.conf")));
    ASSERT_TRUE(ayar.open(QIODevice::ReadOnly));
    const QJsonObject o = QJsonDocument::fromJson(ayar.readAll()).object();
    EXPECT_TRUE(o.value(QStringLiteral("options")).isObject());
    EXPECT_TRUE(o.value(QStringLiteral("hash_costs")).isObject());
    if (!betikle) {
        EXPECT_TRUE(QFileInfo(birim.baglamaNoktasi() + QStringLiteral("/.fscrypt/policies")).isDir());
        EXPECT_TRUE(QFileInfo(birim.baglamaNoktasi() + QStringLiteral("/.fscrypt/protectors")).isDir());
    }
}

INSTANTIATE_TEST_SUITE_P(BetikVeAdim, KoksuzMakineTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& b) {
                             return b.param ? std::string("TheSetupScript") : std::string("TheProgramsStep");
                         });

// Who may have which volume unmounted and mounted again, from the mount's line, fstab and the records
// of who mounted what (mount(8)'s utab, udisks' own record) alone: decided by who mounted it, never
// by where it stands.
TEST(BaglamaIzniTest, OnlyTheCallersOwnVolumeAtItsMountPointAndNeverTheSystemsOrTheRoot) {
    const QByteArray fstab = "# <file system> <mount point> <type> <options> <dump> <pass>\n"
                             "UUID=1 / ext4 errors=remount-ro 0 1\n"
                             "UUID=2 /srv/yedek ext4 defaults 0 2\n"
                             "LABEL=Disk /home/ayse/Disk\\040Bir ext4 users,noauto 0 0\n"
                             "LABEL=Iki /home/ayse/Disk\\040Iki ext4 users,noauto 0 0\n"
                             "/dev/sdc1 /mnt/usb ext4 noauto,user 0 0\n"
                             "/dev/sdd1 /mnt/usb2 ext4 noauto,user 0 0\n";
    const QByteArray utab = "SRC=/dev/sdb1 TARGET=/home/ayse/Disk\\040Bir ROOT=/ OPTS=user=ayse\n"
                            "SRC=/dev/sde1 TARGET=/home/ayse/Disk\\040Iki ROOT=/ OPTS=user=mehmet\n"
                            "SRC=/dev/sdc1 TARGET=/mnt/usb ROOT=/ OPTS=user=ayse\n"
                            "SRC=/dev/sdd1 TARGET=/mnt/usb2 ROOT=/ OPTS=uhelper=udisks2,user=mehmet\n"
                            "SRC=/dev/sdb1 TARGET=/media/ayse/YEDEK ROOT=/ OPTS=uhelper=udisks2\n";
    // udisks' record as udisksd stores it (g_variant_store of a{sa{sv}}): /media/ayse/YEDEK (8:17)
    // and /run/media/ayse/YEDEK (8:18) mounted for uid 1000, /media/mehmet/YEDEK (8:19) for 1001.
    static const char kayit[] =
        "\x2f\x6d\x65\x64\x69\x61\x2f\x61\x79\x73\x65\x2f\x59\x45\x44\x45\x4b\x00\x00\x00\x00\x00\x00\x00"
        "\x62\x6c\x6f\x63\x6b\x2d\x64\x65\x76\x69\x63\x65\x00\x00\x00\x00\x11\x08\x00\x00\x00\x00\x00\x00"
        "\x00\x74\x0d\x00\x00\x00\x00\x00\x6d\x6f\x75\x6e\x74\x65\x64\x2d\x62\x79\x2d\x75\x69\x64\x00\x00"
        "\xe8\x03\x00\x00\x00\x75\x0f\x00\x66\x73\x74\x61\x62\x2d\x6d\x6f\x75\x6e\x74\x00\x00\x00\x00\x00"
        "\x00\x00\x62\x0c\x1b\x37\x4c\x12\x2f\x72\x75\x6e\x2f\x6d\x65\x64\x69\x61\x2f\x61\x79\x73\x65\x2f"
        "\x59\x45\x44\x45\x4b\x00\x00\x00\x62\x6c\x6f\x63\x6b\x2d\x64\x65\x76\x69\x63\x65\x00\x00\x00\x00"
        "\x12\x08\x00\x00\x00\x00\x00\x00\x00\x74\x0d\x00\x00\x00\x00\x00\x6d\x6f\x75\x6e\x74\x65\x64\x2d"
        "\x62\x79\x2d\x75\x69\x64\x00\x00\xe8\x03\x00\x00\x00\x75\x0f\x00\x66\x73\x74\x61\x62\x2d\x6d\x6f"
        "\x75\x6e\x74\x00\x00\x00\x00\x00\x00\x00\x62\x0c\x1b\x37\x4c\x16\x2f\x6d\x65\x64\x69\x61\x2f\x6d"
        "\x65\x68\x6d\x65\x74\x2f\x59\x45\x44\x45\x4b\x00\x00\x00\x00\x00\x62\x6c\x6f\x63\x6b\x2d\x64\x65"
        "\x76\x69\x63\x65\x00\x00\x00\x00\x13\x08\x00\x00\x00\x00\x00\x00\x00\x74\x0d\x00\x00\x00\x00\x00"
        "\x6d\x6f\x75\x6e\x74\x65\x64\x2d\x62\x79\x2d\x75\x69\x64\x00\x00\xe9\x03\x00\x00\x00\x75\x0f\x00"
        "\x66\x73\x74\x61\x62\x2d\x6d\x6f\x75\x6e\x74\x00\x00\x00\x00\x00\x00\x00\x62\x0c\x1b\x37\x4c\x14"
        "\x68\x00\xd0\x00\x38\x01";
    const QByteArray udisks(kayit, sizeof kayit - 1);
    const BaglamaNoktasi::Cagiran ayse{1000, QStringLiteral("ayse")}, root{0, QStringLiteral("root")};
    const struct {
        const char* ad;
        QString hedef;
        QString kok;
        unsigned minor; // of major 8
        BaglamaNoktasi::Cagiran cagiran;
        bool izinli;
    } durumlar[] = {
        {"the desktop's mount for her", "/media/ayse/YEDEK", "/", 17, ayse, true},
        {"the desktop's mount for her, /run/media", "/run/media/ayse/YEDEK", "/", 18, ayse, true},
        {"another device where the desktop's mount for her was", "/media/ayse/YEDEK", "/", 20, ayse, false},
        {"a mount for another user", "/media/mehmet/YEDEK", "/", 19, ayse, false},
        {"root's mount under her media folder", "/media/ayse/BASKA", "/", 21, ayse, false},
        {"deeper below her media folder", "/media/ayse/a/YEDEK", "/", 21, ayse, false},
        {"fstab lets users mount it, and she did", "/home/ayse/Disk Bir", "/", 17, ayse, true},
        {"fstab lets users mount it, and another did", "/home/ayse/Disk Iki", "/", 22, ayse, false},
        {"fstab lets a user mount it, and she did", "/mnt/usb", "/", 33, ayse, true},
        {"fstab lets a user mount it, and another did", "/mnt/usb2", "/", 49, ayse, false},
        {"fstab lets a user mount it, for root", "/mnt/usb2", "/", 49, root, true},
        {"a volume root mounted elsewhere", "/tmp/disk", "/", 21, ayse, false},
        {"a volume the system mounts", "/srv/yedek", "/", 2, ayse, false},
        {"a volume the system mounts, for root", "/srv/yedek", "/", 2, root, false},
        {"the root file system", "/", "/", 1, root, false},
        {"a folder of a volume shown elsewhere", "/media/ayse/YEDEK", "/alt", 17, ayse, false},
        {"root's own mount anywhere else", "/tmp/disk", "/", 21, root, true},
    };
    for (const auto& d : durumlar) {
        BaglamaNoktasi::Satir satir;
        satir.baglama.hedef = d.hedef;
        satir.baglama.kok = d.kok;
        satir.baglama.major = 8;
        satir.baglama.minor = d.minor;
        const std::optional<QString> neden =
            BaglamaNoktasi::izinsiz(satir, fstab, utab, {QByteArray(), udisks}, d.cagiran);
        EXPECT_EQ(!neden.has_value(), d.izinli) << d.ad << ": " << neden.value_or(QString()).toStdString();
    }
}

// The step says what it did, names a path that is not there as such, and refuses at its check a
// volume no step can bring to encrypted folders. A volume ready already is answered so only after
// the checks: not through a link to it, not for a user it was not mounted for.
TEST_F(BirimHazirligiTest, TheStepSaysWhatItDidAndNamesAMissingFolder) {
    LoopBirim birim;
    ASSERT_TRUE(birim.hazir()) << birim.hata().toStdString();
    LoopBirim fat(LoopBirim::rastgeleUuid(), QStringLiteral("OMBRELFAT"), 32, QStringLiteral("vfat"), false);
    ASSERT_TRUE(fat.hazir()) << fat.hata().toStdString();
    const QString bag = ortam.yol("bag");
    ASSERT_TRUE(QFile::link(birim.baglamaNoktasi(), bag));
    const QHash<QString, std::optional<QString>> kendisi;
    const QHash<QString, std::optional<QString>> baskasiIcin{
        {QStringLiteral("PKEXEC_UID"), QString::number(baskasi)}};
    const struct {
        const char* ad;
        QString yol;
        const QHash<QString, std::optional<QString>>& ortam;
        bool basarili;
        const char* metin;
    } durumlar[] = {
        {"a volume not prepared yet", birim.baglamaNoktasi(), kendisi, true,
         "was prepared for encrypted folders"},
        {"the same volume again", birim.baglamaNoktasi(), kendisi, true, "already; nothing was changed"},
        {"a link to the ready volume", bag, kendisi, false, "check: "},
        {"the ready volume for a user it was not mounted for", birim.baglamaNoktasi(), baskasiIcin, false,
         "check: "},
        {"a path that does not exist", birim.baglamaNoktasi() + QStringLiteral("/yok"), kendisi, false,
         "there is no folder at"},
        {"a volume that cannot encrypt", fat.baglamaNoktasi(), kendisi, false, "check: the volume at"},
    };
    for (const auto& d : durumlar) {
        SCOPED_TRACE(d.ad);
        const ProgramSonucu s = ombrel({QStringLiteral("--birim-hazirla"), d.yol}, d.ortam);
        EXPECT_EQ(s.kod == 0, d.basarili) << s.cikti.toStdString() << s.hata.toStdString();
        EXPECT_TRUE((s.cikti + s.hata).contains(d.metin)) << s.cikti.toStdString() << s.hata.toStdString();
        if (d.basarili) {
            EXPECT_FALSE((s.cikti + s.hata).contains("cannot encrypt"));
        }
    }
}
