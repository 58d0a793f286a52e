// One disk backup run end to end through the built executable: the question and its answers, stop
// and pause, and a backup that cannot fit. Real volume, image of either kind, and rsync.

#include "core/Disk.h"
#include "core/Dosya.h"
#include "core/Json.h"
#include "core/Kopyalar.h"
#include "core/Yol.h"
#include "engine/Karar.h"
#include "engine/Siniflama.h"
#include "engine/YedekSonucu.h"
#include "engine/YedeklemeCalistir.h"
#include "platform/Bilgisayar.h"
#include "platform/Surec.h"
#include "platform/YolKodu.h"
#include "tests/support/DerinDosya.h"
#include "tests/support/GeciciOrtam.h"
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
#include <cerrno>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QString gunluk() {
    return Dosya::oku(Yol::gunluk()).value_or(QString());
}
QString asamaKelimesi() {
    return Dosya::oku(Yol::asama()).value_or(QString()).section('\t', 0, 0);
}
QString sonucTuru() {
    auto s = jsonDegerOku(Yol::durum() + "/sonuc.json");
    return s ? s->toObject().value("tur").toString() : QString();
}

// The dated copies, seen by attaching the image read-only for a moment.
QStringList kopyalar() {
    ProgramSonucu s = ombrel({"--ac"});
    if (s.kod != 0) return {"--ac failed: " + QString::fromUtf8(s.hata)};
    QStringList l = Kopyalar::liste();
    ombrel({"--kapat"});
    return l;
}

class YedeklemeTest : public ::testing::TestWithParam<ImajTuru> {
protected:
    GeciciOrtam ortam;
    QString kaynak = ortam.yol("ev/Belgeler");
    std::unique_ptr<TestDepo> depo;

    void kur(int boyutMiB = 256, bool cikar = false) {
        ortam.dosya("ev/Belgeler/a.txt", "a\n");
        ortam.dosya("ev/Belgeler/b.txt", "b\n");
        ortam.dosya("ev/Belgeler/alt/c.txt", "c\n");
        Ayarlar a;
        a.kaynaklar = {kaynak};
        a.otomatikCikar = cikar;
        a.seyrelt = false;
        depo = std::make_unique<TestDepo>(ortam, a, boyutMiB, GetParam());
    }

    void rastgeleDosyalar(const QString& klasor, int adet, int boyut) {
        QDir().mkpath(klasor);
        for (int i = 0; i < adet; ++i) {
            QByteArray veri(boyut, Qt::Uninitialized);
            QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(veri.data()), boyut / 4);
            QFile f(klasor + QStringLiteral("/veri-%1.bin").arg(i));
            f.open(QIODevice::WriteOnly);
            f.write(veri);
        }
    }
};
OMBREL_TEST_GRUBU(YedeklemeTest, "root;slow");

} // namespace

INSTANTIATE_TEST_SUITE_P(Turler, YedeklemeTest, imajTurleri(), imajTuruAdi);

TEST_P(YedeklemeTest, DeletionMakesTheRunAskAndEachAnswerActs) {
    kur();
    TEST_DEPOSU_YOKSA_ATLA(*depo);
    ASSERT_EQ(ombrel({"--yedekle"}).kod, 0) << gunluk().toStdString();
    QFile::remove(kaynak + "/b.txt");

    // "iptal" postpones: the postponement is recorded, the image detached, exit 0.
    ProgramSonucu s = ombrel({"--yedekle"}, {{"OMBREL_CEVAP", QStringLiteral("iptal")}});
    EXPECT_EQ(s.kod, 0);
    EXPECT_TRUE(gunluk().contains("Not now: I will ask again later"));
    auto ertelendi = Dosya::oku(Yol::ertelendi());
    ASSERT_TRUE(ertelendi);
    EXPECT_TRUE(ertelendi->startsWith(*Dosya::oku(Yol::sorulan()) + "\t"));
    EXPECT_EQ(Dosya::oku(Yol::asama())->trimmed().section('\t', 2), "ertelendi");
    EXPECT_EQ(Disk::imajDurumu(), Disk::Baglanti::yok);
    EXPECT_EQ(kopyalar().size(), 1);
    auto ozet = jsonDegerOku(Yol::isKlasoru() + "/ozet.json");
    ASSERT_TRUE(ozet);
    EXPECT_EQ(ozet->toObject().value("silinen").toArray().size(), 1);

    // An automatic run for the mounting already asked about does nothing; asking again goes ahead.
    s = ombrel({"--ajan"}, {{"OMBREL_CEVAP", QStringLiteral("iptal")}});
    EXPECT_EQ(s.kod, 0);
    EXPECT_EQ(gunluk().count("Not now"), 1);
    QFile(Yol::yenidenSor()).open(QIODevice::WriteOnly);
    s = ombrel({"--ajan"}, {{"OMBREL_CEVAP", QStringLiteral("yedekle")}});
    EXPECT_EQ(s.kod, 0) << gunluk().toStdString();
    EXPECT_FALSE(QFileInfo::exists(Yol::ertelendi()));
    EXPECT_FALSE(QFileInfo::exists(Yol::yenidenSor()));
    EXPECT_EQ(kopyalar().size(), 2);

    // "cikar" ejects the disk without a backup, whatever the eject setting says.
    QFile(Yol::simdi()).open(QIODevice::WriteOnly);
    QFile::remove(kaynak + "/a.txt");
    s = ombrel({"--ajan"}, {{"OMBREL_CEVAP", QStringLiteral("cikar")}});
    EXPECT_EQ(s.kod, 0) << gunluk().toStdString();
    EXPECT_TRUE(gunluk().contains("Ejecting without backup"));
    EXPECT_TRUE(gunluk().contains("Disk ejected"));
    EXPECT_FALSE(depo->loop().bagli());
    EXPECT_FALSE(Disk::birim(depo->ayarlar().diskUUID));
}

TEST_P(YedeklemeTest, MarkedDeletedFilesComeBackBeforeTheCopyAndTheCopyHoldsThem) {
    kur();
    TEST_DEPOSU_YOKSA_ATLA(*depo);
    ASSERT_EQ(ombrel({"--yedekle"}).kod, 0) << gunluk().toStdString();
    QFile::remove(kaynak + "/a.txt");
    QFile::remove(kaynak + "/alt/c.txt");
    // The summary lists the deletions sorted by path: Belgeler/a.txt is 0, Belgeler/alt/c.txt is 1.
    ProgramSonucu s = ombrel(
        {"--yedekle"}, {{"OMBREL_CEVAP", QStringLiteral("yedekle")}, {"OMBREL_SEC", QStringLiteral("1")}});
    ASSERT_EQ(s.kod, 0) << gunluk().toStdString();
    EXPECT_FALSE(QFileInfo::exists(kaynak + "/a.txt"));
    EXPECT_EQ(Dosya::oku(kaynak + "/alt/c.txt"), QStringLiteral("c\n"));
    EXPECT_TRUE(gunluk().contains("Restored to this computer: 1, skipped (a file with that name exists): 0"));
    ASSERT_EQ(ombrel({"--ac"}).kod, 0);
    const QString son = *Kopyalar::son();
    EXPECT_TRUE(QFileInfo::exists(Yol::yedekler() + "/" + son + "/Belgeler/alt/c.txt"));
    EXPECT_FALSE(QFileInfo::exists(Yol::yedekler() + "/" + son + "/Belgeler/a.txt"));
    ombrel({"--kapat"});
}

TEST_P(YedeklemeTest, PostponementIsDatedByTheAnswerNotByTheEndOfTheRun) {
    kur();
    TEST_DEPOSU_YOKSA_ATLA(*depo);
    ASSERT_EQ(ombrel({"--yedekle"}).kod, 0) << gunluk().toStdString();
    QFile::remove(kaynak + "/b.txt");

    // The run waits for the window's answer in the decision file.
    QProcess p;
    p.start(ombrelYolu(), {"--yedekle"});
    ASSERT_TRUE(p.waitForStarted());
    QElapsedTimer t;
    t.start();
    while (asamaKelimesi() != "soru" && t.elapsed() < 60000 && p.state() == QProcess::Running)
        QThread::msleep(5);
    ASSERT_EQ(asamaKelimesi(), "soru") << gunluk().toStdString();
    // "Not Now", answered a minute before the run gets to it: the file comes into place whole, with
    // the time it was written.
    const QDateTime cevap = QDateTime::currentDateTime().addSecs(-60);
    const QString gecici = Yedekleme::kararYolu() + ".yeni";
    ASSERT_EQ(jsonYaz(Karar{KararIslemi::iptal, {}}, gecici), std::nullopt);
    {
        QFile f(gecici);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(cevap, QFileDevice::FileModificationTime));
    }
    ASSERT_TRUE(QFile::rename(gecici, Yedekleme::kararYolu()));
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << gunluk().toStdString();
    EXPECT_TRUE(gunluk().contains("Not now: I will ask again later"));
    const auto e = Yedekleme::ertelemeOku();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->zaman, cevap.toSecsSinceEpoch());
}

TEST_P(YedeklemeTest, StopDuringTheCopyKeepsTheUnfinishedCopyAndEndsEveryChild) {
    kur(320);
    TEST_DEPOSU_YOKSA_ATLA(*depo);
    rastgeleDosyalar(kaynak + "/buyuk", 60, 1 << 20);

    // In a process group of its own, as the agent runs, so that pause and stop reach rsync too.
    QProcess p;
    p.start("/usr/bin/setsid", {ombrelYolu(), "--yedekle"});
    ASSERT_TRUE(p.waitForStarted());
    const pid_t grup = static_cast<pid_t>(p.processId());
    QElapsedTimer t;
    t.start();
    while (asamaKelimesi() != "esitleme" && t.elapsed() < 60000 && p.state() == QProcess::Running)
        QThread::msleep(2);
    ASSERT_EQ(asamaKelimesi(), "esitleme") << gunluk().toStdString();
    ASSERT_EQ(::kill(-grup, SIGSTOP), 0);
    // A process inside a file-system call (state D) stops when the call returns: wait for it.
    auto durumu = [grup] {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(grup));
        if (!stat.open(QIODevice::ReadOnly)) return QByteArray();
        return stat.readAll().split(')').last().trimmed().left(1);
    };
    QElapsedTimer dur;
    dur.start();
    while (durumu() != "T" && dur.elapsed() < 20000)
        QThread::msleep(20);
    EXPECT_EQ(durumu(), "T"); // paused
    QThread::msleep(300);
    EXPECT_EQ(durumu(), "T"); // and stays paused

    ::kill(-grup, SIGTERM);
    ::kill(-grup, SIGCONT);
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 1) << gunluk().toStdString();
    EXPECT_EQ(gunluk().count("Stopped by user"), 1);
    EXPECT_EQ(Dosya::oku(Yol::asama())->trimmed().section('\t', 2), "durduruldu");
    EXPECT_EQ(sonucTuru(), "bilgi");
    // Nothing of the run's group is left: its last members end after the run (the wait bounds only a
    // hang).
    QElapsedTimer bitis;
    bitis.start();
    while (::kill(-grup, 0) == 0 && bitis.elapsed() < 60000)
        QThread::msleep(20);
    EXPECT_NE(::kill(-grup, 0), 0);
    EXPECT_EQ(errno, ESRCH);
    EXPECT_EQ(Disk::imajDurumu(), Disk::Baglanti::yok);

    ASSERT_EQ(ombrel({"--ac"}).kod, 0);
    EXPECT_TRUE(Kopyalar::liste().isEmpty());
    EXPECT_TRUE(QFileInfo(Yol::devam()).isDir());
    ombrel({"--kapat"});

    // The next run resumes into it and finishes.
    ProgramSonucu s = ombrel({"--yedekle"});
    EXPECT_EQ(s.kod, 0) << gunluk().toStdString();
    EXPECT_EQ(kopyalar().size(), 1);
}

// Two backups five minutes apart within one hour, with thinning on and files deleted between them:
// the second run's question promised that they stay in the older copy, and thinning keeps that copy.
TEST_P(YedeklemeTest, ThinningKeepsTheCopyHoldingFilesDeletedSinceTheDayBefore) {
    kur();
    TEST_DEPOSU_YOKSA_ATLA(*depo);
    depo->ayarlar().seyrelt = true;
    depo->ayarlariKaydet();
    // A quarter past an hour, and twenty past: one hour, so the hourly rule alone keeps the second.
    const qint64 ilk = (QDateTime::currentSecsSinceEpoch() / 3600 - 24) * 3600 + 900;
    ASSERT_EQ(ombrel({"--yedekle"}, {{"OMBREL_SAAT", QString::number(ilk)}}).kod, 0)
        << gunluk().toStdString();
    QFile::remove(kaynak + "/b.txt");
    QFile::remove(kaynak + "/alt/c.txt");
    ProgramSonucu s = ombrel({"--yedekle"}, {{"OMBREL_SAAT", QString::number(ilk + 300)},
                                             {"OMBREL_CEVAP", QStringLiteral("yedekle")}});
    ASSERT_EQ(s.kod, 0) << gunluk().toStdString();
    EXPECT_FALSE(gunluk().contains("Retention: deleted")) << gunluk().toStdString();

    ASSERT_EQ(ombrel({"--ac"}).kod, 0);
    const QStringList l = Kopyalar::liste();
    EXPECT_EQ(l, (QStringList{Kopyalar::yeniAd(QDateTime::fromSecsSinceEpoch(ilk)),
                              Kopyalar::yeniAd(QDateTime::fromSecsSinceEpoch(ilk + 300))}));
    for (const char* silinen : {"Belgeler/b.txt", "Belgeler/alt/c.txt"}) {
        s = ombrel({"--surumler", silinen});
        ASSERT_EQ(s.kod, 0) << s.hata.toStdString();
        const QJsonArray surumler = QJsonDocument::fromJson(s.cikti).array();
        ASSERT_EQ(surumler.size(), 1) << silinen << s.cikti.toStdString();
        EXPECT_EQ(surumler[0].toObject().value("kopya").toString(), l.value(0)) << silinen;
    }
    ombrel({"--kapat"});
}

// With ejecting off the disk stays mounted at the end, and the notice at the start of the copy
// promises no eject; with it on (see the test of a disk that cannot be ejected) it does.
TEST_P(YedeklemeTest, WithEjectingOffTheStartNoticePromisesNoEject) {
    kur();
    TEST_DEPOSU_YOKSA_ATLA(*depo);
    ASSERT_EQ(ombrel({"--yedekle"}, {{"OMBREL_BILDIRIM_YOK", std::nullopt}}).kod, 0)
        << gunluk().toStdString();
    EXPECT_TRUE(
        gunluk().contains("Backup started. Do not unplug the disk; I will let you know when it is done."))
        << gunluk().toStdString();
    EXPECT_FALSE(gunluk().contains("I will eject it")) << gunluk().toStdString();
    EXPECT_TRUE(gunluk().contains("Eject the disk before unplugging it.")) << gunluk().toStdString();
}

// Two computers back up onto one disk, each with its own state folder, settings and sources: the
// copies of the two alternate. After the other computer's copy, this computer's next run compares
// its sources with its own last copy and links to it: unchanged files are the same inodes, and the
// question counts nothing changed, nothing new and nothing deleted.
TEST_P(YedeklemeTest, AfterTheOtherComputersCopyTheNextRunLinksToItsOwnLastCopy) {
    kur();
    TEST_DEPOSU_YOKSA_ATLA(*depo);
    const QString durumB = ortam.yol("durum-b");
    ortam.dosya("ev-b/Resimler/r.txt", "r\n");
    Ayarlar b = depo->ayarlar();
    b.kaynaklar = {ortam.yol("ev-b/Resimler")};
    ortam.ayarla("OMBREL_DURUM", durumB);
    ASSERT_EQ(b.kaydet(), std::nullopt);
    ortam.ayarla("OMBREL_DURUM", ortam.durum());

    ASSERT_EQ(ombrel({"--yedekle"}).kod, 0) << gunluk().toStdString();
    ASSERT_EQ(ombrel({"--yedekle"}, {{"OMBREL_DURUM", durumB}}).kod, 0)
        << Dosya::oku(durumB + "/gunluk.log").value_or(QString()).toStdString();
    ASSERT_EQ(ombrel({"--yedekle"}).kod, 0) << gunluk().toStdString();

    const auto ozet = jsonDegerOku(Yol::isKlasoru() + "/ozet.json");
    ASSERT_TRUE(ozet);
    const QJsonObject o = ozet->toObject();
    EXPECT_EQ(o.value("yeni").toInt(-1), 0);
    EXPECT_EQ(o.value("degisen").toInt(-1), 0);
    EXPECT_EQ(o.value("silinen").toArray().size(), 0);

    ASSERT_EQ(ombrel({"--ac"}).kod, 0);
    const QStringList l = Kopyalar::liste();
    ASSERT_EQ(l.size(), 3);
    EXPECT_TRUE(QFileInfo::exists(Yol::yedekler() + "/" + l[1] + "/Resimler/r.txt"));
    EXPECT_EQ(o.value("sonYedek").toString(), l[0]);
    for (const char* rel : {"Belgeler/a.txt", "Belgeler/b.txt", "Belgeler/alt/c.txt"}) {
        struct stat ilk {
        }, son{};
        ASSERT_EQ(::lstat(QFile::encodeName(Yol::yedekler() + "/" + l[0] + "/" + rel).constData(), &ilk), 0)
            << rel;
        ASSERT_EQ(::lstat(QFile::encodeName(Yol::yedekler() + "/" + l[2] + "/" + rel).constData(), &son), 0)
            << rel;
        EXPECT_EQ(ilk.st_ino, son.st_ino) << rel;
    }
    ombrel({"--kapat"});
}

// The inode of an item of a copy at any depth, reached folder by folder; 0 when it cannot be reached.
ino_t dugum(const QString& yol) {
    const QList<QByteArray> parcalar = YolKodu::bayt(yol).split('/');
    int ust = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ino_t r = 0;
    for (qsizetype i = 0; i < parcalar.size() && ust >= 0; ++i) {
        if (parcalar[i].isEmpty()) continue;
        if (i + 1 == parcalar.size()) {
            struct stat st {};
            if (::fstatat(ust, parcalar[i].constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) r = st.st_ino;
            break;
        }
        const int alt = ::openat(ust, parcalar[i].constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(ust);
        ust = alt;
    }
    if (ust >= 0) ::close(ust);
    return r;
}

// Two computers back up, in turn (this one, the other, this one again), folders of the same name that
// hold different files, each with its own state folder and computer. Each computer's folder is its
// own: the other computer's first check counts none of this one's files as deleted, this computer's
// next run links its unchanged files to its own copy, the README names both folders with each one's
// newest copy, and each computer's versions and restores are its own.
TEST_P(YedeklemeTest, TwoComputersFoldersOfTheSameNameStayApart) {
    kur();
    TEST_DEPOSU_YOKSA_ATLA(*depo);
    const QString durumB = ortam.yol("durum-b");
    ortam.dosya("ev-b/Belgeler/a.txt", "the other computer's a\n");
    ortam.dosya("ev-b/Belgeler/x.txt", "x\n");
    Ayarlar b = depo->ayarlar();
    b.kaynaklar = {ortam.yol("ev-b/Belgeler")};
    ortam.ayarla("OMBREL_DURUM", durumB);
    ASSERT_EQ(b.kaydet(), std::nullopt);
    ortam.ayarla("OMBREL_DURUM", ortam.durum());
    const QHash<QString, std::optional<QString>> ikinci{
        {"OMBREL_DURUM", durumB},
        {"OMBREL_TEST_MAKINE", QStringLiteral("b0b0b0b0b0b0b0b0")},
        // A check that found deletions would ask; the answer lets it go on and tell.
        {"OMBREL_CEVAP", QStringLiteral("yedekle")}};
    const auto gunlukB = [&] { return Dosya::oku(durumB + "/gunluk.log").value_or(QString()).toStdString(); };
    const auto ozet = [](const QString& durum) {
        return jsonDegerOku(durum + "/is/ozet.json").value_or(QJsonValue()).toObject();
    };

    ASSERT_EQ(ombrel({"--yedekle"}).kod, 0) << gunluk().toStdString();
    ASSERT_EQ(ombrel({"--yedekle"}, ikinci).kod, 0) << gunlukB();
    QJsonObject o = ozet(durumB);
    EXPECT_EQ(o.value("silinen").toArray().size(), 0) << gunlukB();
    EXPECT_EQ(o.value("yeni").toInt(-1), 2) << gunlukB();
    ASSERT_EQ(ombrel({"--yedekle"}, {{"OMBREL_CEVAP", QStringLiteral("yedekle")}}).kod, 0)
        << gunluk().toStdString();
    o = ozet(ortam.durum());
    EXPECT_EQ(o.value("silinen").toArray().size(), 0) << gunluk().toStdString();
    EXPECT_EQ(o.value("yeni").toInt(-1), 0);
    EXPECT_EQ(o.value("degisen").toInt(-1), 0);

    ASSERT_EQ(ombrel({"--ac"}).kod, 0);
    const QStringList l = Kopyalar::liste();
    ASSERT_EQ(l.size(), 3);
    EXPECT_EQ(Dosya::oku(Yol::yedekler() + "/" + l[1] + "/Belgeler/a.txt"), "the other computer's a\n");
    const QString oku = Dosya::oku(depo->birim() + "/RESTORE-README.txt").value_or(QString());
    EXPECT_TRUE(oku.contains(kaynak + " → yedekler/" + l[2] + "/Belgeler")) << oku.toStdString();
    const std::optional<QString> bilgisayar = Bilgisayar::ad();
    const QString baska = bilgisayar && !bilgisayar->isEmpty()
                              ? "Belgeler of the computer " + *bilgisayar
                              : QStringLiteral("Belgeler of another computer (its name not recorded)");
    EXPECT_TRUE(oku.contains(baska + " → yedekler/" + l[1] + "/Belgeler")) << oku.toStdString();
    for (const char* rel : {"Belgeler/a.txt", "Belgeler/b.txt", "Belgeler/alt/c.txt"})
        EXPECT_EQ(dugum(Yol::yedekler() + "/" + l[0] + "/" + rel),
                  dugum(Yol::yedekler() + "/" + l[2] + "/" + rel))
            << rel;
    const QJsonArray surumler =
        QJsonDocument::fromJson(ombrel({"--surumler", "Belgeler/a.txt"}).cikti).array();
    ASSERT_EQ(surumler.size(), 1);
    EXPECT_EQ(surumler[0].toObject().value("kopya").toString(), l[0]);
    EXPECT_EQ(surumler[0].toObject().value("sonKopya").toString(), l[2]);
    QFile::remove(kaynak + "/a.txt");
    ProgramSonucu s = ombrel({"--yerine-koy", l[2], "Belgeler/a.txt"});
    EXPECT_EQ(s.kod, 0) << s.hata.toStdString();
    EXPECT_EQ(Dosya::oku(kaynak + "/a.txt"), "a\n");
    s = ombrel({"--yerine-koy", l[1], "Belgeler/a.txt"});
    EXPECT_EQ(s.kod, 1);
    EXPECT_TRUE(s.hata.contains("This backup was made by another computer")) << s.hata.toStdString();
    EXPECT_EQ(Dosya::oku(kaynak + "/a.txt"), "a\n");
    EXPECT_EQ(ombrel({"--kapat"}).kod, 0);

    ASSERT_EQ(ombrel({"--ac"}, ikinci).kod, 0) << gunlukB();
    const QJsonArray surumlerB =
        QJsonDocument::fromJson(ombrel({"--surumler", "Belgeler/a.txt"}, ikinci).cikti).array();
    ASSERT_EQ(surumlerB.size(), 1);
    EXPECT_EQ(surumlerB[0].toObject().value("kopya").toString(), l[1]);
    EXPECT_EQ(ombrel({"--kapat"}, ikinci).kod, 0);
}

// A source left out of one backup and added again is compared with the older copy that holds it; a
// file deleted from it since and marked in the question comes back from that copy, and the log says so.
TEST_P(YedeklemeTest, AMarkedFileComesBackFromTheCopyItsSourceWasComparedWith) {
    kur();
    TEST_DEPOSU_YOKSA_ATLA(*depo);
    const QString resimler = ortam.yol("ev/Resimler");
    ortam.dosya("ev/Resimler/r.txt", "r\n");
    const auto kaynaklar = [&](const QStringList& k) {
        depo->ayarlar().kaynaklar = k;
        ASSERT_EQ(depo->ayarlar().kaydet(), std::nullopt);
    };
    kaynaklar({kaynak, resimler});
    ASSERT_EQ(ombrel({"--yedekle"}).kod, 0) << gunluk().toStdString();
    kaynaklar({kaynak});
    ASSERT_EQ(ombrel({"--yedekle"}).kod, 0) << gunluk().toStdString();
    kaynaklar({kaynak, resimler});
    QFile::remove(resimler + "/r.txt");
    const ProgramSonucu s = ombrel(
        {"--yedekle"}, {{"OMBREL_CEVAP", QStringLiteral("yedekle")}, {"OMBREL_SEC", QStringLiteral("0")}});
    ASSERT_EQ(s.kod, 0) << gunluk().toStdString();
    EXPECT_EQ(Dosya::oku(resimler + "/r.txt"), QStringLiteral("r\n")) << gunluk().toStdString();
    EXPECT_TRUE(gunluk().contains("Restored to this computer: 1, skipped (a file with that name exists): 0"))
        << gunluk().toStdString();
}

// A large file whose only change is its date is not copied again: the engine's own copier links it to
// the last copy and gives it the new date, and the rsync run after it leaves it so.
TEST_P(YedeklemeTest, ALargeFileWithOnlyANewDateIsLinkedWithThatDate) {
    kur();
    TEST_DEPOSU_YOKSA_ATLA(*depo);
    rastgeleDosyalar(kaynak + "/buyuk", 1, 256 << 10);
    const QHash<QString, std::optional<QString>> esik{{"OMBREL_BUYUK_ESIK", QStringLiteral("100000")}};
    ASSERT_EQ(ombrel({"--yedekle"}, esik).kod, 0) << gunluk().toStdString();
    const struct timespec zaman[2] = {{1800000000, 0}, {1800000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(kaynak + "/buyuk/veri-0.bin").constData(), zaman, 0),
              0);
    ASSERT_EQ(ombrel({"--yedekle"}, esik).kod, 0) << gunluk().toStdString();
    EXPECT_TRUE(gunluk().contains("Large files: 0 copied (Zero KB), 1 with only a new date linked"))
        << gunluk().toStdString();

    ASSERT_EQ(ombrel({"--ac"}).kod, 0);
    const QStringList l = Kopyalar::liste();
    ASSERT_EQ(l.size(), 2);
    struct stat ilk {
    }, st{};
    ASSERT_EQ(
        ::stat(QFile::encodeName(Yol::yedekler() + "/" + l[0] + "/Belgeler/buyuk/veri-0.bin").constData(),
               &ilk),
        0);
    ASSERT_EQ(
        ::stat(QFile::encodeName(Yol::yedekler() + "/" + l[1] + "/Belgeler/buyuk/veri-0.bin").constData(),
               &st),
        0);
    EXPECT_EQ(st.st_ino, ilk.st_ino);
    EXPECT_EQ(st.st_mtime, 1800000000);
    ombrel({"--kapat"});
}

// A file whose path in the image is longer than PATH_MAX: rsync cannot reach the last copy's file to
// link it, so it is copied again in the second run, and from then on it is linked like any other.
TEST_P(YedeklemeTest, AFileWithAPathPastPathMaxIsLinkedFromTheSecondCopyOn) {
    kur();
    TEST_DEPOSU_YOKSA_ATLA(*depo);
    QString derin = "Belgeler";
    while (YolKodu::bayt(ortam.yol("ev/" + derin)).size() + 201 + 8 < PATH_MAX - 8)
        derin += "/" + QString(200, QLatin1Char('a' + derin.size() % 26));
    derin += "/q1.pdf";
    ASSERT_TRUE(DerinDosya::yaz(ortam.yol("ev/" + derin), "derin\n"));
    for (int tur = 1; tur <= 3; ++tur)
        ASSERT_EQ(ombrel({"--yedekle"}).kod, 0) << tur << gunluk().toStdString();
    EXPECT_TRUE(gunluk().contains("Long paths: 1 of 1 files linked unchanged to the last copy"))
        << gunluk().toStdString();

    ASSERT_EQ(ombrel({"--ac"}).kod, 0);
    const QStringList l = Kopyalar::liste();
    ASSERT_EQ(l.size(), 3);
    ASSERT_GT(YolKodu::bayt(Yol::yedekler() + "/" + l[0] + "/" + derin).size(), PATH_MAX);
    const ino_t ikinci = dugum(Yol::yedekler() + "/" + l[1] + "/" + derin);
    EXPECT_NE(ikinci, 0u);
    EXPECT_EQ(dugum(Yol::yedekler() + "/" + l[2] + "/" + derin), ikinci);
    EXPECT_EQ(DerinDosya::oku(Yol::yedekler() + "/" + l[2] + "/" + derin), "derin\n");
    ombrel({"--kapat"});
}

TEST_P(YedeklemeTest, BackupThatCanNeverFitDeletesNothingAndSaysSo) {
    kur(128, true);
    TEST_DEPOSU_YOKSA_ATLA(*depo);
    depo->ayarlar().otomatikCikar = false;
    depo->ayarlariKaydet();
    ASSERT_EQ(ombrel({"--yedekle"}).kod, 0) << gunluk().toStdString();
    rastgeleDosyalar(kaynak + "/cok", 8, 24 << 20); // 192 MiB into a 128 MiB volume
    ProgramSonucu s = ombrel({"--yedekle"});
    EXPECT_TRUE(gunluk().contains("ERROR: not enough space (")) << gunluk().toStdString();
    auto sonuc = jsonDegerOku(Yol::durum() + "/sonuc.json");
    ASSERT_TRUE(sonuc);
    EXPECT_EQ(sonuc->toObject().value("baslik").toString(), Siniflama::yerYok(QString()).baslik);
    EXPECT_EQ(Dosya::oku(Yol::asama())->trimmed().section('\t', 2), "hata");
    // The one copy was not deleted for nothing, the text says so, and the terminal tells why. A run
    // that saved nothing fails, and the disk stays as the eject setting (off) says.
    EXPECT_FALSE(gunluk().contains("Made room"));
    EXPECT_TRUE(sonuc->toObject().value("aciklama").toString().contains("No old backup was deleted"))
        << sonuc->toObject().value("aciklama").toString().toStdString();
    EXPECT_TRUE(s.hata.contains("Not enough space on the backup disk: ")) << s.hata.toStdString();
    EXPECT_EQ(s.kod, 1);
    EXPECT_TRUE(depo->loop().bagli());
}

// The state folder's last backup may be another disk's: a new disk's first run says it has none,
// and the next one names the copy this disk holds.
TEST_P(YedeklemeTest, TheLastBackupLoggedIsThisDisksOwn) {
    kur();
    TEST_DEPOSU_YOKSA_ATLA(*depo);
    ASSERT_TRUE(Dosya::atomikYaz(Yol::sonYedek(), "2020-01-01 12:00:00\n")); // the disk before this one
    ASSERT_EQ(ombrel({"--yedekle"}).kod, 0) << gunluk().toStdString();
    EXPECT_TRUE(gunluk().contains("; last backup: never")) << gunluk().toStdString();
    EXPECT_FALSE(gunluk().contains("last backup: 2020")) << gunluk().toStdString();
    const QStringList adlar = kopyalar();
    ASSERT_EQ(adlar.size(), 1);
    QFile::remove(Yol::gunluk());
    ortam.dosya("ev/Belgeler/yeni.txt", "yeni\n");
    ASSERT_EQ(ombrel({"--yedekle"}).kod, 0) << gunluk().toStdString();
    EXPECT_TRUE(gunluk().contains("; last backup: " + adlar.first())) << gunluk().toStdString();
}

// A disk whose file system has used up its inodes while bytes are free: rsync says "No space left on
// device" all the same, and the result says that the disk can hold no more files, not that the
// backup is too large.
TEST_P(YedeklemeTest, ADiskOutOfInodesSaysItHoldsNoMoreFilesNotThatSpaceIsShort) {
    kur(128);
    TEST_DEPOSU_YOKSA_ATLA(*depo);
    ASSERT_EQ(ombrel({"--yedekle"}).kod, 0) << gunluk().toStdString();
    // Someone else's empty files take every inode of the volume but a few; they take no blocks.
    const QString dolgu = depo->birim() + "/dolgu";
    ASSERT_TRUE(QDir().mkpath(dolgu));
    const QByteArray onek = YolKodu::bayt(dolgu) + "/bos-";
    QList<QByteArray> dolgular;
    for (int i = 0;; ++i) {
        const QByteArray ad = onek + QByteArray::number(i);
        const int fd = ::open(ad.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        if (fd < 0) {
            ASSERT_EQ(errno, ENOSPC) << i;
            break;
        }
        ::close(fd);
        dolgular << ad;
    }
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(::unlink(dolgular.takeLast().constData()), 0);
    for (int i = 0; i < 300; ++i)
        ortam.dosya(QStringLiteral("ev/Belgeler/cok/%1.txt").arg(i), "x\n");
    const double bos = Disk::bosYer(depo->birim());
    ASSERT_GT(bos, 50.0 * 1024 * 1024);

    ProgramSonucu s = ombrel({"--yedekle"});
    EXPECT_EQ(s.kod, 1) << gunluk().toStdString();
    auto sonuc = jsonDegerOku(Yol::durum() + "/sonuc.json");
    ASSERT_TRUE(sonuc);
    const QJsonObject o = sonuc->toObject();
    EXPECT_EQ(o.value("baslik").toString().toStdString(), "The backup disk has no room for more files")
        << o.value("teknik").toString().toStdString();
    EXPECT_TRUE(o.value("aciklama").toString().contains("can hold no more files, though "))
        << o.value("aciklama").toString().toStdString();
    EXPECT_FALSE(o.value("oneri").toString().contains("ISO")) << o.value("oneri").toString().toStdString();
    // What frees entries: here the files outside the backups; deleting old backups frees little.
    EXPECT_TRUE(o.value("oneri").toString().contains("deleting files outside the backups"))
        << o.value("oneri").toString().toStdString();
    EXPECT_TRUE(o.value("oneri").toString().contains(
        "Deleting an old backup frees only its folders and the files no other backup holds."));
    EXPECT_TRUE(o.value("teknik").toString().contains("No space left on device"));
    EXPECT_TRUE(s.hata.contains("The backup disk has no room for more files: ")) << s.hata.toStdString();
    // Nothing was made or deleted for it: the one copy stays the one copy.
    EXPECT_EQ(kopyalar().size(), 1);
}

// A backup that went well on a disk that cannot be ejected (a file on it held open by another app):
// the run fails, and what it says keeps that the backup is complete and adds that the disk stays and
// why, in the result and at the terminal.
TEST_P(YedeklemeTest, ACompleteBackupWhoseDiskCannotBeEjectedSaysTheDiskStaysAndWhy) {
    kur(128, true);
    TEST_DEPOSU_YOKSA_ATLA(*depo);
    QFile acik(depo->birim() + "/baska-uygulama.txt");
    ASSERT_TRUE(acik.open(QIODevice::WriteOnly));
    ProgramSonucu s = ombrel({"--yedekle"}, {{"OMBREL_BILDIRIM_YOK", std::nullopt}});
    EXPECT_EQ(s.kod, 1) << gunluk().toStdString();
    EXPECT_TRUE(gunluk().contains("DONE: "));
    EXPECT_TRUE(
        gunluk().contains("Do not unplug the disk; I will eject it and let you know when it is done."));
    EXPECT_TRUE(depo->loop().bagli());
    const QString kaldi =
        "The disk could not be ejected: an app is using it. Quit that app and try again. Do "
        "not unplug it yet.";
    auto sonuc = jsonDegerOku(Yol::durum() + "/sonuc.json");
    ASSERT_TRUE(sonuc);
    const QJsonObject o = sonuc->toObject();
    EXPECT_EQ(o.value("baslik").toString().toStdString(), "Backup complete");
    // The run ends with 1: its result asks for attention too.
    EXPECT_EQ(o.value("tur").toString(), "dikkat");
    EXPECT_TRUE(o.value("aciklama").toString().endsWith(" " + kaldi))
        << o.value("aciklama").toString().toStdString();
    EXPECT_TRUE(s.hata.startsWith("Backup complete: ")) << s.hata.toStdString();
    EXPECT_TRUE(s.hata.contains(kaldi.toUtf8())) << s.hata.toStdString();
    EXPECT_TRUE(gunluk().contains("WARNING: disk could not be ejected: an app is using it."));
    acik.close();
    EXPECT_EQ(kopyalar().size(), 1);
}

TEST_P(YedeklemeTest, HeldLockStopsASecondRunAndAStaleOneIsTakenOver) {
    kur();
    TEST_DEPOSU_YOKSA_ATLA(*depo);
    QDir().mkpath(Yol::kilit());
    auto pidYaz = [](qint64 pid) {
        QFile f(Yol::kilit() + "/pid");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray::number(pid));
    };
    pidYaz(getpid()); // a live holder
    ProgramSonucu s = ombrel({"--yedekle"});
    EXPECT_EQ(s.kod, 2);
    EXPECT_EQ(s.hata.toStdString(), "a backup is running\n");
    EXPECT_FALSE(QFileInfo::exists(Yol::asama()));
    EXPECT_FALSE(QFileInfo::exists(Yol::sorulan()));
    EXPECT_EQ(Dosya::oku(Yol::kilit() + "/pid"), QString::number(getpid()));
    // What would write into the store waits too: a restore in place would land in the run's copy.
    const QStringList yazanlar[] = {{"--yerine-koy", "2024-01-01_000000", "Belgeler/a.txt"},
                                    {"--ac", "--yaz"}};
    for (const QStringList& komut : yazanlar) {
        s = ombrel(komut);
        EXPECT_EQ(s.kod, 2) << komut.join(' ').toStdString();
        EXPECT_EQ(s.hata.toStdString(), "a backup is running\n") << komut.join(' ').toStdString();
    }
    EXPECT_EQ(Disk::imajDurumu(), Disk::Baglanti::yok);

    QProcess olen;
    olen.start("/bin/true");
    const qint64 olenPid = olen.processId();
    olen.waitForFinished();
    pidYaz(olenPid); // gone
    s = ombrel({"--yedekle"});
    EXPECT_EQ(s.kod, 0) << gunluk().toStdString();
    EXPECT_TRUE(gunluk().contains("DONE: "));
    EXPECT_FALSE(QFileInfo::exists(Yol::kilit()));
}

// A source that holds the state folder, as a home folder does: the image is mounted inside it, and
// rsync crosses mount points. The copy holds the source but never the backups, nor the state folder
// with its lock, work files and log, so the next run finds nothing deleted and asks nothing.
TEST_P(YedeklemeTest, SourceHoldingTheStateFolderLeavesItAndTheBackupsOut) {
    kur(128);
    TEST_DEPOSU_YOKSA_ATLA(*depo);
    depo->ayarlar().kaynaklar = {ortam.kok()};
    depo->ayarlariKaydet();
    ASSERT_EQ(ombrel({"--yedekle"}).kod, 0) << gunluk().toStdString();
    // Answered, so that a run which wrongly asks cannot wait for an answer.
    ASSERT_EQ(ombrel({"--yedekle"}, {{"OMBREL_CEVAP", QStringLiteral("yedekle")}}).kod, 0)
        << gunluk().toStdString();
    auto ozet = jsonDegerOku(Yol::isKlasoru() + "/ozet.json");
    ASSERT_TRUE(ozet);
    EXPECT_TRUE(ozet->toObject().value("silinen").toArray().isEmpty())
        << QJsonDocument(ozet->toObject()).toJson().toStdString();
    ASSERT_EQ(ombrel({"--ac"}).kod, 0);
    const QStringList l = Kopyalar::liste();
    ASSERT_EQ(l.size(), 2);
    for (const QString& ad : l) {
        const QString kopya = Yol::yedekler() + "/" + ad + "/" + QFileInfo(ortam.kok()).fileName();
        EXPECT_EQ(Dosya::oku(kopya + "/ev/Belgeler/a.txt"), QStringLiteral("a\n"));
        EXPECT_TRUE(QFileInfo(kopya + "/ev").isDir());
        EXPECT_FALSE(QFileInfo::exists(kopya + "/durum")) << ad.toStdString();
    }
    ombrel({"--kapat"});
}

// The run is killed outright while rsync copies a large file. Its rsync must not copy on as an
// orphan, and the next run, taking over the dead run's lock, is the only writer and finishes.
TEST_P(YedeklemeTest, KilledRunTakesItsRsyncWithItAndTheNextRunFinishesAlone) {
    kur(320);
    TEST_DEPOSU_YOKSA_ATLA(*depo);
    const QString buyuk = QFileInfo(kaynak).canonicalFilePath() + "/0-buyuk.bin";
    rastgeleDosyalar(kaynak + "/buyuk", 1, 96 << 20);
    ASSERT_TRUE(QFile::rename(kaynak + "/buyuk/veri-0.bin", buyuk));

    // The dead run's orphans come to us, so that we see how they end.
    const bool oncekiSahip = Surec::yetimSahibi(true);
    QProcess p;
    p.start("/usr/bin/setsid", {ombrelYolu(), "--yedekle"});
    ASSERT_TRUE(p.waitForStarted());
    const pid_t motor = static_cast<pid_t>(p.processId());
    QElapsedTimer t;
    t.start();
    pid_t rsync = -1;
    while (t.elapsed() < 120000 && !p.waitForFinished(1)) {
        rsync = cocukSurec(motor, "rsync");
        if (rsync <= 0 || asamaKelimesi() != "esitleme") continue;
        const QString fd = QStringLiteral("/proc/%1/fd").arg(rsync);
        bool acik = false;
        for (const QFileInfo& f :
             QDir(fd).entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
            acik = acik || f.symLinkTarget() == buyuk;
        if (acik) break;
    }
    ASSERT_EQ(p.state(), QProcess::Running) << "the copy was not caught in the large file\n"
                                            << gunluk().toStdString();
    ASSERT_EQ(::kill(motor, SIGKILL), 0);
    ASSERT_TRUE(p.waitForFinished(10000));
    int durum = 0;
    ASSERT_EQ(::waitpid(rsync, &durum, 0), rsync);
    // What rsync itself started ends with it; reap it.
    while (Surec::grupVar(motor) && ::waitpid(-motor, nullptr, 0) > 0) {
    }
    Surec::yetimSahibi(oncekiSahip);
    EXPECT_FALSE(WIFEXITED(durum) && WEXITSTATUS(durum) == 0) << "rsync copied on without its run";
    EXPECT_FALSE(Surec::grupVar(motor));

    ProgramSonucu s = ombrel({"--yedekle"});
    EXPECT_EQ(s.kod, 0) << gunluk().toStdString();
    EXPECT_TRUE(gunluk().contains("DONE: "));
    EXPECT_FALSE(gunluk().contains("left")) << gunluk().toStdString();
    ASSERT_EQ(ombrel({"--ac"}).kod, 0);
    const QStringList l = Kopyalar::liste();
    ASSERT_EQ(l.size(), 1);
    EXPECT_EQ(QFileInfo(Yol::yedekler() + "/" + l.first() + "/Belgeler/0-buyuk.bin").size(), 96 << 20);
    ombrel({"--kapat"});
}

// Stop pressed at any stage of a run ends it the same calm way: the result "Backup stopped", no
// notification and no error after the stop, the stage file "durduruldu", the image detached, the
// lock released and status 1. The stop reaches the run's whole group (SIGTERM, then SIGCONT) as the
// window sends it. Each stage is held until the stop arrives: the dry run by a stand-in for rsync
// that pauses itself (so the stop ends a running dry run, as a real one would end), the question by
// the wait for the answer, every other stage by the test hook OMBREL_ASAMADA_DUR.
TEST_P(YedeklemeTest, AStopAtAnyStageEndsTheRunTheSameCalmWay) {
    kur();
    TEST_DEPOSU_YOKSA_ATLA(*depo);
    const QString prova = ortam.dosya("prova-rsync", "#!/bin/sh\n"
                                                     ": > \"$0.calisiyor\"\n"
                                                     "kill -STOP $$\n"
                                                     "exec /usr/bin/rsync \"$@\"\n");
    ASSERT_EQ(::chmod(QFile::encodeName(prova).constData(), 0755), 0);
    // A dry run that the stop does not end: it waits until the stop was sent, then finishes its check
    // as if nothing had come.
    const QString bitenProva =
        ortam.dosya("biten-prova-rsync", "#!/bin/sh\n"
                                         "trap '' TERM\n"
                                         ": > \"$0.calisiyor\"\n"
                                         "while [ ! -e \"$0.devam\" ]; do sleep 0.05; done\n"
                                         "exec /usr/bin/setsid -w /usr/bin/rsync \"$@\"\n");
    ASSERT_EQ(::chmod(QFile::encodeName(bitenProva).constData(), 0755), 0);
    const QString provaCalisiyor = prova + ".calisiyor";
    // Notifications go to the log, where the test reads them.
    ortam.ayarla("OMBREL_BILDIRIM_YOK", std::nullopt);
    ortam.ayarla("OMBREL_CEVAP", std::nullopt);

    struct Durak {
        const char* ad;
        const char* tutulan;     // the stage word OMBREL_ASAMADA_DUR holds, or none
        bool provaDurur;         // the dry run's stand-in holds the run
        bool soru;               // an automatic run asked again, held by its question
        bool provaBiter = false; // the dry run finishes its check after the stop
    } const duraklar[] = {
        {"attach", "basliyor", false, false},
        {"dry run", nullptr, true, false},
        {"dry run that finishes", nullptr, true, false, true},
        {"question", nullptr, false, true},
        {"before-backup command", "once", false, false},
        {"copy", "esitleme", false, false},
        {"thinning", "budama", false, false},
    };
    for (const Durak& d : duraklar) {
        SCOPED_TRACE(d.ad);
        QFile::remove(Yol::gunluk());
        QFile::remove(YedekSonucu::yol());
        QFile::remove(provaCalisiyor);
        QFile::remove(bitenProva + ".calisiyor");
        QFile::remove(bitenProva + ".devam");
        ortam.ayarla("OMBREL_ASAMADA_DUR", d.tutulan ? std::optional<QString>(d.tutulan) : std::nullopt);
        ortam.ayarla("OMBREL_PROVA_RSYNC",
                     d.provaDurur ? std::optional<QString>(d.provaBiter ? bitenProva : prova) : std::nullopt);
        if (d.soru) QFile(Yol::yenidenSor()).open(QIODevice::WriteOnly);
        const pid_t motor = arkadaBaslat({d.soru ? "--ajan" : "--yedekle"});
        ASSERT_GT(motor, 0);
        const bool tutuldu = bekleVeyaBitsin(motor, [&] {
            if (d.provaDurur)
                return QFileInfo::exists(d.provaBiter ? bitenProva + ".calisiyor" : provaCalisiyor);
            return asamaKelimesi() == QLatin1String(d.soru ? "soru" : d.tutulan);
        });
        if (!tutuldu) {
            ADD_FAILURE() << "the run ended before the stage\n" << gunluk().toStdString();
            continue;
        }
        ASSERT_EQ(::kill(-motor, SIGTERM), 0);
        ::kill(-motor, SIGCONT);
        if (d.provaBiter) {
            // Once the run has taken the stop, the check goes on to its end.
            EXPECT_TRUE(bekleVeyaBitsin(motor, [] { return gunluk().contains("Stopped by user"); }));
            ortam.dosya("biten-prova-rsync.devam", "");
        }
        int durum = 0;
        ASSERT_EQ(::waitpid(motor, &durum, 0), motor);
        EXPECT_TRUE(WIFEXITED(durum) && WEXITSTATUS(durum) == 1) << durum << "\n" << gunluk().toStdString();

        const QStringList asama = Dosya::oku(Yol::asama()).value_or(QString()).trimmed().split('\t');
        EXPECT_EQ(asama.value(0), "bosta");
        EXPECT_EQ(asama.value(2), "durduruldu");
        const YedekSonucu r = YedekSonucu::oku().value_or(YedekSonucu{});
        EXPECT_EQ(r.tur, SonucTuru::bilgi);
        EXPECT_EQ(r.baslik, "Backup stopped");
        EXPECT_EQ(r.aciklama,
                  "You stopped the backup. Files copied so far are safe; the next backup continues "
                  "where it stopped.");
        EXPECT_FALSE(r.oneri);
        const QString log = gunluk();
        const qsizetype dur = log.indexOf("Stopped by user");
        ASSERT_GE(dur, 0) << log.toStdString();
        EXPECT_EQ(log.count("Stopped by user"), 1);
        const QString sonrasi = log.mid(dur);
        EXPECT_FALSE(sonrasi.contains("NOTE: notification:")) << sonrasi.toStdString();
        EXPECT_FALSE(sonrasi.contains("ERROR")) << sonrasi.toStdString();
        // Nothing of a check the stop cut short: no figures, no summary for the window to show.
        EXPECT_FALSE(sonrasi.contains("Check took")) << sonrasi.toStdString();
        if (d.provaDurur) {
            EXPECT_FALSE(QFileInfo::exists(Yol::isKlasoru() + "/ozet.json"));
        }
        EXPECT_EQ(Disk::imajDurumu(), Disk::Baglanti::yok);
        EXPECT_FALSE(QFileInfo::exists(Yol::kilit()));
    }
}

// The disk pulled while the question is open, then Back Up: the result and the notification say that
// the disk is no longer connected, not that room ran short or that it could not be ejected.
TEST_P(YedeklemeTest, DiskPulledWhileTheQuestionIsOpenSaysItIsNoLongerConnected) {
    kur();
    TEST_DEPOSU_YOKSA_ATLA(*depo);
    ortam.ayarla("OMBREL_BILDIRIM_YOK", std::nullopt);
    ortam.ayarla("OMBREL_CEVAP", std::nullopt);
    const pid_t motor = arkadaBaslat({"--ajan"});
    ASSERT_GT(motor, 0);
    if (!bekleVeyaBitsin(motor, [] { return asamaKelimesi() == "soru"; }))
        FAIL() << "the run did not ask\n" << gunluk().toStdString();
    const bool ayrildi = depo->loop().ayir();
    ASSERT_FALSE(Yedekleme::kararYaz(Karar{KararIslemi::yedekle, {}}));
    int durum = 0;
    ASSERT_EQ(::waitpid(motor, &durum, 0), motor);
    ASSERT_TRUE(ayrildi);
    EXPECT_TRUE(WIFEXITED(durum) && WEXITSTATUS(durum) == 1) << durum;

    const YedekSonucu r = YedekSonucu::oku().value_or(YedekSonucu{});
    EXPECT_EQ(r.tur, SonucTuru::dikkat);
    EXPECT_EQ(r.baslik, "The backup disk is no longer connected");
    EXPECT_EQ(r.aciklama, "No backup was made.");
    const QString log = gunluk();
    EXPECT_TRUE(log.contains("NOTE: notification: The backup disk is no longer connected. Connect the disk "
                             "again to back up."))
        << log.toStdString();
    EXPECT_FALSE(log.contains("Not enough space")) << log.toStdString();
    EXPECT_FALSE(log.contains("ejected", Qt::CaseInsensitive)) << log.toStdString();
    EXPECT_EQ(Dosya::oku(Yol::asama())->trimmed().section('\t', 2), "hata");
}
