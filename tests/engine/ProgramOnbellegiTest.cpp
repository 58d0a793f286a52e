// The recipe's program inventory is asked of the package programs again only when what they read
// changed: real stand-in programs count their runs, and the desktop folder is a fixture.

#include "engine/Kurtulus.h"

#include "core/Ayarlar.h"
#include "tests/support/GeciciOrtam.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Shell scripts stand in for flatpak, apt-mark and dpkg-query, and environment variables lead
// Kurtulus::programListesi to them. Each script adds a line to a shared counter file when it runs,
// so a full scan raises calisma() by three and an answer from the cache leaves it unchanged. SetUp
// puts the scripts and one desktop file in place before a test first calls metin(). The tests then
// change an input, or the cache file itself, and compare the text and the count.
class ProgramOnbellegiTest : public ::testing::Test {
public:
    GeciciOrtam o;

    // A stand-in package program: it notes its run in "sayac" and prints `cikti`, ending with `kod`.
    QString program(const char* ad, const QByteArray& cikti, int kod = 0) {
        // The run is noted before the exit, so a failing program counts too. The output becomes
        // printf's format inside single quotes: "\\t" reaches the shell as \t and turns into a tab
        // there, and the text must hold no single quote or percent sign.
        const QString yol = o.dosya(QStringLiteral("bin/") + QLatin1String(ad),
                                    "#!/bin/sh\nprintf '" + QByteArray(ad) + "\\n' >> '" +
                                        o.yol(QStringLiteral("sayac")).toUtf8() + "'\nprintf '" + cikti +
                                        "'\nexit " + QByteArray::number(kod) + "\n");
        // Without the execute permission the script could not be started as a program.
        QFile::setPermissions(yol, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return yol;
    }
    void SetUp() override {
        o.ayarla("LANG", QStringLiteral("en_US.UTF-8"));
        o.ayarla("OMBREL_BREW", QString());
        o.ayarla("OMBREL_UYGULAMALAR", o.yol(QStringLiteral("uygulamalar")));
        o.ayarla("OMBREL_FLATPAK", program("flatpak", "org.gnome.Maps\\tMaps\\t44.1\\n"));
        o.ayarla("OMBREL_APT_MARK", program("apt-mark", "vim\\n"));
        o.ayarla("OMBREL_DPKG_QUERY", program("dpkg-query", "vim\\t2:9.0\\n"));
        masaustu("editor.desktop", "Editor");
    }
    // Calling it again with the same file name rewrites that entry in place.
    void masaustu(const char* ad, const char* baslik) {
        o.dosya(QStringLiteral("uygulamalar/") + QLatin1String(ad),
                "[Desktop Entry]\nType=Application\nName=" + QByteArray(baslik) + "\n");
    }
    // The package programs' runs so far, one name a line.
    int calisma() const {
        // No counter file means that no program has run yet.
        QFile f(o.yol(QStringLiteral("sayac")));
        return f.open(QIODevice::ReadOnly) ? f.readAll().count('\n') : 0;
    }
    static QString metin(const Ayarlar& a = {}) { return Kurtulus::programListesi(a).metin; }
};

} // namespace

TEST_F(ProgramOnbellegiTest, PackageProgramsRunAgainOnlyWhenWhatTheyReadChanged) {
    const QString ilk = metin();
    EXPECT_TRUE(ilk.contains(QStringLiteral("Editor"))) << ilk.toStdString();
    // The name comes from apt-mark and the version from dpkg-query, joined in one entry.
    EXPECT_TRUE(ilk.contains(QStringLiteral("vim 2:9.0"))) << ilk.toStdString();
    ASSERT_EQ(calisma(), 3);
    EXPECT_EQ(metin(), ilk);
    // Still three: the second call was answered from the cache.
    EXPECT_EQ(calisma(), 3);

    // The user's edits apply to the kept list without a scan.
    Ayarlar a;
    a.programCikar << QStringLiteral("apt:vim");
    EXPECT_FALSE(metin(a).contains(QStringLiteral("vim")));
    EXPECT_EQ(calisma(), 3);

    // The changes build on one another in the same environment, so their order matters; the count
    // goes from 3 to 6, 9 and 12.
    struct Degisiklik {
        const char* ad;
        std::function<void(ProgramOnbellegiTest&)> yap;
        const char* beklenen;
    } degisiklikler[] = {
        {"a desktop file added", [](ProgramOnbellegiTest& t) { t.masaustu("calc.desktop", "Calc"); }, "Calc"},
        {"a desktop file changed in place",
         [](ProgramOnbellegiTest& t) { t.masaustu("editor.desktop", "Text Writer"); }, "Text Writer"},
        {"a package program replaced",
         [](ProgramOnbellegiTest& t) {
             // The script keeps its path and prints one more name. "htop" is listed although
             // dpkg-query reports no version for it.
             t.o.ayarla("OMBREL_APT_MARK", t.program("apt-mark", "vim\\nhtop\\n"));
         },
         "htop"},
    };
    for (const Degisiklik& d : degisiklikler) {
        SCOPED_TRACE(d.ad);
        // Taken before the change, so the checks hold whatever earlier rounds added.
        const int once = calisma();
        d.yap(*this);
        EXPECT_TRUE(metin().contains(QLatin1String(d.beklenen)));
        // One changed input makes all three programs run again, not just the one concerned.
        EXPECT_EQ(calisma(), once + 3);
        EXPECT_TRUE(metin().contains(QLatin1String(d.beklenen)));
        // The new result was stored, so asking again costs no run.
        EXPECT_EQ(calisma(), once + 3);
    }
}

TEST_F(ProgramOnbellegiTest, AFailedQueryIsAskedAgainAndADamagedCacheIsScannedAgain) {
    o.ayarla("OMBREL_FLATPAK", program("flatpak", "", 1));
    EXPECT_FALSE(metin().contains(QStringLiteral("Maps")));
    EXPECT_EQ(calisma(), 3);
    EXPECT_FALSE(metin().contains(QStringLiteral("Maps")));
    // Nothing changed between the two calls, yet the programs ran again: a result with a failed
    // query is not reused.
    EXPECT_EQ(calisma(), 6);

    o.ayarla("OMBREL_FLATPAK", program("flatpak", "org.gnome.Maps\\tMaps\\t44.1\\n"));
    EXPECT_TRUE(metin().contains(QStringLiteral("Maps 44.1")));
    EXPECT_EQ(calisma(), 9);
    // A cache of the current fingerprint whose list does not read.
    const QString yol = o.yol(QStringLiteral("durum/onbellek/programlar.json"));
    QFile f(yol);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QJsonObject kayit = QJsonDocument::fromJson(f.readAll()).object();
    f.close();
    // Makes sure that a real cache entry was read; otherwise the rounds below would not test a
    // matching fingerprint.
    ASSERT_FALSE(kayit.value(QStringLiteral("parmakIzi")).toString().isEmpty());
    // Three kinds of damage: an array item that is no object, a value that is no array, and an
    // object whose id is a number.
    for (const QJsonValue& bozuk : {QJsonValue(QJsonArray{1}), QJsonValue(QStringLiteral("x")),
                                    QJsonValue(QJsonArray{QJsonObject{{QStringLiteral("id"), 1}}})}) {
        const int once = calisma();
        // The fingerprint is kept and only the list is replaced, so the new scan must come from
        // the list being refused.
        QJsonObject b = kayit;
        b.insert(QStringLiteral("programlar"), bozuk);
        o.dosya(QStringLiteral("durum/onbellek/programlar.json"), QJsonDocument(b).toJson());
        EXPECT_TRUE(metin().contains(QStringLiteral("Maps 44.1")));
        EXPECT_EQ(calisma(), once + 3);
        EXPECT_TRUE(metin().contains(QStringLiteral("Maps 44.1")));
        // The scan also replaced the damaged file, so the next call reads a good cache.
        EXPECT_EQ(calisma(), once + 3);
    }
}
