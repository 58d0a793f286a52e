// The stored result of a real disk backup run for the copy step's failure groups: a file that vanishes
// while rsync copies, a source item that reading refuses, and a disk that fills up during the copy.
// Each runs the built executable against a real volume, image and rsync and reads "sonuc.json".

#include "core/Dosya.h"
#include "core/Json.h"
#include "core/Kopyalar.h"
#include "core/Yol.h"
#include "engine/Siniflama.h"
#include "tests/support/DerinDosya.h"
#include "tests/support/GeciciOrtam.h"
#include "tests/support/KullaniciDeposu.h"
#include "tests/support/Program.h"
#include "tests/support/TestDepo.h"
#include "tests/support/TestGrubu.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <csignal>
#include <functional>
#include <future>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QString gunluk() {
    return Dosya::oku(Yol::gunluk()).value_or(QString());
}
QString sonAsamaDetayi() {
    return Dosya::oku(Yol::asama()).value_or(QString()).trimmed().section('\t', 2);
}

struct KayitliSonuc {
    QString tur, baslik, aciklama, oneri;
    QStringList atlanan;
    QString teknik;
};

KayitliSonuc sonuc() {
    KayitliSonuc r;
    auto s = jsonDegerOku(Yol::durum() + "/sonuc.json");
    if (!s) return r;
    const QJsonObject o = s->toObject();
    r.tur = o.value("tur").toString();
    r.baslik = o.value("baslik").toString();
    r.aciklama = o.value("aciklama").toString();
    r.oneri = o.value("oneri").toString();
    for (const QJsonValue& v : o.value("atlanan").toArray())
        r.atlanan << v.toString();
    r.teknik = o.value("teknik").toString();
    return r;
}

void rastgeleDosya(const QString& yol, qint64 boyut) {
    QFile f(yol);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    QByteArray parca(1 << 20, Qt::Uninitialized);
    for (qint64 yazilan = 0; yazilan < boyut; yazilan += parca.size()) {
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(parca.data()), parca.size() / 4);
        f.write(parca.constData(), std::min<qint64>(parca.size(), boyut - yazilan));
    }
}

// The processes of a process group, by id.
QList<pid_t> grubunSurecleri(pid_t grup) {
    QList<pid_t> r;
    for (const QString& ad : QDir("/proc").entryList(QDir::Dirs)) {
        bool sayi = false;
        const pid_t pid = static_cast<pid_t>(ad.toInt(&sayi));
        if (sayi && ::getpgid(pid) == grup) r << pid;
    }
    return r;
}

// The member of the group that holds `yol` open (any process when `grup` is 0), or 0.
pid_t tutanSurec(pid_t grup, const QString& yol) {
    QList<pid_t> surecler;
    if (grup != 0)
        surecler = grubunSurecleri(grup);
    else
        for (const QString& ad : QDir("/proc").entryList(QDir::Dirs))
            if (const int pid = ad.toInt(); pid > 0) surecler << pid;
    for (pid_t pid : surecler) {
        const QString fd = QStringLiteral("/proc/%1/fd").arg(pid);
        for (const QString& ad : QDir(fd).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
            char hedef[4096];
            const ssize_t n = ::readlink((fd + "/" + ad).toLocal8Bit().constData(), hedef, sizeof hedef);
            if (n > 0 && QString::fromLocal8Bit(hedef, n) == yol) return pid;
        }
    }
    return 0;
}

// Whether a member of the group holds `yol` open.
bool grupAcikTutuyor(pid_t grup, const QString& yol) {
    for (pid_t pid : grubunSurecleri(grup)) {
        const QString fd = QStringLiteral("/proc/%1/fd").arg(pid);
        for (const QString& ad : QDir(fd).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
            char hedef[4096];
            const ssize_t n = ::readlink((fd + "/" + ad).toLocal8Bit().constData(), hedef, sizeof hedef);
            if (n > 0 && QString::fromLocal8Bit(hedef, n) == yol) return true;
        }
    }
    return false;
}

// A manual backup started in a session of its own and caught while its rsync copies `buyuk`, then
// held still there (SIGSTOP) as a copy that would run on for minutes. `rsync` is 0 when the copy was
// never caught. The run's whole group is killed when this goes while the run has not ended.
struct TutulanKopya {
    QProcess p;
    pid_t grup = 0, rsync = 0;
    explicit TutulanKopya(const QString& buyuk) {
        p.start("/usr/bin/setsid", {ombrelYolu(), "--yedekle"});
        if (!p.waitForStarted()) return;
        grup = static_cast<pid_t>(p.processId());
        QElapsedTimer t;
        t.start();
        while (!grupAcikTutuyor(grup, buyuk) && t.elapsed() < 120000 && !p.waitForFinished(1)) {
        }
        rsync = cocukSurec(grup, "rsync");
        if (rsync > 0 && ::kill(rsync, SIGSTOP) != 0) rsync = 0;
    }
    ~TutulanKopya() {
        if (p.state() == QProcess::NotRunning) return;
        ::kill(-grup, SIGKILL);
        p.waitForFinished();
    }
};

// A gocryptfs folder mounted for uid 65534 only, without allow_other: the kernel refuses every access
// by anyone else, root included, with EACCES. The mount is made here as root with the owner set in
// the mount options, and the daemon, run as 65534, is handed the open /dev/fuse.
class YabanciBaglama {
public:
    YabanciBaglama(const QString& sifreli, const QString& nokta, const QString& parolaDosyasi)
        : nokta_(nokta) {
        const int fd = ::open("/dev/fuse", O_RDWR);
        if (fd < 0) {
            neden_ = QStringLiteral("no /dev/fuse: %1").arg(strerror(errno));
            return;
        }
        const QByteArray secenek =
            QStringLiteral("fd=%1,rootmode=40000,user_id=65534,group_id=65534").arg(fd).toUtf8();
        if (::mount("ombrel-test", nokta.toLocal8Bit().constData(), "fuse.gocryptfs", MS_NOSUID | MS_NODEV,
                    secenek.constData()) != 0) {
            neden_ = QStringLiteral("FUSE mount refused: %1").arg(strerror(errno));
            ::close(fd);
            return;
        }
        bagli_ = true;
        const QByteArray fdYolu = QStringLiteral("/dev/fd/%1").arg(fd).toUtf8();
        const QByteArray sifreliY = sifreli.toLocal8Bit(), parolaY = parolaDosyasi.toLocal8Bit();
        pid_ = ::fork();
        if (pid_ == 0) {
            ::execl("/usr/bin/setpriv", "setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                    "/usr/bin/gocryptfs", "-fg", "-q", "-passfile", parolaY.constData(), "--",
                    sifreliY.constData(), fdYolu.constData(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fd);
    }
    ~YabanciBaglama() {
        if (bagli_) ::umount2(nokta_.toLocal8Bit().constData(), MNT_DETACH);
        if (pid_ > 0) {
            int durum = 0;
            QElapsedTimer t;
            t.start();
            while (::waitpid(pid_, &durum, WNOHANG) == 0) {
                if (t.elapsed() > 5000) {
                    ::kill(pid_, SIGKILL);
                    ::waitpid(pid_, &durum, 0);
                    break;
                }
                QThread::msleep(10);
            }
        }
    }
    std::optional<QString> neden() const { return neden_; }

private:
    QString nokta_;
    bool bagli_ = false;
    pid_t pid_ = -1;
    std::optional<QString> neden_;
};

ProgramSonucu yabanciOlarak(const QStringList& komut) {
    return programCalistir(
        {"/usr/bin/setpriv", QStringList{"--reuid=65534", "--regid=65534", "--clear-groups"} + komut});
}

class YedeklemeSonucTest : public ::testing::Test {
protected:
    GeciciOrtam ortam;
    QString kaynak = ortam.yol("ev/Belgeler");
    std::unique_ptr<TestDepo> depo;

    void kur(int boyutMiB, const std::optional<QString>& onceKomut = std::nullopt,
             ImajTuru tur = ImajTuru::gocryptfs) {
        ortam.dosya("ev/Belgeler/a.txt", "a\n");
        ortam.dosya("ev/Belgeler/alt/c.txt", "c\n");
        Ayarlar a;
        a.kaynaklar = {kaynak};
        a.otomatikCikar = false;
        a.seyrelt = false;
        a.onceKomut = onceKomut;
        depo = std::make_unique<TestDepo>(ortam, a, boyutMiB, tur);
    }

    // A before-backup command written as a shell script.
    QString betik(const QString& ad, const QString& govde) {
        const QString yol = ortam.dosya(ad, ("#!/bin/sh\n" + govde + "\n").toUtf8());
        QFile::setPermissions(yol, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return yol;
    }

    // The dated copies, seen by attaching the image read-only for a moment.
    QStringList kopyalar() {
        ProgramSonucu s = ombrel({"--ac"});
        if (s.kod != 0) return {"--ac failed: " + QString::fromUtf8(s.cikti)};
        QStringList l = Kopyalar::liste();
        ombrel({"--kapat"});
        return l;
    }
};
OMBREL_TEST_GRUBU(YedeklemeSonucTest, "root;slow");

} // namespace

// rsync's sender opens the files of its list one after the other; a file deleted after the list was
// built and before its turn is reported as "file has vanished" (exit 24). The run is paused while the
// sender still holds a source's large first file open, so that source's later files are certainly
// still to come. Two sources, each losing files during its own copy: the error output of the second
// rsync run holds the first one's lines too, and each vanished file is still listed once.
TEST_F(YedeklemeSonucTest, FilesDeletedDuringTheCopyAreSkippedOnceAndTheCopyFinishes) {
    kur(400);
    TEST_DEPOSU_YOKSA_ATLA(*depo);
    const QString ikinci = ortam.yol("ev/Resimler");
    depo->ayarlar().kaynaklar = {kaynak, ikinci};
    depo->ayarlariKaydet();
    struct Kaynak {
        QString buyuk;
        QStringList silinecek;
    };
    std::vector<Kaynak> kaynaklar;
    for (const QString& klasor : {kaynak, ikinci}) {
        QDir().mkpath(klasor);
        Kaynak k;
        k.buyuk = QFileInfo(klasor).canonicalFilePath() + "/0-buyuk.bin";
        rastgeleDosya(k.buyuk, 96 << 20);
        for (int i = 0; i < 3; ++i)
            k.silinecek << ortam.dosya(
                QFileInfo(klasor).fileName().prepend("ev/") + QStringLiteral("/z-%1.txt").arg(i), "z\n");
        kaynaklar.push_back(k);
    }

    QProcess p;
    p.start("/usr/bin/setsid", {ombrelYolu(), "--yedekle"});
    ASSERT_TRUE(p.waitForStarted());
    const pid_t grup = static_cast<pid_t>(p.processId());
    bool hepsiYakalandi = true;
    for (const Kaynak& k : kaynaklar) {
        QElapsedTimer t;
        t.start();
        while (!grupAcikTutuyor(grup, k.buyuk) && t.elapsed() < 120000 && !p.waitForFinished(1)) {
        }
        if (p.state() != QProcess::Running || ::kill(-grup, SIGSTOP) != 0) {
            hepsiYakalandi = false;
            break;
        }
        const bool hala = grupAcikTutuyor(grup, k.buyuk);
        if (hala)
            for (const QString& s : k.silinecek)
                QFile::remove(s);
        ::kill(-grup, SIGCONT);
        hepsiYakalandi = hepsiYakalandi && hala;
    }
    ASSERT_TRUE(p.waitForFinished(120000));
    ASSERT_TRUE(hepsiYakalandi) << "the run was not caught while copying a large file\n"
                                << gunluk().toStdString();

    EXPECT_EQ(p.exitCode(), 0) << gunluk().toStdString();
    EXPECT_EQ(sonAsamaDetayi(), "bitti");
    const KayitliSonuc r = sonuc();
    EXPECT_EQ(r.tur, "bilgi");
    EXPECT_EQ(r.baslik, "Backup complete");
    EXPECT_EQ(r.atlanan, kaynaklar[0].silinecek + kaynaklar[1].silinecek);
    EXPECT_TRUE(r.teknik.contains("file has vanished")) << r.teknik.toStdString();
    const QString g = gunluk();
    for (const Kaynak& k : kaynaklar)
        for (const QString& s : k.silinecek)
            EXPECT_EQ(g.count("Skipped (deleted on this computer during the backup): " + s + "\n"), 1)
                << g.toStdString();

    // The copy got its dated name and holds everything else.
    ASSERT_EQ(ombrel({"--ac"}).kod, 0);
    const QStringList l = Kopyalar::liste();
    ASSERT_EQ(l.size(), 1);
    const QString kopya = Yol::yedekler() + "/" + l.first();
    EXPECT_EQ(QFileInfo(kopya + "/Belgeler/0-buyuk.bin").size(), 96 << 20);
    EXPECT_EQ(QFileInfo(kopya + "/Resimler/0-buyuk.bin").size(), 96 << 20);
    EXPECT_EQ(Dosya::oku(kopya + "/Belgeler/alt/c.txt"), QStringLiteral("c\n"));
    EXPECT_FALSE(QFileInfo::exists(kopya + "/Belgeler/z-0.txt"));
    EXPECT_FALSE(QFileInfo::exists(kopya + "/Resimler/z-0.txt"));
    ombrel({"--kapat"});
}

// A folder mounted by another user without allow_other: even root is refused reading it, a real
// EACCES, as a user meets a file of another owner in a home folder. It appears after the dry run (the
// before-backup command waits for it), so that the copy meets it. The copy is finished with
// everything else, and the result stays "incomplete", naming the item and the file that lists it.
TEST_F(YedeklemeSonucTest, AnUnreadableItemIsNamedAndTheCopyOfEverythingElseIsFinished) {
    const QString bayrak = ortam.yol("baglandi");
    const QString basladi = ortam.yol("basladi");
    kur(256);
    TEST_DEPOSU_YOKSA_ATLA(*depo);
    depo->ayarlar().onceKomut =
        betik("once.sh",
              QStringLiteral(
                  "touch '%1'\nn=0\nwhile [ ! -e '%2' ] && [ $n -lt 1200 ]; do sleep 0.05; n=$((n+1)); done")
                  .arg(basladi, bayrak));
    depo->ayarlariKaydet();

    // uid 65534 must reach the encrypted folder, its password and the mount point.
    ASSERT_EQ(::chmod(ortam.kok().toLocal8Bit().constData(), 0711), 0);
    const QString sifreli = ortam.yol("yabanci/sifreli"), nokta = kaynak + "/kapali";
    QDir().mkpath(sifreli);
    QDir().mkpath(nokta);
    const QString parola = ortam.dosya("yabanci/parola", "yabanci parola\n");
    for (const QString& y : {ortam.yol("yabanci"), sifreli, nokta, parola})
        ASSERT_EQ(::chown(y.toLocal8Bit().constData(), 65534, 65534), 0);
    ProgramSonucu init = yabanciOlarak(
        {"/usr/bin/gocryptfs", "-init", "-q", "-scryptn", "10", "-passfile", parola, "--", sifreli});
    ASSERT_EQ(init.kod, 0) << init.hata.toStdString();

    QProcess p;
    p.start("/usr/bin/setsid", {ombrelYolu(), "--yedekle"});
    ASSERT_TRUE(p.waitForStarted());
    // Whatever happens below, the waiting command is let go and the run ends before the test does.
    struct Birak {
        QString bayrak;
        QProcess& p;
        ~Birak() {
            QFile(bayrak).open(QIODevice::WriteOnly);
            p.waitForFinished(120000);
        }
    } birak{bayrak, p};
    QElapsedTimer t;
    t.start();
    while (!QFileInfo::exists(basladi) && t.elapsed() < 60000 && !p.waitForFinished(5)) {
    }
    ASSERT_TRUE(QFileInfo::exists(basladi)) << gunluk().toStdString();
    YabanciBaglama baglama(sifreli, nokta, parola);
    if (baglama.neden()) GTEST_SKIP() << baglama.neden()->toStdString();
    // Its owner fills it; root is refused.
    t.restart();
    ProgramSonucu yaz{};
    while (t.elapsed() < 10000) {
        yaz = yabanciOlarak({"/bin/sh", "-c", "echo gizli > '" + nokta + "/gizli.txt'"});
        if (yaz.kod == 0) break;
        QThread::msleep(20);
    }
    EXPECT_EQ(yaz.kod, 0) << yaz.hata.toStdString();
    struct stat st;
    EXPECT_NE(::lstat(nokta.toLocal8Bit().constData(), &st), 0);
    EXPECT_EQ(errno, EACCES);
    QFile(bayrak).open(QIODevice::WriteOnly);
    ASSERT_TRUE(p.waitForFinished(120000));

    EXPECT_EQ(p.exitCode(), 0) << gunluk().toStdString();
    EXPECT_EQ(sonAsamaDetayi(), "bitti");
    const KayitliSonuc r = sonuc();
    EXPECT_EQ(r.tur, "dikkat");
    EXPECT_EQ(r.baslik, "Backup incomplete: 1 file could not be read") << r.teknik.toStdString();
    EXPECT_EQ(r.atlanan, QStringList{nokta});
    EXPECT_TRUE(r.teknik.contains("Permission denied")) << r.teknik.toStdString();
    // The advice is about the item's permissions and owner, in this system's words; the item and the
    // whole list are named.
    EXPECT_TRUE(r.aciklama.contains("permissions or their owner")) << r.aciklama.toStdString();
    EXPECT_TRUE(r.aciklama.contains("Not read: " + nokta + " (listed in " + Yol::okunamayanlar() + ")"))
        << r.aciklama.toStdString();
    EXPECT_TRUE(r.oneri.contains("Check the permissions and the owner")) << r.oneri.toStdString();
    for (const QString& metin : {r.baslik, r.aciklama, r.oneri})
        for (const char* kelime : {"Mac", "macOS", "System Settings"})
            EXPECT_FALSE(metin.contains(kelime)) << metin.toStdString();
    EXPECT_EQ(Dosya::oku(Yol::okunamayanlar()), nokta + "\n");
    EXPECT_TRUE(gunluk().contains("Skipped (could not be read): " + nokta)) << gunluk().toStdString();

    // The dated copy holds everything that could be read.
    ASSERT_EQ(ombrel({"--ac"}).kod, 0);
    const QStringList l = Kopyalar::liste();
    ASSERT_EQ(l.size(), 1);
    EXPECT_EQ(Dosya::oku(Yol::yedekler() + "/" + l.first() + "/Belgeler/a.txt"), QStringLiteral("a\n"));
    EXPECT_FALSE(QFileInfo::exists(Yol::yedekler() + "/" + l.first() + "/Belgeler/kapali/gizli.txt"));
    EXPECT_FALSE(QFileInfo::exists(Yol::devam()));
    ombrel({"--kapat"});
}

// An ordinary user's own file that he cannot read (mode 000): uid 65534 owns the home, the state
// folder and the store, and runs the backup. The dated copy holds everything else, the result stays
// "incomplete" and names the file, and the next run does not stop at it again.
TEST_F(YedeklemeSonucTest, AnOrdinaryUsersFileHeCannotReadIsNamedAndEverythingElseIsBackedUp) {
    kur(256);
    TEST_DEPOSU_YOKSA_ATLA(*depo);
    struct stat fuse {};
    if (::stat("/dev/fuse", &fuse) != 0 || (fuse.st_mode & (S_IROTH | S_IWOTH)) != (S_IROTH | S_IWOTH))
        GTEST_SKIP() << "/dev/fuse is closed to ordinary users here, so no user can attach a store";
    const QString kapali = ortam.dosya("ev/Belgeler/kapali.txt", "kapali\n");
    ASSERT_EQ(::chmod(kapali.toLocal8Bit().constData(), 0), 0);
    for (const QString& y : {ortam.kok(), depo->loop().gecici()})
        ASSERT_EQ(::chmod(y.toLocal8Bit().constData(), 0711), 0);
    for (const QString& y : {ortam.kok(), depo->birim()}) {
        const ProgramSonucu c = programCalistir({"/usr/bin/chown", {"-R", "65534:65534", "--", y}});
        ASSERT_EQ(c.kod, 0) << c.hata.toStdString();
    }
    // What udev gives a desktop: the volume's link by its UUID, by which an ordinary user, who may not
    // probe the device, finds it. Removed at the end when the test made it.
    struct UuidBagi {
        QString yol;
        bool yapildi = false;
        ~UuidBagi() {
            if (yapildi) QFile::remove(yol);
        }
    } bag{"/dev/disk/by-uuid/" + depo->loop().uuid().toLower()};
    if (!QFileInfo(bag.yol).isSymLink()) {
        QDir().mkpath(QFileInfo(bag.yol).path());
        bag.yapildi = QFile::link("../../" + depo->loop().ad(), bag.yol);
        if (!bag.yapildi) GTEST_SKIP() << "no link by UUID can be made in /dev/disk/by-uuid";
    }
    // Whatever happens below, the user's attachment is let go before the test ends.
    struct Kapat {
        ~Kapat() { yabanciOlarak({ombrelYolu(), "--kapat"}); }
    } kapat;

    for (int kosu = 1; kosu <= 2; ++kosu) {
        SCOPED_TRACE(kosu);
        const ProgramSonucu s = yabanciOlarak({ombrelYolu(), "--yedekle"});
        EXPECT_EQ(s.kod, 0) << s.cikti.toStdString() << s.hata.toStdString() << gunluk().toStdString();
        EXPECT_EQ(sonAsamaDetayi(), "bitti")
            << s.cikti.toStdString() << s.hata.toStdString() << gunluk().toStdString();
        const KayitliSonuc r = sonuc();
        EXPECT_EQ(r.tur, "dikkat");
        EXPECT_EQ(r.baslik, "Backup incomplete: 1 file could not be read") << r.teknik.toStdString();
        EXPECT_EQ(r.atlanan, QStringList{kapali});
        EXPECT_TRUE(r.aciklama.contains("Not read: " + kapali)) << r.aciklama.toStdString();
        EXPECT_EQ(Dosya::oku(Yol::okunamayanlar()), kapali + "\n");
    }
    // The store is the user's: he lists its copies and reads the first one.
    ASSERT_EQ(yabanciOlarak({ombrelYolu(), "--ac"}).kod, 0);
    const ProgramSonucu liste = yabanciOlarak({ombrelYolu(), "--kopyalar"});
    const QJsonArray kopyalar = QJsonDocument::fromJson(liste.cikti).array();
    ASSERT_EQ(kopyalar.size(), 2) << liste.cikti.toStdString();
    const ProgramSonucu a = yabanciOlarak(
        {"/bin/cat", "--", Yol::yedekler() + "/" + kopyalar.first().toString() + "/Belgeler/a.txt"});
    EXPECT_EQ(a.cikti, "a\n") << a.hata.toStdString();
    const ProgramSonucu k = yabanciOlarak(
        {"/bin/ls", "--", Yol::yedekler() + "/" + kopyalar.first().toString() + "/Belgeler/kapali.txt"});
    EXPECT_NE(k.kod, 0);
}

// A folder path past rsync's 4096 bytes inside a source: rsync cannot name what lies there, in the
// check and in the copy. The run goes on, the dated copy holds everything else, and the result names
// what was left out and where the whole list is.
TEST_F(YedeklemeSonucTest, APathLongerThanRsyncCanNameIsLeftOutAndNamedAndTheCopyFinishes) {
    kur(256);
    TEST_DEPOSU_YOKSA_ATLA(*depo);
    QString derin = kaynak;
    for (int i = 0; i < 22; ++i)
        derin += "/" + QString(200, QChar('d'));
    ASSERT_TRUE(DerinDosya::yaz(derin + "/derin.txt", "derin\n"));

    const ProgramSonucu s = ombrel({"--yedekle"});
    EXPECT_EQ(s.kod, 0) << s.cikti.toStdString() << gunluk().toStdString();
    // The run ends with 0, yet what it left out is said where it was asked for.
    EXPECT_TRUE(s.hata.startsWith("Backup incomplete: 1 file could not be read: ")) << s.hata.toStdString();
    EXPECT_EQ(sonAsamaDetayi(), "bitti");
    const KayitliSonuc r = sonuc();
    EXPECT_EQ(r.tur, "dikkat");
    EXPECT_EQ(r.baslik, "Backup incomplete: 1 file could not be read") << r.teknik.toStdString();
    ASSERT_EQ(r.atlanan.size(), 1);
    EXPECT_TRUE(r.atlanan.first().startsWith("dddd")) << r.atlanan.first().toStdString();
    EXPECT_TRUE(r.aciklama.contains("longer than 4096 bytes")) << r.aciklama.toStdString();
    EXPECT_TRUE(r.aciklama.contains(Yol::okunamayanlar())) << r.aciklama.toStdString();
    EXPECT_EQ(Dosya::oku(Yol::okunamayanlar()), r.atlanan.first() + "\n");
    // The sentence names that path by its ends; the lists keep it whole.
    EXPECT_FALSE(r.aciklama.contains(r.atlanan.first())) << r.aciklama.toStdString();
    EXPECT_TRUE(r.aciklama.contains(r.atlanan.first().left(40) + QChar(0x2026))) << r.aciklama.toStdString();
    EXPECT_LT(r.aciklama.toUtf8().size(), 1000) << r.aciklama.toStdString();

    const QStringList l = kopyalar();
    ASSERT_EQ(l.size(), 1) << l.join(", ").toStdString();
    ASSERT_EQ(ombrel({"--ac"}).kod, 0);
    EXPECT_EQ(Dosya::oku(Yol::yedekler() + "/" + l.first() + "/Belgeler/alt/c.txt"), QStringLiteral("c\n"));
    ombrel({"--kapat"});
}

// The room estimate uses the dry run's byte count; the before-backup command then adds more than the
// disk holds, so rsync itself runs out of space.
TEST_F(YedeklemeSonucTest, DiskFullDuringTheCopyGivesTheNoSpaceRowAndKeepsTheOlderCopy) {
    kur(128);
    TEST_DEPOSU_YOKSA_ATLA(*depo);
    ASSERT_EQ(ombrel({"--yedekle"}).kod, 0) << gunluk().toStdString();
    const QStringList once = kopyalar();
    ASSERT_EQ(once.size(), 1) << once.join(", ").toStdString();

    depo->ayarlar().onceKomut = betik(
        "once.sh", QStringLiteral("/usr/bin/head -c 200M /dev/urandom > '%1/sonradan.bin'").arg(kaynak));
    depo->ayarlariKaydet();
    ortam.dosya("ev/Belgeler/b.txt", "b\n");
    ProgramSonucu s = ombrel({"--yedekle"});

    EXPECT_EQ(s.kod, 1) << gunluk().toStdString();
    EXPECT_FALSE(gunluk().contains("ERROR: not enough space (")) << "the estimate should have passed";
    EXPECT_FALSE(gunluk().contains("Made room"));
    EXPECT_TRUE(gunluk().contains("Before-backup command done")) << gunluk().toStdString();
    EXPECT_EQ(sonAsamaDetayi(), "hata");
    const KayitliSonuc r = sonuc();
    EXPECT_EQ(r.tur, "dikkat");
    EXPECT_EQ(r.baslik, "Not enough space on the backup disk") << r.teknik.toStdString();
    EXPECT_TRUE(r.atlanan.isEmpty());
    EXPECT_TRUE(r.teknik.contains("No space left")) << r.teknik.toStdString();

    // The older copy is whole and still the only dated one.
    ASSERT_EQ(ombrel({"--ac"}).kod, 0);
    EXPECT_EQ(Kopyalar::liste(), once);
    const QString eski = Yol::yedekler() + "/" + once.first() + "/Belgeler";
    EXPECT_EQ(Dosya::oku(eski + "/a.txt"), QStringLiteral("a\n"));
    EXPECT_EQ(Dosya::oku(eski + "/alt/c.txt"), QStringLiteral("c\n"));
    EXPECT_FALSE(QFileInfo::exists(eski + "/b.txt"));
    ombrel({"--kapat"});

    // With the room back, the next run finishes a second copy.
    QFile::remove(kaynak + "/sonradan.bin");
    depo->ayarlar().onceKomut.reset();
    depo->ayarlariKaydet();
    EXPECT_EQ(ombrel({"--yedekle"}).kod, 0) << gunluk().toStdString();
    ASSERT_EQ(ombrel({"--ac"}).kod, 0);
    const QStringList sonra = Kopyalar::liste();
    ASSERT_EQ(sonra.size(), 2);
    EXPECT_EQ(sonra.first(), once.first());
    EXPECT_EQ(Dosya::oku(Yol::yedekler() + "/" + sonra.last() + "/Belgeler/b.txt"), QStringLiteral("b\n"));
    EXPECT_EQ(Dosya::oku(eski + "/a.txt"), QStringLiteral("a\n"));
    ombrel({"--kapat"});
}

// A disk whose file system runs out of inodes (not bytes) during the copy of a source with hard links:
// rsync, building its file list as it goes, then waits for ever for files it could not create. The
// run must end, with the no-space row, and keep the older copy.
TEST_F(YedeklemeSonucTest, RunningOutOfInodesDuringTheCopyEndsTheRunWithTheNoSpaceRow) {
    kur(64, std::nullopt, ImajTuru::fscrypt);
    TEST_DEPOSU_YOKSA_ATLA(*depo);
    ASSERT_EQ(ombrel({"--yedekle"}).kod, 0) << gunluk().toStdString();
    ASSERT_EQ(kopyalar().size(), 1);

    // Folders of small files, every tenth a hard link of the one before; then the volume's inodes are
    // taken by empty files outside the store until fewer are left than the source needs.
    for (int d = 0; d < 40; ++d)
        for (int i = 0; i < 50; ++i) {
            const QString yol = kaynak + QStringLiteral("/k%1/d%2.txt").arg(d).arg(i);
            if (i % 10 == 9)
                ASSERT_EQ(::link(QFile::encodeName(kaynak + QStringLiteral("/k%1/d%2.txt").arg(d).arg(i - 1)),
                                 QFile::encodeName(yol)),
                          0);
            else
                ortam.dosya(QStringLiteral("ev/Belgeler/k%1/d%2.txt").arg(d).arg(i), QByteArray::number(i));
        }
    const QString dolgu = depo->birim() + "/dolgu";
    ASSERT_TRUE(QDir().mkpath(dolgu));
    struct statvfs v {};
    ASSERT_EQ(::statvfs(QFile::encodeName(dolgu).constData(), &v), 0);
    for (unsigned long n = 0; v.f_favail > 300 && n + 300 < v.f_favail; ++n) {
        const int fd = ::open(QFile::encodeName(dolgu + "/" + QString::number(n)).constData(),
                              O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0) << strerror(errno);
        ::close(fd);
    }

    const ProgramSonucu s = ombrel({"--yedekle"});
    EXPECT_EQ(s.kod, 1) << gunluk().toStdString();
    const KayitliSonuc r = sonuc();
    EXPECT_EQ(r.baslik, "Not enough space on the backup disk") << r.teknik.toStdString();
    ASSERT_EQ(ombrel({"--ac"}).kod, 0);
    EXPECT_EQ(kopyalar().size(), 1);
    ombrel({"--kapat"});
}

// The image's attachment goes away while rsync is in the middle of a large file: its daemon is
// killed, or someone detaches it lazily. rsync is held still meanwhile, as a copy that would run on
// for minutes; only the run noticing the loss can end it. The run says that nothing new was saved.
TEST_F(YedeklemeSonucTest, ImageMountGoneDuringTheCopyEndsItAtOnceAndSaysNothingNewWasSaved) {
    kur(256);
    TEST_DEPOSU_YOKSA_ATLA(*depo);
    ASSERT_EQ(ombrel({"--yedekle"}).kod, 0) << gunluk().toStdString();
    const QStringList once = kopyalar();
    ASSERT_EQ(once.size(), 1);
    const QString buyuk = QFileInfo(kaynak).canonicalFilePath() + "/0-buyuk.bin";
    rastgeleDosya(buyuk, 96 << 20);

    struct Satir {
        const char* ad;
        std::function<void()> kes;
    };
    const Satir satirlar[] = {
        {"its daemon killed", [&] { ::kill(depo->daemonPid(), SIGKILL); }},
        {"detached lazily",
         [&] {
             programCalistir({"/usr/bin/fusermount3", {"-u", "-z", "--", Yol::mnt()}});
         }},
    };
    for (const Satir& satir : satirlar) {
        SCOPED_TRACE(satir.ad);
        QFile::remove(Yol::gunluk());
        TutulanKopya kosu(buyuk);
        ASSERT_GT(kosu.rsync, 0) << "the copy was not caught in the large file\n" << gunluk().toStdString();
        QProcess& p = kosu.p;
        ASSERT_GT(depo->daemonPid(), 0);
        satir.kes();

        ASSERT_TRUE(p.waitForFinished(60000)) << "the copy ran on\n" << gunluk().toStdString();
        EXPECT_EQ(p.exitCode(), 1) << gunluk().toStdString();
        EXPECT_EQ(sonAsamaDetayi(), "hata");
        const KayitliSonuc r = sonuc();
        EXPECT_EQ(r.tur, "sorun");
        EXPECT_EQ(r.baslik, Siniflama::imajKoptu(QString()).baslik) << r.baslik.toStdString();
        EXPECT_TRUE(r.atlanan.isEmpty());
        EXPECT_TRUE(r.teknik.startsWith("mount gone: " + Yol::mnt())) << r.teknik.toStdString();
        const QString aciklama =
            jsonDegerOku(Yol::durum() + "/sonuc.json")->toObject().value("aciklama").toString();
        EXPECT_TRUE(aciklama.contains("this backup did not finish and nothing new was saved"));
        EXPECT_FALSE(aciklama.contains("Everything else is in the backup"));
        EXPECT_TRUE(gunluk().contains("ERROR: the image's mount went away during the copy: " + Yol::mnt()));
        EXPECT_FALSE(gunluk().contains("DONE: "));
        EXPECT_EQ(kopyalar(), once);
    }

    // The disk is still good: the next run finishes the copy.
    ASSERT_EQ(ombrel({"--yedekle"}).kod, 0) << gunluk().toStdString();
    ASSERT_EQ(ombrel({"--ac"}).kod, 0);
    const QStringList sonra = Kopyalar::liste();
    ASSERT_EQ(sonra.size(), 2);
    EXPECT_EQ(QFileInfo(Yol::yedekler() + "/" + sonra.last() + "/Belgeler/0-buyuk.bin").size(), 96 << 20);
    ombrel({"--kapat"});
}

// The fscrypt folder is locked (its key removed from the kernel) while rsync is in the middle of a
// large file: the store can no longer be written although nothing was unmounted. The watch sees it,
// the run ends at once and says that nothing new was saved, and no temporary name counts as a file
// that could not be copied.
TEST_F(YedeklemeSonucTest, FscryptFolderLockedDuringTheCopyEndsItAndSaysNothingNewWasSaved) {
    kur(256, std::nullopt, ImajTuru::fscrypt);
    TEST_DEPOSU_YOKSA_ATLA(*depo);
    ASSERT_EQ(ombrel({"--yedekle"}).kod, 0) << gunluk().toStdString();
    const QStringList once = kopyalar();
    ASSERT_EQ(once.size(), 1);
    const QString buyuk = QFileInfo(kaynak).canonicalFilePath() + "/0-buyuk.bin";
    rastgeleDosya(buyuk, 96 << 20);

    QFile::remove(Yol::gunluk());
    TutulanKopya kosu(buyuk);
    ASSERT_GT(kosu.rsync, 0) << "the copy was not caught in the large file\n" << gunluk().toStdString();
    QProcess& p = kosu.p;
    // Every user's claim on the key goes; rsync's open file keeps only itself readable.
    const ProgramSonucu kilit =
        programCalistir({"/usr/bin/fscrypt", {"lock", depo->imaj(), "--all-users", "--quiet"}});
    const ProgramSonucu durum = programCalistir({"/usr/bin/fscrypt", {"status", depo->imaj()}});
    ASSERT_FALSE(durum.cikti.contains("\nUnlocked: Yes"))
        << kilit.cikti.toStdString() << kilit.hata.toStdString() << durum.cikti.toStdString();
    // rsync stays held: only the run noticing that the store cannot be written ends it.

    ASSERT_TRUE(p.waitForFinished(60000)) << "the copy ran on\n" << gunluk().toStdString();
    EXPECT_EQ(p.exitCode(), 1) << gunluk().toStdString();
    const KayitliSonuc r = sonuc();
    EXPECT_EQ(r.tur, "sorun");
    EXPECT_EQ(r.baslik, Siniflama::imajKoptu(QString()).baslik) << r.baslik.toStdString();
    EXPECT_TRUE(r.atlanan.isEmpty());
    const QString aciklama =
        jsonDegerOku(Yol::durum() + "/sonuc.json")->toObject().value("aciklama").toString();
    EXPECT_TRUE(aciklama.contains("nothing new was saved")) << aciklama.toStdString();
    EXPECT_FALSE(aciklama.contains("Everything else is in the backup"));
    EXPECT_FALSE(gunluk().contains("DONE: "));

    // The key comes back with the password: the older copy is whole, no new one was kept.
    ASSERT_EQ(ombrel({"--ac"}).kod, 0) << gunluk().toStdString();
    EXPECT_EQ(Kopyalar::liste(), once);
    EXPECT_EQ(Dosya::oku(Yol::yedekler() + "/" + once.first() + "/Belgeler/a.txt"), QStringLiteral("a\n"));
    EXPECT_EQ(ombrel({"--kapat"}).kod, 0);
}

// One of the runs that copy a source side by side is killed from outside (as the out-of-memory
// killer does) while it reads a large file, in a run of root's and in one of an ordinary user's: no
// dated copy is made, the run fails, and the result says that nothing new was saved and what ended
// it; none of rsync's own lines is listed as skipped. Both store kinds.
class ParcaYedeklemeTest : public YedeklemeSonucTest, public ::testing::WithParamInterface<ImajTuru> {};
OMBREL_TEST_GRUBU(ParcaYedeklemeTest, "root;slow");
INSTANTIATE_TEST_SUITE_P(Turler, ParcaYedeklemeTest, imajTurleri(), imajTuruAdi);

TEST_P(ParcaYedeklemeTest, APartKilledFromOutsideEndsTheCopyAndSaysNoNewCopyWasMade) {
    kur(512, std::nullopt, GetParam());
    TEST_DEPOSU_YOKSA_ATLA(*depo);
    // The heaviest folder goes to a part of its own.
    for (int i = 0; i < 40; ++i)
        ortam.dosya(QStringLiteral("ev/Belgeler/agir/f%1.txt").arg(i), "f\n");
    for (const char* k : {"ev/Belgeler/k1/f.txt", "ev/Belgeler/k2/f.txt", "ev/Belgeler/k3/f.txt"})
        ortam.dosya(k, "f\n");
    ASSERT_EQ(ombrel({"--yedekle"}).kod, 0) << gunluk().toStdString();
    const QStringList once = kopyalar();
    ASSERT_EQ(once.size(), 1);

    std::unique_ptr<KullaniciDeposu> kullanici;
    for (const bool yonetici : {true, false}) {
        SCOPED_TRACE(yonetici ? "root" : "an ordinary user");
        const QString buyuk =
            QFileInfo(kaynak).canonicalFilePath() +
            (yonetici ? QStringLiteral("/agir/0-buyuk.bin") : QStringLiteral("/agir/1-buyuk.bin"));
        rastgeleDosya(buyuk, 96 << 20);
        if (!yonetici) {
            kullanici = std::make_unique<KullaniciDeposu>(ortam, *depo);
            if (kullanici->neden()) GTEST_SKIP() << kullanici->neden()->toStdString();
        }
        QFile::remove(Yol::gunluk());
        const QHash<QString, std::optional<QString>> degisken{{"OMBREL_PARCALAR", QStringLiteral("4")}};
        std::future<ProgramSonucu> kosu = std::async(std::launch::async, [&] {
            return yonetici ? ombrel({"--yedekle"}, degisken) : kullanici->ombrel({"--yedekle"}, degisken);
        });
        QElapsedTimer t;
        t.start();
        pid_t okuyan = 0;
        while ((okuyan = tutanSurec(0, buyuk)) == 0 && t.elapsed() < 120000 &&
               kosu.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
        }
        ASSERT_GT(okuyan, 0) << "the copy was not caught in the large file\n" << gunluk().toStdString();
        ASSERT_EQ(::kill(okuyan, SIGKILL), 0);
        ASSERT_EQ(kosu.wait_for(std::chrono::seconds(60)), std::future_status::ready)
            << "the copy ran on\n"
            << gunluk().toStdString();

        EXPECT_EQ(kosu.get().kod, 1) << gunluk().toStdString();
        EXPECT_EQ(sonAsamaDetayi(), "hata");
        const KayitliSonuc r = sonuc();
        EXPECT_EQ(r.tur, "sorun") << r.baslik.toStdString();
        EXPECT_EQ(r.baslik, "Backup stopped: a copy process was ended") << r.aciklama.toStdString();
        EXPECT_TRUE(r.aciklama.contains("nothing new was saved")) << r.aciklama.toStdString();
        EXPECT_FALSE(r.aciklama.contains("Everything else is in the backup")) << r.aciklama.toStdString();
        for (const QString& a : r.atlanan) {
            EXPECT_FALSE(a.contains("rsync")) << a.toStdString();
            EXPECT_FALSE(a.startsWith("/proc/")) << a.toStdString();
        }
        EXPECT_TRUE(gunluk().contains("Copy of Belgeler: 4 run(s) side by side")) << gunluk().toStdString();
        EXPECT_FALSE(gunluk().contains("DONE: "));
        if (yonetici) {
            EXPECT_EQ(kopyalar(), once);
        } else {
            ASSERT_EQ(kullanici->ombrel({"--ac"}).kod, 0);
            const ProgramSonucu liste = kullanici->ombrel({"--kopyalar"});
            kullanici->ombrel({"--kapat"});
            EXPECT_EQ(QJsonDocument::fromJson(liste.cikti).array().size(), 1) << liste.cikti.toStdString();
        }
    }
}

// The backup disk is unmounted lazily (umount -l, as a forced eject does) while a run copies into it:
// its mount lives on for the descriptors into it, and the copy would write on into a disk no longer
// there. The run ends the copy at once, says that nothing new was saved, and names no folder of the
// vanished disk as another one. Both store kinds.
TEST_P(ParcaYedeklemeTest, TheDiskUnmountedLazilyDuringTheCopyEndsItAndSaysNothingNewWasSaved) {
    kur(256, std::nullopt, GetParam());
    TEST_DEPOSU_YOKSA_ATLA(*depo);
    ASSERT_EQ(ombrel({"--yedekle"}).kod, 0) << gunluk().toStdString();
    const QString buyuk = QFileInfo(kaynak).canonicalFilePath() + "/0-buyuk.bin";
    rastgeleDosya(buyuk, 96 << 20);

    QFile::remove(Yol::gunluk());
    TutulanKopya kosu(buyuk);
    ASSERT_GT(kosu.rsync, 0) << "the copy was not caught in the large file\n" << gunluk().toStdString();
    const ProgramSonucu cik = programCalistir({"/usr/bin/umount", {"-l", "--", depo->birim()}});
    ASSERT_EQ(cik.kod, 0) << cik.hata.toStdString();

    ASSERT_TRUE(kosu.p.waitForFinished(60000)) << "the copy ran on\n" << gunluk().toStdString();
    EXPECT_EQ(kosu.p.exitCode(), 1) << gunluk().toStdString();
    const KayitliSonuc r = sonuc();
    EXPECT_EQ(r.tur, "sorun");
    EXPECT_EQ(r.baslik, Siniflama::imajKoptu(QString()).baslik) << r.baslik.toStdString();
    EXPECT_TRUE(r.aciklama.contains("nothing new was saved")) << r.aciklama.toStdString();
    EXPECT_TRUE(r.atlanan.isEmpty());
    EXPECT_TRUE(gunluk().contains("ERROR: the image's mount went away during the copy"))
        << gunluk().toStdString();
    EXPECT_FALSE(gunluk().contains("another folder stands under its name")) << gunluk().toStdString();
    EXPECT_FALSE(gunluk().contains("DONE: "));
}
