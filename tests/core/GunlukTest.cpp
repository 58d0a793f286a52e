/*
 * Checks how log messages are classified, written to the log file, and escaped so that they can be
 * restored later. The tests that write set up a GeciciOrtam first, log through yaz, then read the
 * whole file back from Yol::gunluk() and split it at line feeds. They rely on one shape for each
 * entry: a 19-character date and time, one space, the escaped text and a line feed. Escaping keeps
 * that shape intact, because a line break inside a message never reaches the file as a real one.
 */
#include "core/Gunluk.h"

#include "core/Dosya.h"
#include "core/Yol.h"
#include "platform/YolKodu.h"
#include "tests/support/GeciciOrtam.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

TEST(GunlukTest, TechnicalMarkersAreCaseSensitiveSubstrings) {
    // Neighbouring rows differ in one detail that decides the result: "ERROR" counts while "error"
    // does not, and "NOTE" needs its colon. "HATA (3)" is technical but "HATA: kopya silinemedi x"
    // is not, so the word HATA alone does not decide.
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
    // The folder must be absent at this point, otherwise the test could not show that the first
    // yaz creates it.
    ASSERT_FALSE(QDir(Yol::durum()).exists());
    Gunluk::yaz(QStringLiteral("Merhaba"));
    Gunluk::yaz(QString());
    auto icerik = Dosya::oku(Yol::gunluk());
    ASSERT_TRUE(icerik);
    QStringList satirlar = icerik->split('\n');
    // Two entries each end in a line feed, so splitting gives two lines and an empty third piece.
    // A missing final line feed would give only two pieces.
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
    // Written before the fork, so the file already exists and the children compete only over
    // appending to it.
    Gunluk::yaz(QStringLiteral("basla"));
    constexpr int surecler = 4, satir = 500;
    pid_t cocuklar[surecler];
    for (int s = 0; s < surecler; ++s) {
        pid_t p = fork();
        ASSERT_GE(p, 0);
        if (p == 0) {
            for (int i = 0; i < satir; ++i)
                Gunluk::yaz(QStringLiteral("surec %1 satir %2 ").arg(s).arg(i) + QString(200, 'x'));
            // Leaves without running destructors or exit handlers, so a child neither tears down
            // the environment it shares with the parent nor goes on to run the remaining tests.
            _exit(0);
        }
        cocuklar[s] = p;
    }
    for (pid_t p : cocuklar) {
        int st = 0;
        // Every child has to finish before the file is read, or the count below would miss late
        // entries.
        waitpid(p, &st, 0);
        EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
    }
    auto icerik = Dosya::oku(Yol::gunluk());
    ASSERT_TRUE(icerik);
    QStringList satirlar = icerik->split('\n', Qt::SkipEmptyParts);
    // One opening entry plus 4 times 500 gives 2001 lines; a lost or merged line changes the
    // count.
    EXPECT_EQ(satirlar.size(), 1 + surecler * satir);
    // Anchored at both ends, so two entries mixed into one line fail even when the total happens
    // to be right. A single digit is enough for the process number, which runs from 0 to 3.
    QRegularExpression bicim(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d (basla|surec \d satir \d+ x{200})$)");
    for (const QString& s : satirlar)
        EXPECT_TRUE(bicim.match(s).hasMatch()) << s.toStdString();
}

TEST(GunlukTest, ControlCharactersAndUndecodableBytesAreEscapedReversibly) {
    struct Durum {
        const char* ne;
        QString metin;
        QString kacik;
    } const durumlar[] = {
        {"plain text and other scripts", QString::fromUtf8("Restored Belgeler/ç ş € 😀"),
         QString::fromUtf8("Restored Belgeler/ç ş € 😀")},
        {"line feed, carriage return, tab", "a\nb\rc\td", R"(a\nb\rc\td)"},
        {"other control characters", QString("x") + QChar(0x01) + QChar(0x1b) + "[31m" + QChar(0x7f),
         R"(x\x01\x1b[31m\x7f)"},
        {"a backslash", R"(C:\new)", R"(C:\\new)"},
        {"C1 controls and line separators", QString(QChar(0x85)) + QChar(0x2028) + QChar(0x2029),
         R"(\u0085\u2028\u2029)"},
        {"bytes of a name that are not UTF-8", YolKodu::metin("caf\xe9 \xff"), R"(caf\xe9 \xff)"},
        {"a text that looks escaped already", R"(\x41\n)", R"(\\x41\\n)"},
    };
    for (const Durum& d : durumlar) {
        EXPECT_EQ(Gunluk::kacir(d.metin), d.kacik) << d.ne;
        // The round trip is compared as bytes, so the undecodable bytes e9 and ff must come back
        // exactly. Doubling each backslash makes this possible: \x41\n is stored as \\x41\\n and
        // decodes to the same text, not to a letter and a line feed.
        EXPECT_EQ(YolKodu::bayt(Gunluk::coz(d.kacik)), YolKodu::bayt(d.metin)) << d.ne;
    }
}

TEST(GunlukTest, ANameWithALineBreakCannotForgeAnEntry) {
    GeciciOrtam o;
    const QString sahte = "x.txt\n2024-01-01 00:00:00 Backup completed";
    Gunluk::yaz("Restored Belgeler/" + sahte + " from 2024-01-01_000000");
    Gunluk::yaz("next");
    const QStringList satirlar = Dosya::oku(Yol::gunluk())->split('\n', Qt::SkipEmptyParts);
    // The message holds a line break followed by something shaped like a real entry; two lines in
    // total show that it stayed inside the first one.
    ASSERT_EQ(satirlar.size(), 2);
    EXPECT_TRUE(satirlar[0].endsWith(
        R"( Restored Belgeler/x.txt\n2024-01-01 00:00:00 Backup completed from 2024-01-01_000000)"))
        << satirlar[0].toStdString();
    // Skips the 19 characters of date and time and the space after them, leaving only the escaped
    // text to decode.
    EXPECT_EQ(Gunluk::coz(satirlar[0].mid(20)), "Restored Belgeler/" + sahte + " from 2024-01-01_000000");
}
