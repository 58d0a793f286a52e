#include "app/cli/DestekRaporu.h"
#include "core/Ayarlar.h"
#include "core/Dosya.h"
#include "core/Gunluk.h"
#include "core/Json.h"
#include "core/Yol.h"
#include "tests/support/GeciciOrtam.h"
#include "tests/support/Program.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

const QDateTime an = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC);

} // namespace

TEST(DestekRaporuTest, LastLinesCountTheEmptyPieceAfterAFinalLineFeed) {
    struct {
        const char* metin;
        int n;
        const char* sonuc;
    } const durumlar[] = {
        {"a\nb\nc", 2, "b\nc"}, {"a\nb\nc", 5, "a\nb\nc"}, {"a\nb\n", 2, "b\n"}, {"", 3, ""}, {"\n\n", 1, ""},
    };
    for (const auto& d : durumlar)
        EXPECT_EQ(DestekRaporu::sonSatirlar(d.metin, d.n), d.sonuc) << d.metin << " " << d.n;
}

TEST(DestekRaporuTest, MissingFilesLeaveTheirPlacesMarked) {
    GeciciOrtam ortam;
    const QString r = DestekRaporu::metin(an);
    EXPECT_TRUE(r.startsWith("Dravik Ombrel ")) << r.toStdString();
    EXPECT_TRUE(r.contains("\nPermissions: full disk access true, background agent ")) << r.toStdString();
    EXPECT_TRUE(r.contains(
        "\nDate: 2026-03-04T05:06:07Z\n\n--- settings (ayarlar.json) ---\n(none)\n\n"
        "--- last result (son-yedek.txt) ---\n(none)\n\n--- last errors (son-hatalar.txt) ---\n\n\n"
        "--- log (last 400 lines) ---\n"))
        << r.toStdString();
    EXPECT_TRUE(r.endsWith("--- log (last 400 lines) ---\n")); // nothing after it, no extra line feed
}

TEST(DestekRaporuTest, TheLogTailAndTheFilesAppearAsTheyStand) {
    GeciciOrtam ortam;
    QString gunluk;
    for (int i = 1; i <= 1000; ++i)
        gunluk += QStringLiteral("satir %1\n").arg(i);
    ortam.dosya("durum/gunluk.log", gunluk.toUtf8());
    ortam.dosya("durum/son-yedek.txt", "tamam 2026-03-04");
    ortam.dosya("durum/son-hatalar.txt", "h1\nh2\nh3");
    const QString r = DestekRaporu::metin(an);
    EXPECT_TRUE(r.contains("--- last result (son-yedek.txt) ---\ntamam 2026-03-04\n\n"));
    EXPECT_TRUE(r.contains("--- last errors (son-hatalar.txt) ---\nh1\nh2\nh3\n\n--- log"));
    const QString kuyruk = r.mid(r.indexOf("--- log (last 400 lines) ---\n") + 29);
    EXPECT_TRUE(kuyruk.startsWith("satir 602\n")) << kuyruk.left(40).toStdString();
    EXPECT_TRUE(kuyruk.endsWith("satir 1000\n"));
    EXPECT_EQ(kuyruk.count('\n'), 399);
}

TEST(DestekRaporuTest, TheHeartbeatAddressIsHiddenEverywhere) {
    GeciciOrtam ortam;
    const QString gizli = QStringLiteral("https://hc.example.org/ping/5f1c-secret-token");
    QJsonObject sunucu{{"adres", "u1@u1.example.org"}, {"heartbeat", gizli}};
    ASSERT_EQ(jsonDegerYaz(QJsonObject{{"kaynaklar", QJsonArray{"/ev/belgeler"}}, {"sunucu", sunucu}},
                           Yol::ayarlar()),
              std::nullopt);
    ortam.dosya("durum/gunluk.log", ("2026-03-04 05:00:00 WARNING: heartbeat: Error transferring " + gizli +
                                     " - server replied\n")
                                        .toUtf8());
    ortam.dosya("durum/son-hatalar.txt", ("escaped " + QString(gizli).replace("/", "\\/")).toUtf8());
    const QString r = DestekRaporu::metin(an);
    EXPECT_FALSE(r.contains("secret-token")) << r.toStdString();
    EXPECT_TRUE(r.contains("\"heartbeat\": \"(hidden, 45 characters)\"")) << r.toStdString();
    EXPECT_TRUE(r.contains("/ev/belgeler")); // the rest of the settings stays
    EXPECT_TRUE(r.contains("Error transferring (hidden) - server replied"));

    // A settings file that is not an object is left out whole, and a heartbeat line of the log
    // still hides its address.
    ortam.dosya("durum/ayarlar.json", ("[\"" + gizli + "\"]").toUtf8());
    QFile::remove(Yol::sonHatalar());
    const QString r2 = DestekRaporu::metin(an);
    EXPECT_FALSE(r2.contains("secret-token")) << r2.toStdString();
    EXPECT_TRUE(r2.contains("WARNING: heartbeat: Error transferring (hidden) - server replied"));
}

// What the user wrote into the settings (a note holding a key, a command or script with a password,
// the server's address) keeps its place and length in the report, never its text.
TEST(DestekRaporuTest, FreeTextsCommandsAndAddressesOfTheSettingsAreHidden) {
    GeciciOrtam ortam;
    const QString anahtar = QStringLiteral("-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXktdjEAAAA\n");
    QJsonObject sunucu{{"adres", "u1@u1.example.org"},
                       {"depoYolu", "gizli-depo"},
                       {"host", "evdeki-makine"},
                       {"port", 23},
                       {"heartbeat", "https://hc.example.org/ping/token"}};
    ASSERT_EQ(jsonDegerYaz(QJsonObject{{"kaynaklar", QJsonArray{"/ev/belgeler"}},
                                       {"notMetni", anahtar},
                                       {"kurtulusNotu", "PIN 4711"},
                                       {"onceKomut", "curl -u ali:parola123 https://x"},
                                       {"kurulumBetigi", "export TOKEN=abc123"},
                                       {"oncelikListesi", "tez.docx"},
                                       {"seyrelt", true},
                                       {"sunucu", sunucu}},
                           Yol::ayarlar()),
              std::nullopt);
    const QString r = DestekRaporu::metin(an);
    for (const char* gizli : {"OPENSSH", "4711", "parola123", "abc123", "tez.docx", "u1.example.org",
                              "gizli-depo", "evdeki-makine", "token"})
        EXPECT_FALSE(r.contains(QString::fromLatin1(gizli))) << gizli << "\n" << r.toStdString();
    struct {
        const char* alan;
        qsizetype uzunluk;
    } const beklenen[] = {
        {"notMetni", anahtar.size()}, {"kurtulusNotu", 8}, {"onceKomut", 31}, {"kurulumBetigi", 19},
        {"oncelikListesi", 8},        {"adres", 17},       {"depoYolu", 10},  {"host", 13}};
    for (const auto& b : beklenen)
        EXPECT_TRUE(
            r.contains(QStringLiteral("\"%1\": \"(hidden, %2 characters)\"").arg(b.alan).arg(b.uzunluk)))
            << b.alan << "\n"
            << r.toStdString();
    // The shape stays: the paths, the switches and the numbers as they stand.
    EXPECT_TRUE(r.contains("/ev/belgeler"));
    EXPECT_TRUE(r.contains("\"seyrelt\": true"));
    EXPECT_TRUE(r.contains("\"port\": 23"));
}

// The values of the hidden settings are hidden wherever the report holds them: the log's lines about
// the server, ssh's words about its host, a script's line in an error, a heartbeat address written
// with spaces around it. A setting at its default tells nothing and stays.
TEST(DestekRaporuTest, HiddenSettingsAreHiddenInTheLogAndTheErrorsToo) {
    GeciciOrtam ortam;
    QJsonObject sunucu{{"adres", "u1@u1.example.org"},
                       {"depoYolu", "ombrel"},
                       {"heartbeat", "  https://hc.example.org/ping/tok-42  "}};
    ASSERT_EQ(jsonDegerYaz(QJsonObject{{"kaynaklar", QJsonArray{"/ev/belgeler"}},
                                       {"kurulumBetigi", "#!/bin/sh\nexport TOKEN=abc123\n"},
                                       {"sunucu", sunucu}},
                           Yol::ayarlar()),
              std::nullopt);
    ortam.dosya("durum/gunluk.log",
                "2026-03-04 05:00:00 Server backup started (u1@u1.example.org:ombrel)\n"
                "2026-03-04 05:00:01 Server: SSH key uploaded to u1@u1.example.org\n"
                "2026-03-04 05:00:02 ssh: connect to host u1.example.org port 23: refused\n"
                "2026-03-04 05:00:03 /usr/lib/dravik-ombrel/bin started\n");
    ortam.dosya("durum/son-hatalar.txt", "curl: (6) Could not resolve https://hc.example.org/ping/tok-42\n"
                                         "line 2: export TOKEN=abc123: not allowed\n");
    const QString r = DestekRaporu::metin(an);
    for (const char* gizli : {"u1.example.org", "tok-42", "abc123"})
        EXPECT_FALSE(r.contains(QString::fromLatin1(gizli))) << gizli << "\n" << r.toStdString();
    EXPECT_TRUE(r.contains("Server backup started ((hidden):ombrel)")) << r.toStdString();
    EXPECT_TRUE(r.contains("Server: SSH key uploaded to (hidden)\n"));
    EXPECT_TRUE(r.contains("ssh: connect to host (hidden) port 23"));
    EXPECT_TRUE(r.contains("Could not resolve (hidden)\n"));
    EXPECT_TRUE(r.contains("line 2: (hidden): not allowed"));
    // The default folder name on the server is no secret: the program's own paths stay whole.
    EXPECT_TRUE(r.contains("/usr/lib/dravik-ombrel/bin started"));
    EXPECT_TRUE(r.startsWith("Dravik Ombrel "));
}

// The state folder, its log, its settings and its support reports are the user's alone.
TEST(DestekRaporuTest, TheStateFolderAndItsFilesAreTheUsersAlone) {
    GeciciOrtam ortam;
    ::umask(022);
    Gunluk::yaz("bir satir");
    ASSERT_EQ(Ayarlar().kaydet(), std::nullopt);
    const auto rapor = DestekRaporu::olustur({});
    ASSERT_TRUE(rapor);
    struct {
        QString yol;
        mode_t kip;
    } const beklenen[] = {{Yol::durum(), 0700},
                          {Yol::gunluk(), 0600},
                          {Yol::ayarlar(), 0600},
                          {Yol::durum() + "/destek", 0700},
                          {*rapor, 0600}};
    for (const auto& b : beklenen) {
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(b.yol).constData(), &st), 0) << b.yol.toStdString();
        EXPECT_EQ(st.st_mode & 07777, b.kip) << b.yol.toStdString();
    }
    // A state folder an older version left open is closed at the next start of the program.
    ::chmod(QFile::encodeName(Yol::durum()).constData(), 0755);
    ASSERT_EQ(ombrel({"--surum"}).kod, 0);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(Yol::durum()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
}

TEST(DestekRaporuTest, AWrittenReportGoesToMailOrElseToTheFileManager) {
    GeciciOrtam ortam;
    for (bool postaVar : {true, false}) {
        QStringList kayit;
        DestekRaporu::Paylasim p{
            [&](const QString& alici, const QString& konu, const QString&, const QString& ek) {
                kayit << "eposta " + alici + " " + konu + " " + ek;
                return postaVar;
            },
            [&](const QString& yol) { kayit << "goster " + yol; }};
        const auto yol = DestekRaporu::olustur(p);
        ASSERT_TRUE(yol);
        EXPECT_EQ(QFileInfo(*yol).absolutePath(), ortam.durum() + "/destek");
        EXPECT_TRUE(QFileInfo(*yol).fileName().contains(
            QRegularExpression("^Ombrel-support-\\d{4}-\\d\\d-\\d\\d_\\d{6}\\.txt$")));
        EXPECT_TRUE(Dosya::oku(*yol).value_or("").startsWith("Dravik Ombrel "));
        ASSERT_EQ(kayit.size(), postaVar ? 1 : 2);
        EXPECT_TRUE(kayit[0].startsWith("eposta support@dravik.com Dravik Ombrel "))
            << kayit[0].toStdString();
        EXPECT_TRUE(kayit[0].endsWith(" \u2013 support report " + *yol));
        if (!postaVar) {
            EXPECT_EQ(kayit[1], "goster " + *yol);
        }
    }

    // A state folder that cannot hold the report folder: nothing is offered.
    ortam.dosya("engel", "a file");
    ortam.ayarla("OMBREL_DURUM", ortam.yol("engel/durum"));
    int cagri = 0;
    EXPECT_EQ(DestekRaporu::olustur({[&](auto&&...) { return ++cagri, true; }, [&](auto&&) { ++cagri; }}),
              std::nullopt);
    EXPECT_EQ(cagri, 0);
}

TEST(DestekRaporuTest, TheCommandPrintsTheReport) {
    GeciciOrtam ortam;
    ortam.dosya("durum/son-yedek.txt", "tamam");
    ProgramSonucu r = ombrel({"--destek-raporu"});
    EXPECT_EQ(r.kod, 0);
    const QString c = QString::fromUtf8(r.cikti);
    EXPECT_TRUE(c.startsWith("Dravik Ombrel ")) << c.toStdString();
    EXPECT_TRUE(c.endsWith("--- log (last 400 lines) ---\n\n")); // the text and one line feed
    EXPECT_TRUE(c.contains("--- last result (son-yedek.txt) ---\ntamam\n"));
    EXPECT_FALSE(QDir(ortam.durum() + "/destek").exists()); // no file is written
}
