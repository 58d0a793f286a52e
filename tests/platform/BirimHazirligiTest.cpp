// The administrator's step that prepares a volume for native encryption, run as root against real
// loop volumes while another local user (uid 65534) plants links and races for the mount point.

#include "core/Komut.h"
#include "platform/Baglamalar.h"
#include "platform/ImajAraci.h"
#include "platform/linux/BaglamaNoktasi.h"
#include "tests/support/GeciciOrtam.h"
#include "tests/support/LoopBirim.h"
#include "tests/support/Program.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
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

// Through pkexec the step serves the user who asked (PKEXEC_UID) and only for a volume that user may
// unmount and mount: one the desktop mounted for them under /run/media/USER, at its mount point.
// A volume the system mounted, "/" and a folder inside a volume are refused untouched; the user's own
// volume comes back on its folder with the options it had.
TEST_F(BirimHazirligiTest, ThroughPkexecOnlyTheCallersOwnVolumeIsPreparedAndKeepsItsOptions) {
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

    // The user's own, mounted for them by the desktop with options of its own (its folders go after it).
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
    LoopBirim kendi(LoopBirim::rastgeleUuid(), QStringLiteral("OMBRELTEST"), 32, QStringLiteral("ext4"),
                    false);
    ASSERT_TRUE(kendi.hazir()) << kendi.hata().toStdString();
    ASSERT_TRUE(kendi.ayir());
    ASSERT_EQ(komut(mountProgrami, {QStringLiteral("-o"), QStringLiteral("nosuid,nodev,noexec,noatime"),
                                    QStringLiteral("--"), kendi.aygit(), nokta})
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
        {"a folder inside the user's volume", nokta + QStringLiteral("/Belgeler"), nokta, kendi.aygit()},
        {"the root file system", QStringLiteral("/"), QStringLiteral("/"), QString()},
    };
    for (const auto& d : reddedilenler) {
        SCOPED_TRACE(d.ad);
        const Nokta once = baglamaNoktasi(d.birim);
        const ProgramSonucu s = ombrel({QStringLiteral("--birim-hazirla"), d.yol}, pkexec);
        EXPECT_NE(s.kod, 0) << s.cikti.toStdString();
        const Nokta sonra = baglamaNoktasi(d.birim);
        EXPECT_EQ(sonra.kimlik, once.kimlik) << "unmounted";
        EXPECT_EQ(sonra.secenekler, once.secenekler);
        if (!d.aygit.isEmpty()) {
            EXPECT_FALSE(sifrelemeAcik(d.aygit));
        }
    }

    const Nokta once = baglamaNoktasi(nokta);
    const ProgramSonucu s = ombrel({QStringLiteral("--birim-hazirla"), nokta}, pkexec);
    EXPECT_EQ(s.kod, 0) << s.cikti.toStdString() << s.hata.toStdString();
    const Nokta sonra = baglamaNoktasi(nokta);
    EXPECT_NE(sonra.kimlik, 0);
    EXPECT_EQ(sonra.secenekler, once.secenekler);
    EXPECT_TRUE(sifrelemeAcik(kendi.aygit()));
    EXPECT_EQ(arac->destek(nokta).hal, BirimDestegi::Hal::fscrypt);
}

// Where "/" is no mount point (a container, a chroot) and the machine has no fscrypt configuration
// yet, the setup script, and the program's step on its own, each leave the machine ready the first
// time (the step the volume too), as a second run would. Run in a chroot of a private mount
// namespace, so the machine's own configuration is never touched.
class KoksuzMakineTest : public BirimHazirligiTest, public ::testing::WithParamInterface<bool> {};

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
            "cp -a /etc \"$R/etc\"; rm -f \"$R/etc/fscrypt.conf\"\n"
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
    ProgramIstegi istek;
    istek.program = QStringLiteral("/usr/bin/unshare");
    istek.argumanlar = {QStringLiteral("-m"),
                        QStringLiteral("/bin/sh"),
                        QStringLiteral("-c"),
                        betik,
                        QStringLiteral("sh"),
                        kok.path(),
                        insa,
                        birim.baglamaNoktasi(),
                        ombrelYolu(),
                        QStringLiteral(OMBREL_KAYNAK_KOKU),
                        betikle ? QStringLiteral("1") : QStringLiteral("0")};
    // fscrypt's setup measures its hashing costs, some 30 s of every core here: the limit guards only
    // against a hang, whatever the machine's load.
    istek.zamanAsimiMs = 30 * 60 * 1000;
    const ProgramSonucu s = programCalistir(istek);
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

// Who may have which volume unmounted and mounted again, from the mount's line and fstab alone.
TEST(BaglamaIzniTest, OnlyTheCallersOwnVolumeAtItsMountPointAndNeverTheSystemsOrTheRoot) {
    const QByteArray fstab = "# <file system> <mount point> <type> <options> <dump> <pass>\n"
                             "UUID=1 / ext4 errors=remount-ro 0 1\n"
                             "UUID=2 /srv/yedek ext4 defaults 0 2\n"
                             "LABEL=Disk /home/ayse/Disk\\040Bir ext4 users,noauto 0 0\n"
                             "/dev/sdc1 /mnt/usb ext4 noauto,user 0 0\n"
                             "/dev/sdd1 /mnt/usb2 ext4 noauto,user 0 0\n";
    const QByteArray utab = "SRC=/dev/sdc1 TARGET=/mnt/usb ROOT=/ OPTS=user=ayse\n"
                            "SRC=/dev/sdd1 TARGET=/mnt/usb2 ROOT=/ OPTS=uhelper=udisks2,user=mehmet\n";
    const BaglamaNoktasi::Cagiran ayse{1000, QStringLiteral("ayse")}, root{0, QStringLiteral("root")};
    const struct {
        const char* ad;
        QString hedef;
        QString kok;
        BaglamaNoktasi::Cagiran cagiran;
        bool izinli;
    } durumlar[] = {
        {"the desktop's mount for her", "/media/ayse/YEDEK", "/", ayse, true},
        {"the desktop's mount for her, /run/media", "/run/media/ayse/YEDEK", "/", ayse, true},
        {"a mount for another user", "/media/mehmet/YEDEK", "/", ayse, false},
        {"deeper below her media folder", "/media/ayse/a/YEDEK", "/", ayse, false},
        {"fstab lets users mount it", "/home/ayse/Disk Bir", "/", ayse, true},
        {"fstab lets a user mount it, and she did", "/mnt/usb", "/", ayse, true},
        {"fstab lets a user mount it, and another did", "/mnt/usb2", "/", ayse, false},
        {"fstab lets a user mount it, for root", "/mnt/usb2", "/", root, true},
        {"a volume root mounted elsewhere", "/tmp/disk", "/", ayse, false},
        {"a volume the system mounts", "/srv/yedek", "/", ayse, false},
        {"a volume the system mounts, for root", "/srv/yedek", "/", root, false},
        {"the root file system", "/", "/", root, false},
        {"a folder of a volume shown elsewhere", "/media/ayse/YEDEK", "/alt", ayse, false},
        {"root's own mount anywhere else", "/tmp/disk", "/", root, true},
    };
    for (const auto& d : durumlar) {
        BaglamaNoktasi::Satir satir;
        satir.baglama.hedef = d.hedef;
        satir.baglama.kok = d.kok;
        const std::optional<QString> neden = BaglamaNoktasi::izinsiz(satir, fstab, utab, d.cagiran);
        EXPECT_EQ(!neden.has_value(), d.izinli) << d.ad << ": " << neden.value_or(QString()).toStdString();
    }
}
