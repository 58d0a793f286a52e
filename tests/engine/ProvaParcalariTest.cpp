// The dry run in parts side by side: its joined list holds exactly the lines of one rsync's dry run of
// the whole source, and the change summary, the question's counts and thresholds and the files it
// offers to bring back, are the same, over trees of many top-level folders, odd names, patterns,
// deletions, hard links between folders and a resumed copy. Real rsync, real walk of the source.

#include "engine/ProvaParcalari.h"

#include "core/Ayarlar.h"
#include "core/Dosya.h"
#include "core/Yol.h"
#include "engine/Bolme.h"
#include "engine/OzetCikar.h"
#include "engine/RsyncTemel.h"
#include "engine/YedeklemeCalistir.h"
#include "platform/Dagilim.h"
#include "platform/YolKodu.h"
#include "tests/support/GeciciOrtam.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Yedekleme;

namespace {

QByteArray b(const QString& yol) {
    return YolKodu::bayt(yol);
}

// The lines of a file, sorted.
std::vector<QByteArray> siraliSatirlar(const QString& dosya) {
    QFile f(dosya);
    if (!f.open(QIODevice::ReadOnly)) return {};
    std::vector<QByteArray> r;
    for (const QByteArray& s : f.readAll().split('\n'))
        if (!s.isEmpty()) r.push_back(s);
    std::sort(r.begin(), r.end());
    return r;
}

void zamanVer(const QString& yol, qint64 saniye) {
    const struct timespec t[2] = {{saniye, 0}, {saniye, 0}};
    ::utimensat(AT_FDCWD, b(yol).constData(), t, AT_SYMLINK_NOFOLLOW);
}

int rsync(const QStringList& argumanlar) {
    QStringList a;
    for (const QString& x : argumanlar)
        a << QStringLiteral("'") + QString(x).replace(QLatin1String("'"), QLatin1String("'\\''")) +
                 QStringLiteral("'");
    return ::system(b(QStringLiteral("/usr/bin/rsync ") + a.join(QLatin1Char(' '))).constData());
}

// One source "Belgeler" and the last copy of it, made by rsync as the copy makes it.
struct ProvaOrtami {
    GeciciOrtam o;
    Ayarlar a;
    const QString kaynak = o.yol("ev/Belgeler");
    const QString kopyaAdi = QStringLiteral("2024-01-01-000000");
    QString son() const {
        return Yol::yedekler() + QLatin1Char('/') + kopyaAdi + QStringLiteral("/Belgeler");
    }

    QString dosya(const QString& goreli, const QByteArray& icerik, qint64 zaman = 1600000000) {
        const QString y = o.dosya(QStringLiteral("ev/Belgeler/") + goreli, icerik);
        zamanVer(y, zaman);
        return y;
    }
    void bag(const QString& var, const QString& yeni) {
        ASSERT_EQ(::link(b(kaynak + QLatin1Char('/') + var).constData(),
                         b(kaynak + QLatin1Char('/') + yeni).constData()),
                  0)
            << var.toStdString() << " " << yeni.toStdString();
    }

    // Many top-level folders (a name with pattern characters, one with a blank, one beginning with a
    // dash, one that is not UTF-8), top-level files, a link to a folder, what the patterns leave out,
    // and hard links between folders and to a top-level file.
    void agac() {
        a.kaynaklar = {kaynak};
        a.haric = Ayarlar::varsayilanHaric();
        a.haric << QStringLiteral("*.tmp") << QStringLiteral("/k03/") << QStringLiteral("k04/alt/")
                << QStringLiteral("/yildiz\\*\\[1\\]\\?/gizli.txt");
        for (int i = 0; i < 40; ++i) {
            const QString k = QStringLiteral("k%1/").arg(i, 2, 10, QLatin1Char('0'));
            for (int j = 0; j < 3; ++j)
                dosya(k + QStringLiteral("f%1.txt").arg(j), QByteArray(j * 10 + i, 'x'));
            dosya(k + QStringLiteral("alt/g.txt"), "g");
            dosya(k + QStringLiteral("alt/h.tmp"), "left out");
        }
        dosya(QStringLiteral("a.txt"), "a");
        dosya(QStringLiteral("z.txt"), "z");
        dosya(QStringLiteral("yildiz*[1]?/h.txt"), "h");
        dosya(QStringLiteral("yildiz*[1]?/gizli.txt"), "left out");
        dosya(QStringLiteral("sp ace/s.txt"), "s");
        dosya(QStringLiteral("-tire/t.txt"), "t");
        dosya(YolKodu::metin(QByteArray("\xff\xfe-ad/u.txt", 11)), "u");
        dosya(QStringLiteral("build/x.o"), "left out by the default patterns");
        ASSERT_EQ(::symlink("k00", b(kaynak + QStringLiteral("/bag")).constData()), 0);
        bag(QStringLiteral("k00/f0.txt"), QStringLiteral("k05/bag.txt"));
        bag(QStringLiteral("a.txt"), QStringLiteral("k07/bag.txt"));
        bag(QStringLiteral("k11/f1.txt"), QStringLiteral("k12/bag.txt"));
        ASSERT_TRUE(QDir().mkpath(Yol::isKlasoru() + QStringLiteral("/bos")));
        ASSERT_TRUE(Dosya::atomikYaz(Yol::isKlasoru() + QStringLiteral("/haric.txt"),
                                     (a.haric.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8()));
    }
    void kopyala() {
        ASSERT_TRUE(QDir().mkpath(son()));
        ASSERT_EQ(rsync(QStringList(rsyncTemel())
                        << QStringLiteral("--delete")
                        << QStringLiteral("--exclude-from=") + Yol::isKlasoru() + QStringLiteral("/haric.txt")
                        << kaynak + QLatin1Char('/') << son() + QLatin1Char('/')),
                  0);
    }
};

struct Durum {
    const char* ad;
    bool sonVar; // a last copy to compare with (else the empty folder, as before the first backup)
    std::function<void(ProvaOrtami&)> degistir;
};

} // namespace

TEST(ProvaParcalariTest, ThePartsJoinedListTheLinesOfOneDryRunAndGiveTheSameSummary) {
    const std::vector<Durum> durumlar{
        {"the first backup", false, [](ProvaOrtami&) {}},
        {"nothing changed", true, [](ProvaOrtami&) {}},
        {"changes, deletions and new folders", true,
         [](ProvaOrtami& p) {
             p.dosya("k01/yeni.txt", "new");
             p.dosya("k02/f0.txt", "changed, longer");
             zamanVer(p.kaynak + "/k06/f1.txt", 1600000500);
             ASSERT_EQ(::chmod(b(p.kaynak + "/k08/f2.txt").constData(), 0600), 0);
             QFile::remove(p.kaynak + "/k13/f0.txt");
             QFile::remove(p.kaynak + "/k14/f1.txt");
             QDir(p.kaynak + "/k15/alt").removeRecursively();
             QDir(p.kaynak + "/k09").removeRecursively();
             QDir(p.kaynak + "/k10").removeRecursively();
             p.dosya("k10", "a file where a folder was");
             QFile::remove(p.kaynak + "/z.txt");
             p.dosya("z.txt/icinde.txt", "a folder where a file was");
             QDir(p.kaynak + "/k16/alt").removeRecursively();
             p.dosya("k16/alt", "a file where a folder was, below a part");
             p.dosya("yeni klasor/n.txt", "new top-level folder");
             p.dosya("k03/disarida.txt", "a new file the patterns leave out");
             p.dosya("k17/yeni.tmp", "a new file the patterns leave out");
             QFile::remove(p.kaynak + "/bag");
             ASSERT_EQ(::symlink("k01", b(p.kaynak + "/bag").constData()), 0);
             QFile::remove(p.kaynak + "/sp ace/s.txt");
             p.dosya(YolKodu::metin(QByteArray("\xff\xfe-ad/v.txt", 11)), "v");
             QDir(p.kaynak + "/-tire").removeRecursively();
             zamanVer(p.kaynak + "/k18", 1600000900);
         }},
        {"hard links made, changed and broken", true,
         [](ProvaOrtami& p) {
             // A new link between two folders and to a top-level file, of files the last copy holds
             // apart; a changed pair; a pair broken into two files.
             QFile::remove(p.kaynak + "/k21/f0.txt");
             p.bag("k20/f0.txt", "k21/f0.txt");
             QFile::remove(p.kaynak + "/k22/f2.txt");
             p.bag("z.txt", "k22/f2.txt");
             p.dosya("k00/f0.txt", "both names of a linked pair changed");
             QFile::remove(p.kaynak + "/k12/bag.txt");
             p.dosya("k12/bag.txt", "no longer a link");
             p.bag("k23/f1.txt", "k24/yeni-bag.txt");
         }},
        {"deletions alike in number and size in many folders", true,
         [](ProvaOrtami& p) {
             // The five folders with the most deletions are chosen among folders of one deleted file
             // of one byte each, in the rest and in the parts.
             for (int i = 1; i <= 6; ++i)
                 QFile::remove(p.kaynak + QStringLiteral("/k%1/alt/g.txt").arg(i, 2, 10, QLatin1Char('0')));
             QDir(p.kaynak + "/k30").removeRecursively();
         }},
        {"a resumed copy", true,
         [](ProvaOrtami& p) {
             p.dosya("k25/buyuk.txt", QByteArray(5000, 'b'));
             p.dosya("k26/ikinci.txt", QByteArray(3000, 'c'));
             p.dosya("k27/yarim.txt", QByteArray(2000, 'd'));
             QFile::remove(p.kaynak + "/k28/f0.txt");
             const QString devam = Yol::devam() + "/Belgeler";
             for (const char* y : {"k25/buyuk.txt", "k26/ikinci.txt"}) {
                 ASSERT_TRUE(QDir().mkpath(QFileInfo(devam + "/" + y).path()));
                 ASSERT_TRUE(QFile::copy(p.kaynak + "/" + y, devam + "/" + y));
                 zamanVer(devam + "/" + y, 1600000000);
             }
             // Copied only in part: not the same file.
             ASSERT_TRUE(QDir().mkpath(devam + "/k27"));
             ASSERT_TRUE(Dosya::atomikYaz(devam + "/k27/yarim.txt", QByteArray(1000, 'd')));
         }},
    };
    for (const Durum& d : durumlar) {
        SCOPED_TRACE(d.ad);
        ProvaOrtami p;
        p.agac();
        if (HasFatalFailure()) return;
        if (d.sonVar) p.kopyala();
        d.degistir(p);
        if (HasFatalFailure()) return;
        const QString is = Yol::isKlasoru();
        const QString karsi = d.sonVar ? p.son() + QLatin1Char('/') : is + QStringLiteral("/bos/");
        const Kopyalar::Tabanlar tabanlar =
            d.sonVar ? Kopyalar::Tabanlar{{QStringLiteral("Belgeler"), p.kopyaAdi}} : Kopyalar::Tabanlar{};
        const QStringList secenekler{QStringLiteral("-n"),
                                     QStringLiteral("-i"),
                                     QStringLiteral("-8"),
                                     QStringLiteral("--delete"),
                                     QStringLiteral("--ignore-errors"),
                                     QStringLiteral("--exclude-from=") + is + QStringLiteral("/haric.txt")};

        const QString tek = is + QStringLiteral("/tek.txt");
        const Sonuc tekSonuc = parcalarlaProva("/usr/bin/rsync", secenekler, rsyncTemel(), p.kaynak, karsi,
                                               {}, tek, is + QStringLiteral("/tek.err"));
        ASSERT_EQ(tekSonuc.kod, 0) << Dosya::oku(is + "/tek.err").value_or(QString()).toStdString();
        const std::vector<QByteArray> beklenen = siraliSatirlar(tek);
        EXPECT_EQ(beklenen.empty(), std::string(d.ad) == "nothing changed");
        ASSERT_TRUE(QFile::copy(tek, is + QStringLiteral("/prova-0.txt")));
        Ozet beklenenOzet = ozetCikar(p.a, tabanlar);
        std::sort(beklenenOzet.silinenKlasor.begin(), beklenenOzet.silinenKlasor.end());
        if (std::string(d.ad) == "a resumed copy") {
            EXPECT_EQ(beklenenOzet.hazirBayt, 8000.0);
        }

        const Dagilim dagilim = Dagilimlar::oku(p.kaynak);
        for (size_t enCok : {2u, 4u, 8u}) {
            SCOPED_TRACE(enCok);
            const std::vector<QStringList> parcalar = Bolme::parcalar(dagilim, enCok);
            ASSERT_EQ(parcalar.size(), enCok - 1);
            const QString liste = is + QStringLiteral("/prova-0.txt");
            const QString hatalar = is + QStringLiteral("/prova.err");
            QFile::remove(liste);
            QFile::remove(hatalar);
            const Sonuc s = parcalarlaProva("/usr/bin/rsync", secenekler, rsyncTemel(), p.kaynak, karsi,
                                            parcalar, liste, hatalar);
            EXPECT_EQ(s.kod, 0) << Dosya::oku(hatalar).value_or(QString()).toStdString();
            const std::vector<QByteArray> satirlar = siraliSatirlar(liste);
            EXPECT_EQ(satirlar, beklenen);
            // Every run's own files are joined and gone.
            EXPECT_EQ(QDir(is).entryList({"prova-0.txt.*"}, QDir::Files), QStringList());
            Ozet ozet = ozetCikar(p.a, tabanlar);
            // The list's order of the deleted folders is each run's own.
            std::sort(ozet.silinenKlasor.begin(), ozet.silinenKlasor.end());
            EXPECT_EQ(ozet, beklenenOzet);
        }
    }
}
