// Reading rsync 3.x's itemized lines and naming the files that vanished during a run.

#include "engine/Yedekleme.h"
#include "engine/Esitleme.h"
#include "engine/IsKlasoru.h"
#include "engine/Kosu.h"
#include "engine/Bitis.h"
#include "core/Ayarlar.h"
#include "core/Bayt.h"
#include "core/Yol.h"
#include "tests/support/GeciciOrtam.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString fikstur(const char* ad) {
    QFile f(QStringLiteral(OMBREL_KAYNAK_KOKU "/tests/data/rsync/") + QLatin1String(ad));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << ad;
    return QString::fromUtf8(f.readAll());
}

} // namespace

TEST(YedeklemeTest, ItemizedLineTable) {
    struct Durum {
        const char* satir;
        std::optional<std::pair<const char*, const char*>> sonuc;
    } const durumlar[] = {
        {">f+++++++++ yeni", std::pair{">f+++++++++", "yeni"}},
        {">f.st...... iki  bosluk ve sonu ", std::pair{">f.st......", "iki  bosluk ve sonu "}},
        {"cd+++++++++ alt/klasor/", std::pair{"cd+++++++++", "alt/klasor/"}},
        {".d..t...... dd/", std::pair{".d..t......", "dd/"}},
        {".d          ./", std::pair{".d", "./"}}, // -ii: unchanged attributes are blanks
        {"cL+++++++++ bag -> hedef yol", std::pair{"cL+++++++++", "bag"}},
        {".L..t...... lk -> a", std::pair{".L..t......", "lk"}}, // a link whose time alone changed
        {">f+++++++++ ok -> not a link", std::pair{">f+++++++++", "ok -> not a link"}},
        // A hard link of another item of the transfer (-H) names that item after " => ".
        {"hf+++++++++ h8 => alt/h1", std::pair{"hf+++++++++", "h8"}},
        {"hf          ad => ile => ok", std::pair{"hf", "ad"}},
        {">f+++++++++ ok => not a link", std::pair{">f+++++++++", "ok => not a link"}},
        // Special files and devices (-D) and an attribute-only change (-X, -A).
        {"cS+++++++++ fifo", std::pair{"cS+++++++++", "fifo"}},
        {"cD+++++++++ aygit", std::pair{"cD+++++++++", "aygit"}},
        {".f........x yetenekli", std::pair{".f........x", "yetenekli"}},
        // Deletions: the code is padded to 11 characters, so the path begins at column 12.
        {"*deleting   giden dosya", std::pair{"del", "giden dosya"}},
        {"*deleting    basta bosluk", std::pair{"del", " basta bosluk"}},
        {"*deleting   silinen-klasor/", std::pair{"del", "silinen-klasor/"}},
        {"deleting eski/bicim", std::pair{"del", "eski/bicim"}},
        // Escapes: bytes of a name without -8, a line feed, and a literal backslash-hash.
        {">f+++++++++ \\#303\\#274n\\#303\\#257", std::pair{">f+++++++++", "\xc3\xbcn\xc3\xaf"}},
        {">f+++++++++ ne\\#012wline", std::pair{">f+++++++++", "ne\nwline"}},
        {">f+++++++++ a\\#134#101b", std::pair{">f+++++++++", "a\\#101b"}},
        {">f+++++++++ M\xc3\xbc\xc3\xa7", std::pair{">f+++++++++", "M\xc3\xbc\xc3\xa7"}},
        // Not entries.
        {"created directory /x/y", std::nullopt},
        {"sending incremental file list", std::nullopt},
        {"Number of files: 3 (reg: 2, dir: 1)", std::nullopt},
        {">f+++++++++", std::nullopt},
        {"x", std::nullopt},
        {"", std::nullopt},
        {"> yol", std::nullopt},
        {"Xf+++++++++ yol", std::nullopt},
        {"rsync: [sender] change_dir \"/a\" failed: No such file or directory (2)", std::nullopt},
    };
    for (const Durum& d : durumlar) {
        auto r = Yedekleme::satirCoz(QString::fromUtf8(d.satir));
        if (!d.sonuc) {
            EXPECT_FALSE(r) << d.satir;
            continue;
        }
        ASSERT_TRUE(r) << d.satir;
        EXPECT_EQ(r->kod, QString::fromUtf8(d.sonuc->first)) << d.satir;
        EXPECT_EQ(r->yol, QString::fromUtf8(d.sonuc->second)) << d.satir;
    }
}

TEST(YedeklemeTest, RealDryRunReadsTheSameWithAndWithoutEightBitOutput) {
    auto coz = [](const QString& metin) {
        std::vector<Yedekleme::Satir> r;
        for (const QString& s : metin.split('\n', Qt::SkipEmptyParts))
            if (auto g = Yedekleme::satirCoz(s)) r.push_back(*g);
        return r;
    };
    const auto sekiz = coz(fikstur("prova-8.txt"));
    EXPECT_EQ(sekiz, coz(fikstur("prova-kacisli.txt")));
    const std::vector<Yedekleme::Satir> beklenen = {
        {"del", "silinen-klasor/q"},
        {"del", "silinen-klasor/"},
        {"del", QString::fromUtf8("boş klasör/")},
        {"del", QString::fromUtf8("çıkan")},
        {"del", "giden dosya"},
        {"cLc.t......", "bag"},
        {">f.st......", "degisen"},
        {">f+++++++++", "yeni"},
    };
    EXPECT_EQ(sekiz, beklenen);
}

TEST(YedeklemeTest, VanishedFilesOnlyWhenEveryErrorIsOne) {
    const QStringList kok = {"/tmp/ombrel-fx/v/kaynak"};
    // Real rsync 3.x, status 24: two vanished files (one non-ASCII) and the closing warning.
    auto r = Yedekleme::kaybolanlar(fikstur("kaybolan-24.err"), kok);
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, (QStringList{"/tmp/ombrel-fx/v/kaynak/z",
                               QString::fromUtf8("/tmp/ombrel-fx/v/kaynak/zklasor/ü y")}));
    // The same without the source folders (the command line) still names them.
    EXPECT_EQ(Yedekleme::kaybolanlar(fikstur("kaybolan-24.err")), r);

    // A vanished path outside the sources, a missing source folder, a refused read, a full disk.
    EXPECT_FALSE(Yedekleme::kaybolanlar(fikstur("kaybolan-24.err"), {"/baska"}));
    EXPECT_FALSE(Yedekleme::kaybolanlar(fikstur("kaynak-yok-23.err"), {"/tmp/ombrel-fx/yok"}));
    EXPECT_FALSE(Yedekleme::kaybolanlar(fikstur("kaynak-yok-23.err")));
    EXPECT_FALSE(Yedekleme::kaybolanlar(fikstur("izin-23.err")));
    EXPECT_FALSE(Yedekleme::kaybolanlar(fikstur("yer-11.err")));
    EXPECT_FALSE(Yedekleme::kaybolanlar(fikstur("kaybolan-24.err") + fikstur("kaynak-yok-23.err")));

    // The summary line alone is no file, and an empty text names none.
    EXPECT_FALSE(Yedekleme::kaybolanlar(
        "rsync warning: some files vanished before they could be transferred (code 24) at main.c(1394)\n"));
    EXPECT_FALSE(Yedekleme::kaybolanlar(""));
    // The name of the vanished file may hold the words of other errors.
    r = Yedekleme::kaybolanlar("file has vanished: \"/k/Permission denied: No space left\"\n", {"/k"});
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, QStringList{"/k/Permission denied: No space left"});
    // Our own large-file copier's form.
    r = Yedekleme::kaybolanlar(
        "rsync(ombrel): error: Belgeler/b.iso: open /k/b.iso: No such file or directory\n");
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, QStringList{"Belgeler/b.iso"});
    // A file missing on the receiving side is a real error.
    EXPECT_FALSE(Yedekleme::kaybolanlar(
        "rsync: [receiver] mkstemp \"/k/.a.XXXX\" failed: No such file or directory (2)\n", {"/k"}));
}

// A source that holds the image's mount point or the backup disk (a home folder holds the state
// folder, and the image is mounted inside it): real rsync, which crosses mount points, copies the
// source and leaves exactly those places out, whatever characters their names hold.
TEST(YedeklemeTest, PlacesOfOurOwnInsideASourceStayOutOfTheCopy) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString k = QFileInfo(tmp.path()).canonicalFilePath();
    auto dosya = [&](const QString& goreli) {
        QDir().mkpath(QFileInfo(k + "/" + goreli).path());
        QFile f(k + "/" + goreli);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    };
    dosya("ev/belge.txt");
    dosya("ev/.local/share/Dravik Ombrel/imaj/yedekler/eski/belge.txt");
    dosya("ev/.local/share/Dravik Ombrel/gunluk.log");
    dosya("ev/disk [1]*?/Ombrel.gocryptfs/sifreli");
    dosya("ev/disk 1x/kalir.txt"); // what the wildcards would match unescaped
    dosya("disari/x");
    ASSERT_TRUE(QFile::link(k + "/ev", k + "/bag"));
    const QString mnt = k + "/ev/.local/share/Dravik Ombrel/imaj";
    const QString disk = k + "/ev/disk [1]*?";
    const QStringList yerler{mnt, disk, k + "/disari", k + "/yok", k + "/ev"};

    const QStringList beklenen{"--exclude=/.local/share/Dravik Ombrel/imaj/", "--exclude=/disk \\[1]\\*\\?/"};
    EXPECT_EQ(Yedekleme::kaynakIciHaric(k + "/ev", yerler), beklenen);
    EXPECT_EQ(Yedekleme::kaynakIciHaric(k + "/bag", yerler), beklenen); // a link to the source
    EXPECT_EQ(Yedekleme::kaynakIciHaric(k + "/ev/", yerler), beklenen);
    EXPECT_TRUE(Yedekleme::kaynakIciHaric(k + "/disari", yerler).isEmpty());
    EXPECT_TRUE(Yedekleme::kaynakIciHaric(k + "/yok", yerler).isEmpty());

    if (!QFileInfo::exists("/usr/bin/rsync")) GTEST_SKIP() << "no /usr/bin/rsync";
    QProcess rsync;
    rsync.start("/usr/bin/rsync", QStringList{"-rlptgo"} + Yedekleme::kaynakIciHaric(k + "/ev", yerler) +
                                      QStringList{k + "/ev/", k + "/hedef/"});
    ASSERT_TRUE(rsync.waitForFinished(60000));
    ASSERT_EQ(rsync.exitCode(), 0) << rsync.readAllStandardError().toStdString();
    EXPECT_TRUE(QFileInfo::exists(k + "/hedef/belge.txt"));
    EXPECT_TRUE(QFileInfo::exists(k + "/hedef/.local/share/Dravik Ombrel/gunluk.log"));
    EXPECT_TRUE(QFileInfo::exists(k + "/hedef/disk 1x/kalir.txt"));
    EXPECT_FALSE(QFileInfo::exists(k + "/hedef/.local/share/Dravik Ombrel/imaj"));
    EXPECT_FALSE(QFileInfo::exists(k + "/hedef/disk [1]*?"));
}

// The home folder as a source: the run's own places are the state folder (with the image's mount
// point inside it) and the disk, so the copy of a folder that holds them leaves them out.
TEST(YedeklemeTest, AFolderHoldingTheStateFolderIsCopiedWithoutIt) {
    GeciciOrtam o;
    ASSERT_TRUE(QDir().mkpath(Yol::mnt()));
    ASSERT_TRUE(QDir().mkpath(o.yol("disk")));
    const QStringList haric = Yedekleme::kaynakIciHaric(o.kok(), Yedekleme::kendiYerlerimiz(o.yol("disk")));
    EXPECT_TRUE(haric.contains("--exclude=/durum/")) << haric.join(' ').toStdString();
    EXPECT_TRUE(haric.contains("--exclude=/disk/")) << haric.join(' ').toStdString();
    EXPECT_TRUE(Yedekleme::kaynakIciHaric(o.ev(), Yedekleme::kendiYerlerimiz(o.yol("disk"))).isEmpty());
}

// The result counts the files' bytes, as the progress does, not rsync's bytes sent: for many small
// files the file list is several times their data.
TEST(YedeklemeTest, TheCopiedBytesAreTheFilesNotWhatRsyncSent) {
    GeciciOrtam o;
    ASSERT_TRUE(QDir().mkpath(Yedekleme::isK()));
    const Ayarlar ayarlar;
    Yedekleme::Kosu kosu{ayarlar};
    kosu.kaynaklar.resize(2);
    const QByteArray ciktilar[] = {
        ">f+++++++++ a\n>f+++++++++ b\n\nNumber of files: 100001 (reg: 100000, dir: 1)\n"
        "Total file size: 1100000 bytes\nTotal transferred file size: 1100000 bytes\n"
        "sent 7800000 bytes  received 1900000 bytes  3880000.00 bytes/sec\n",
        "\nTotal transferred file size: 50 bytes\nsent 900 bytes  received 30 bytes\n"};
    for (int k = 0; k < 2; ++k) {
        QFile f(Yedekleme::isK() + QStringLiteral("/esitle-%1.txt").arg(k));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(ciktilar[k]);
    }
    Yedekleme::Kopya kopya;
    kopya.buyuk.bayt = 7;
    const Yedekleme::Rakamlar r = Yedekleme::rakamlar(kosu, kopya);
    EXPECT_EQ(r.aktarilan, 1100050);
    EXPECT_EQ(r.gonderilen, 7800900);
    EXPECT_EQ(r.kopyalanan, 2 + kopya.buyuk.kopyalanan);
    const YedekSonucu s = Yedekleme::sonucuYaz(kosu, kopya, r, true, std::nullopt);
    const QString metin = s.baslik + QLatin1Char('\n') + s.aciklama;
    EXPECT_TRUE(metin.contains(Bayt::metin(1100057) + " copied")) << metin.toStdString();
}

// Each character rsync reads as a wildcard or an escape, alone in the name of a place of our own:
// real rsync leaves that place out and still copies the folder that the name, read as a pattern,
// would match.
TEST(YedeklemeTest, APlaceOfOurOwnStaysOutWhicheverPatternCharacterItsNameHolds) {
    if (!QFileInfo::exists("/usr/bin/rsync")) GTEST_SKIP() << "no /usr/bin/rsync";
    struct Satir {
        const char* yer;      // the place, below the source
        const char* arguman;  // its exclusion
        const char* benzeyen; // a folder the unescaped pattern would match, which is copied
    } const satirlar[] = {
        {"disk [1]", R"(--exclude=/disk \[1]/)", "disk 1"},
        {"disk *", R"(--exclude=/disk \*/)", "disk x"},
        {"disk ?", R"(--exclude=/disk \?/)", "disk y"},
        // Without a wildcard rsync reads a backslash as itself.
        {R"(disk \ x)", R"(--exclude=/disk \ x/)", "disk  x"},
        {R"(disk \[2])", R"(--exclude=/disk \\\[2]/)", R"(disk \2)"},
    };
    for (const Satir& s : satirlar) {
        SCOPED_TRACE(s.yer);
        QTemporaryDir tmp;
        ASSERT_TRUE(tmp.isValid());
        const QString k = QFileInfo(tmp.path()).canonicalFilePath();
        const QString yer = k + "/ev/" + QString::fromUtf8(s.yer);
        for (const QString& dosya :
             {yer + "/Ombrel.gocryptfs/sifreli", k + "/ev/" + QString::fromUtf8(s.benzeyen) + "/kalir.txt"}) {
            ASSERT_TRUE(QDir().mkpath(QFileInfo(dosya).path()));
            QFile f(dosya);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        const QStringList haric = Yedekleme::kaynakIciHaric(k + "/ev", {yer});
        EXPECT_EQ(haric, QStringList{QString::fromUtf8(s.arguman)});

        QProcess rsync;
        rsync.start("/usr/bin/rsync",
                    QStringList{"-rlptgo"} + haric + QStringList{k + "/ev/", k + "/hedef/"});
        ASSERT_TRUE(rsync.waitForFinished(60000));
        ASSERT_EQ(rsync.exitCode(), 0) << rsync.readAllStandardError().toStdString();
        EXPECT_FALSE(QFileInfo::exists(k + "/hedef/" + QString::fromUtf8(s.yer)));
        EXPECT_TRUE(QFileInfo::exists(k + "/hedef/" + QString::fromUtf8(s.benzeyen) + "/kalir.txt"));
    }
}
