// The program entry and the command line's frame, through the built executable.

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
    for (QStringList a : {QStringList{"--SURUM"}, QStringList{"-surum"}, QStringList{"--gizli", "--surum"}}) {
        ProgramIstegi istek;
        istek.argumanlar = a << "-platform"
                             << "offscreen";
        istek.ortam.insert("QT_QPA_PLATFORM", QStringLiteral("offscreen"));
        istek.zamanAsimiMs = 1500; // the application starts and keeps running
        ProgramSonucu s = programCalistir(istek);
        EXPECT_EQ(s.kod, -1) << a.join(' ').toStdString();
    }
}
