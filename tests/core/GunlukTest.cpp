#include "core/Gunluk.h"

#include "core/Dosya.h"
#include "core/Yol.h"
#include "tests/support/GeciciOrtam.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

TEST(GunlukTest, TechnicalMarkersAreCaseSensitiveSubstrings) {
    struct Durum {
        const char* metin;
        bool teknik;
    } const durumlar[] = {
        {"rsync exited 23", true},
        {"ERROR: x", true},
        {"an error happened", false},
        {"WARNING: low space", true},
        {"NOTE: quitting", true},
        {"NOTE without colon", false},
        {"stale attachment detached: x", true},
        {"attach failed (1)", true},
        {"reattached", true},
        {"old layout moved", true},
        {"HATA (3)", true},
        {"HATA: kopya silinemedi x", false},
        {"UYARI: imaj ayrılamadı: x", true},
        {"no image: none", true},
        {"Backup complete", false},
        {"", false},
    };
    for (const Durum& d : durumlar)
        EXPECT_EQ(Gunluk::teknik(QString::fromUtf8(d.metin)), d.teknik) << d.metin;
}

TEST(GunlukTest, FirstEntryCreatesFolderAndFileAndEmptyTextKeepsTheShape) {
    GeciciOrtam o;
    ASSERT_FALSE(QDir(Yol::durum()).exists());
    Gunluk::yaz(QStringLiteral("Merhaba"));
    Gunluk::yaz(QString());
    auto icerik = Dosya::oku(Yol::gunluk());
    ASSERT_TRUE(icerik);
    QStringList satirlar = icerik->split('\n');
    ASSERT_EQ(satirlar.size(), 3);
    EXPECT_TRUE(
        QRegularExpression(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d Merhaba$)").match(satirlar[0]).hasMatch());
    EXPECT_TRUE(QRegularExpression(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d $)").match(satirlar[1]).hasMatch());
    EXPECT_EQ(satirlar[2], QString());
}

TEST(GunlukTest, SystemLogOnlyNeverCreatesTheStateFolder) {
    GeciciOrtam o;
    Gunluk::sistem(QStringLiteral("Kaldırıldı"));
    EXPECT_FALSE(QDir(Yol::durum()).exists());
}

TEST(GunlukTest, FourProcessesAppendingAtOnceLoseNoLine) {
    GeciciOrtam o;
    Gunluk::yaz(QStringLiteral("basla"));
    constexpr int surecler = 4, satir = 500;
    pid_t cocuklar[surecler];
    for (int s = 0; s < surecler; ++s) {
        pid_t p = fork();
        ASSERT_GE(p, 0);
        if (p == 0) {
            for (int i = 0; i < satir; ++i)
                Gunluk::yaz(QStringLiteral("surec %1 satir %2 ").arg(s).arg(i) + QString(200, 'x'));
            _exit(0);
        }
        cocuklar[s] = p;
    }
    for (pid_t p : cocuklar) {
        int st = 0;
        waitpid(p, &st, 0);
        EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
    }
    auto icerik = Dosya::oku(Yol::gunluk());
    ASSERT_TRUE(icerik);
    QStringList satirlar = icerik->split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(satirlar.size(), 1 + surecler * satir);
    QRegularExpression bicim(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d (basla|surec \d satir \d+ x{200})$)");
    for (const QString& s : satirlar)
        EXPECT_TRUE(bicim.match(s).hasMatch()) << s.toStdString();
}
