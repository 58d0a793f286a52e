// The program entry and the command line's frame, through the built executable.

#include "core/Dosya.h"
#include "tests/support/GeciciOrtam.h"
#include "tests/support/Program.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

ProgramSonucu calistir(const QStringList& argumanlar, QHash<QString, std::optional<QString>> ortam = {},
                       const QString& program = QString()) {
    ProgramIstegi istek;
    istek.program = program;
    istek.argumanlar = argumanlar;
    istek.ortam = std::move(ortam);
    istek.ortam.insert("QT_QPA_PLATFORM", QStringLiteral("offscreen"));
    return programCalistir(istek);
}

// A copy of the build's prefix (bin/ and share/) whose Info.json carries another identifier.
QString yabanciKopya(GeciciOrtam& o, const QString& kimlik) {
    QString onek = o.yol("onek");
    QDir().mkpath(onek + "/bin");
    QDir().mkpath(onek + "/share/dravik-ombrel");
    QFile::copy(ombrelYolu(), onek + "/bin/dravik-ombrel");
    QFile::setPermissions(onek + "/bin/dravik-ombrel",
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QJsonObject bilgi{
        {"CFBundleIdentifier", kimlik}, {"CFBundleShortVersionString", "0.5"}, {"CFBundleVersion", "9"}};
    QFile f(onek + "/share/dravik-ombrel/Info.json");
    f.open(QIODevice::WriteOnly);
    f.write(QJsonDocument(bilgi).toJson());
    return onek + "/bin/dravik-ombrel";
}

} // namespace

TEST(GirisTest, VersionAndStateFolderFlags) {
    GeciciOrtam o;
    ProgramSonucu s = calistir({"--surum", "fazla", "kelime"});
    EXPECT_EQ(s.kod, 0);
    EXPECT_TRUE(QString::fromUtf8(s.cikti).contains(QRegularExpression(R"(^\d+\.\d+\.\d+ \(\d+\))")));

    s = calistir({"--durum-klasoru"}, {{"OMBREL_DURUM", QStringLiteral("/bir/yer")}});
    EXPECT_EQ(s.kod, 0);
    EXPECT_EQ(s.cikti, "/bir/yer\n");

    s = calistir({"--durum-klasoru"}, {{"OMBREL_DURUM", std::nullopt}});
    EXPECT_EQ(s.cikti, (o.ev() + "/.local/share/Dravik Ombrel\n").toUtf8());
}

TEST(GirisTest, ForeignIdentifierRunsOnItsTestFolderAndPassesItToChildren) {
    GeciciOrtam o;
    QString exe = yabanciKopya(o, "com.dravik.ombrel.deneme");
    ProgramSonucu s = calistir({"--durum-klasoru"}, {{"OMBREL_DURUM", std::nullopt}}, exe);
    EXPECT_EQ(s.cikti, (o.ev() + "/.local/share/Dravik Ombrel deneme/com.dravik.ombrel.deneme\n").toUtf8());
    s = calistir({"--surum"}, {}, exe);
    EXPECT_EQ(s.cikti, "0.5 (9) \u2013 early version\n");
}

TEST(GirisTest, PasswordHelperPrintsTheFileBeforeAnyFlag) {
    GeciciOrtam o;
    QString parola = o.dosya("parola", "gizli\n");
    ProgramSonucu s = calistir({"--surum"}, {{"OMBREL_ASKPASS", parola}});
    EXPECT_EQ(s.kod, 0);
    EXPECT_EQ(s.cikti, "gizli\n\n");
    s = calistir({"Password:"}, {{"OMBREL_ASKPASS", o.dosya("bos", "")}});
    EXPECT_EQ(s.kod, 0);
    EXPECT_EQ(s.cikti, "\n");
    // An unreadable file falls through to the flag.
    s = calistir({"--durum-klasoru"}, {{"OMBREL_ASKPASS", o.yol("yok")}});
    EXPECT_EQ(s.cikti, (o.durum() + "\n").toUtf8());
}

TEST(GirisTest, OnlyAnExactFirstFlagRunsTheCommandLine) {
    GeciciOrtam o;
    // Qt's own options pass to the window start, with one dash or two.
    for (QStringList a :
         {QStringList{"-surum"}, QStringList{"--gizli", "--surum"}, QStringList{"--style", "Fusion"},
          QStringList{"--platform=offscreen", "--reverse"}}) {
        ProgramIstegi istek;
        istek.argumanlar = a << "-platform"
                             << "offscreen";
        istek.ortam.insert("QT_QPA_PLATFORM", QStringLiteral("offscreen"));
        istek.zamanAsimiMs = 1500; // the application starts and keeps running
        ProgramSonucu s = programCalistir(istek);
        EXPECT_EQ(s.kod, -1) << a.join(' ').toStdString();
    }
}

// "--help" prints every flag of the program, one a line with its arguments and one line of what it
// does, as the README names them: the list and the README cannot drift apart unnoticed.
TEST(GirisTest, HelpListsEveryFlagWithItsArgumentsAndWhatItDoesAsTheReadmeDoes) {
    GeciciOrtam o;
    const ProgramSonucu s = calistir({"--help"});
    EXPECT_EQ(s.kod, 0);
    EXPECT_EQ(s.hata, "");
    const QStringList satirlar = QString::fromUtf8(s.cikti).split('\n', Qt::SkipEmptyParts);
    // The usage, then at least two blanks and the words of what it does.
    static const QRegularExpression bicim(R"(^  (--\S+(?: \S+)*)  +(\S.*)$)");
    QStringList kullanimlar;
    for (const QString& satir : satirlar) {
        const auto m = bicim.match(satir);
        ASSERT_TRUE(m.hasMatch()) << satir.toStdString();
        kullanimlar << m.captured(1);
    }
    for (const char* beklenen : {"--yedekle", "--ac [--yaz]", "--yerine-koy COPY PATH", "--acilis ac|kapat",
                                 "--ozet FILE", "--gizli", "--help", "--durum-klasoru"})
        EXPECT_TRUE(kullanimlar.contains(QString::fromUtf8(beklenen))) << beklenen << "\n"
                                                                       << s.cikti.toStdString();
    EXPECT_TRUE(satirlar.contains(QRegularExpression("^  --ozet FILE +the SHA-256 digest of FILE$")));
    const QString benioku = Dosya::oku(QStringLiteral(OMBREL_KAYNAK_KOKU "/README.md")).value_or(QString());
    ASSERT_FALSE(benioku.isEmpty());
    for (const QString& k : kullanimlar)
        EXPECT_TRUE(benioku.contains('`' + k + '`'))
            << "the README does not name `" << k.toStdString() << "`";
}

// A word of two dashes that is no flag of the program, wherever it stands, is refused with the flag
// list before a window opens or anything of the user's is touched (no login item, no state folder).
// Words of one dash (Qt's options) and plain words (file names) stay the window application's.
TEST(GirisTest, AnUnknownOptionIsRefusedWithTheFlagListAndStartsNothing) {
    GeciciOrtam o;
    const QByteArray liste = calistir({"--help"}).cikti;
    ASSERT_FALSE(liste.isEmpty());
    struct Durum {
        QStringList argumanlar;
        QByteArray bilinmeyen;
    };
    const Durum durumlar[] = {
        {{"--yedekel"}, "--yedekel"},
        {{"--SURUM"}, "--SURUM"},
        {{"--gizli", "--yedekle", "--hlep"}, "--hlep"},
        {{"/ev/belge.txt", "-platform", "offscreen", "--"}, "--"},
        // Qt's own options, with the words they take, are not the unknown one.
        {{"--platform", "offscreen", "--style", "Fusion", "--hlep"}, "--hlep"},
        {{"--platform=offscreen", "--reverse", "--yedekel"}, "--yedekel"},
    };
    for (const Durum& d : durumlar) {
        const ProgramSonucu s = calistir(d.argumanlar, {{"OMBREL_DURUM", std::nullopt}});
        EXPECT_EQ(s.kod, 64) << d.argumanlar.join(' ').toStdString();
        EXPECT_EQ(s.hata, "unknown option " + d.bilinmeyen + "\n" + liste);
        EXPECT_EQ(s.cikti, "");
        EXPECT_FALSE(QFileInfo::exists(o.ev() + "/.config/autostart"))
            << d.argumanlar.join(' ').toStdString();
        EXPECT_FALSE(QFileInfo::exists(o.ev() + "/.local/share/Dravik Ombrel"))
            << d.argumanlar.join(' ').toStdString();
    }
}
