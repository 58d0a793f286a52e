// Restores and saves elsewhere through the built executable, killed while they copy: the item's own
// name never holds a partial copy, and the next start of the program removes what was left and says
// so in the log.

#include "core/Ayarlar.h"
#include "core/Dosya.h"
#include "core/GeriYukle.h"
#include "core/Json.h"
#include "core/YarimGeriYukleme.h"
#include "core/Yol.h"
#include "tests/support/GeciciOrtam.h"
#include "tests/support/Program.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Stops the process group of `pid` where it stands, then kills it and reaps the leader.
void oldur(pid_t pid) {
    ::kill(-pid, SIGSTOP);
    ::kill(-pid, SIGKILL);
    int durum = 0;
    ::waitpid(pid, &durum, 0);
}

QStringList girdiler(const QString& klasor) {
    return QDir(klasor).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

QList<YarimGeriYukleme> suregelenler() {
    QList<YarimGeriYukleme> r;
    for (const QString& ad : QDir(Yol::yarimGeriYuklemeler()).entryList({"*.json"}, QDir::Files))
        if (auto y = jsonOku<YarimGeriYukleme>(Yol::yarimGeriYuklemeler() + "/" + ad)) r << *y;
    return r;
}

} // namespace

TEST(KesilenGeriYuklemeTest, ACopyKilledMidwayNeverStandsUnderTheNameAndTheNextStartRemovesIt) {
    GeciciOrtam o;
    const QString kopya = "2024-03-05_143000";
    const QString belgeler = o.yol("ev/Belgeler"), secilen = o.yol("secilen");
    Ayarlar a;
    a.kaynaklar = {belgeler};
    ASSERT_EQ(a.kaydet(), std::nullopt);
    // Large enough that the copy runs for a while after its temporary name appears.
    const QByteArray yedek(256 * 1024 * 1024, 'y');
    o.dosya(Yol::yedekler().mid(o.kok().size() + 1) + "/" + kopya + "/Belgeler/buyuk.bin", yedek);
    o.dosya("ev/Belgeler/buyuk.bin", "current");
    QDir().mkpath(secilen);

    struct Durum {
        const char* ad;
        QStringList komut;
        QString klasor;   // where the copy is written
        QStringList once; // the folder's entries before
        QString gunlukte; // what the next start logs
    } const durumlar[] = {
        {"in place",
         {"--yerine-koy", kopya, "Belgeler/buyuk.bin"},
         belgeler,
         {"buyuk.bin"},
         "Restoring Belgeler/buyuk.bin from " + kopya +
             " was interrupted before anything was replaced; its partial copy was removed."},
        {"save elsewhere",
         {"--farkli-kaydet", kopya, "Belgeler/buyuk.bin", secilen},
         secilen,
         {},
         "Saving Belgeler/buyuk.bin from " + kopya + " into " + secilen +
             " was interrupted; its partial copy was removed."},
    };
    for (const Durum& d : durumlar) {
        SCOPED_TRACE(d.ad);
        const pid_t pid = arkadaBaslat(d.komut);
        ASSERT_GT(pid, 0);
        // The first new entry of the folder is where the copy goes.
        ASSERT_TRUE(bekleVeyaBitsin(pid, [&] { return girdiler(d.klasor) != d.once; }))
            << "the command ended before anything was written: "
            << girdiler(d.klasor).join(", ").toStdString();
        oldur(pid);

        const QList<YarimGeriYukleme> yarim = suregelenler();
        if (yarim.isEmpty()) {
            // The whole copy ended before the kill reached it (the test looked too late): then the
            // item stands whole under its name, and the next case starts afresh.
            EXPECT_EQ(QFileInfo(d.klasor + "/buyuk.bin").size(), yedek.size());
            QDir(d.klasor).removeRecursively();
            QDir().mkpath(d.klasor);
            if (d.klasor == belgeler) o.dosya("ev/Belgeler/buyuk.bin", "current");
            continue;
        }
        ASSERT_EQ(yarim.size(), 1);
        ASSERT_NE(yarim.first().asama, YarimGeriYukleme::yerlesiyor);
        // The item's own name holds what it held: the current file, or nothing.
        EXPECT_EQ(Dosya::oku(belgeler + "/buyuk.bin"), "current");
        EXPECT_FALSE(QFile::exists(secilen + "/buyuk.bin"));
        EXPECT_TRUE(QFile::exists(yarim.first().gecici));
        EXPECT_TRUE(GeriYukle::kayitlar().isEmpty());

        // The next start, whatever the command, removes the partial copy and logs it.
        const ProgramSonucu s = ombrel({"--degistirilmisler"});
        EXPECT_EQ(s.kod, 0) << s.hata.toStdString();
        EXPECT_TRUE(QJsonDocument::fromJson(s.cikti).array().isEmpty()) << s.cikti.toStdString();
        EXPECT_EQ(girdiler(d.klasor), d.once);
        EXPECT_TRUE(suregelenler().isEmpty());
        EXPECT_TRUE(QDir(Yol::yarimGeriYuklemeler()).entryList(QDir::Files).isEmpty());
        EXPECT_TRUE(Dosya::oku(Yol::gunluk()).value_or(QString()).contains(d.gunlukte))
            << Dosya::oku(Yol::gunluk()).value_or(QString()).toStdString();
        // Nothing of the user's went anywhere: the current file is the only one in its folder.
        EXPECT_EQ(girdiler(belgeler), QStringList{"buyuk.bin"});
        EXPECT_EQ(Dosya::oku(belgeler + "/buyuk.bin"), "current");
    }
}
