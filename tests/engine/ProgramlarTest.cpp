// The installed-program inventory: desktop-file scan over fixture folders, Homebrew's JSON, Flatpak
// and apt through a scripted runner, the user's edits and the two text forms.

#include "engine/Programlar.h"

#include "core/Json.h"
#include "core/Yol.h"
#include "platform/fake/KayitCalistirici.h"
#include "tests/support/GeciciOrtam.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// Checks the program inventory from parsing a single record to the finished list, with the outside
// world replaced by environment settings and canned answers. SetUp points the settings at fixture
// folders and invented tool paths and fills the recording runner's answers; a test changes what it
// needs before it calls the engine, since later changes would come too late for that call. Results
// are flattened to one string per entry and compared as whole lists, so order counts too. What was
// run is then read back from the runner, and what was reported from the log.
const QString veri = QStringLiteral(OMBREL_KAYNAK_KOKU "/tests/data/programlar");

// A compact view of an entry, so that a whole list compares in one expectation.
std::string ozet(const Program& p) {
    // Fields in order are name, source, id, kimlik, surum and brew, as in
    // "vim|apt|apt:vim|-|2:9.0.1378-2|-". A dash stands for an absent value, so a value that is
    // present but empty would show as a difference. The path is left out and needs its own check.
    QString s = p.ad + QLatin1Char('|') + Program::kaynakMetni(p.kaynak) + QLatin1Char('|') + p.id;
    s += QLatin1Char('|') + p.kimlik.value_or(QStringLiteral("-"));
    s += QLatin1Char('|') + p.surum.value_or(QStringLiteral("-"));
    s += QLatin1Char('|') + p.brew.value_or(QStringLiteral("-"));
    if (p.elle) s += QStringLiteral("|elle");
    return s.toStdString();
}

// Keeps the order of the list, so comparing the result also checks sorting and repeated entries.
std::vector<std::string> ozetler(const std::vector<Program>& l) {
    std::vector<std::string> r;
    for (const Program& p : l)
        r.push_back(ozet(p));
    return r;
}

// Homebrew's entries asked through `c`, with the programs the test hooks name.
Programlar::Homebrew brew(Calistirici& c) {
    // The program paths are asked for on each call, so a test can change OMBREL_BREW between two
    // calls.
    return Programlar::homebrew(*PaketSorgulari::sistem(c, Programlar::paketProgramlari()));
}

// A file that cannot be opened reads as empty. A missing log therefore contains no message, and a
// missing brew.json fails as unreadable JSON.
QByteArray dosyaOku(const QString& yol) {
    QFile f(yol);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class ProgramlarTest : public ::testing::Test {
protected:
    GeciciOrtam o;
    KayitCalistirici c;

    void SetUp() override {
        // The expected names and source texts are English, so the language must not come from the
        // machine that runs the tests.
        o.ayarla("LANG", QStringLiteral("en_US.UTF-8"));
        // The order matters: the user's folder is searched first, and the scan test expects
        // shadow.desktop from there.
        o.ayarla("OMBREL_UYGULAMALAR",
                 veri + QStringLiteral("/kullanici:") + veri + QStringLiteral("/sistem"));
        o.ayarla("OMBREL_BREW", QString());
        o.ayarla("OMBREL_FLATPAK", QStringLiteral("/sahte/flatpak"));
        o.ayarla("OMBREL_APT_MARK", QStringLiteral("/sahte/apt-mark"));
        o.ayarla("OMBREL_DPKG_QUERY", QStringLiteral("/sahte/dpkg-query"));
        // Answers are keyed by the program's path and hold the exit status and the output. The
        // repeated org.other.App row must give one entry, and its empty last column an absent
        // version.
        c.cevaplar[QStringLiteral("/sahte/flatpak")] = {
            0, QStringLiteral(
                   "org.gnome.Maps\tMaps\t44.1\norg.other.App\tOther App\t\norg.other.App\tOther App\t\n")};
        // The architecture suffix stays in the name and id of htop:i386, while its version is
        // found under plain "htop" in the dpkg-query answer. That answer also has zsh, which is
        // not marked as manual and so must not be listed.
        c.cevaplar[QStringLiteral("/sahte/apt-mark")] = {0, QStringLiteral("vim\nhtop:i386\n")};
        c.cevaplar[QStringLiteral("/sahte/dpkg-query")] = {
            0, QStringLiteral("vim\t2:9.0.1378-2\nhtop\t3.2.2-2\nzsh\t5.9\n")};
    }

    // Only calls made through `c` are checked here; a test that uses the real runner leaves
    // nothing in this list.
    void TearDown() override {
        // Every tool's output is read from the pipe, never from a file.
        for (const std::optional<QString>& cikti : c.ciktilar)
            EXPECT_FALSE(cikti) << cikti->toStdString();
    }

    // Reads the log afresh each time. A check that a message is absent has to come before the case
    // that logs it.
    QString gunluk() const { return QString::fromUtf8(dosyaOku(Yol::gunluk())); }

    // A brew stand-in script: `govde` is its shell body.
    QString brewBetigi(const QByteArray& govde) {
        // The body goes into the script as it is, so callers quote their own paths. Each call
        // writes to the same name and replaces the previous script.
        const QString yol = o.dosya(QStringLiteral("bin/brew"), "#!/bin/sh\n" + govde + "\n");
        // The script is started directly as a program, which needs the execute permission.
        QFile::setPermissions(yol, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return yol;
    }
};

} // namespace

TEST_F(ProgramlarTest, RecordReadsOnlyCompleteEntries) {
    Program p{QStringLiteral("app:/a/x.desktop"),
              QStringLiteral("X"),
              Program::Kaynak::flatpak,
              QStringLiteral("/a/x.desktop"),
              QStringLiteral("org.x.X"),
              std::nullopt,
              std::nullopt,
              true};
    const QJsonObject j = p.toJson().toObject();
    // Absent values are left out when writing, not written as null; the second row below shows
    // that null is still accepted when reading.
    EXPECT_FALSE(j.contains(QStringLiteral("surum")));
    EXPECT_FALSE(j.contains(QStringLiteral("brew")));
    EXPECT_EQ(j.value(QStringLiteral("kaynak")).toString(), QStringLiteral("flatpak"));
    // An empty result never equals a record, so this also fails if the entry is refused.
    EXPECT_EQ(Program::fromJson(j), p);

    // The id, name, source and hand-picked flag are required. An unknown source word, a flag given
    // as text or an optional path of the wrong type refuses the whole record, not just that field.
    const struct {
        const char* json;
        bool okunur;
    } durumlar[] = {
        {R"({"id":"cask:a","ad":"A","kaynak":"homebrew","elle":false})", true},
        {R"({"id":"cask:a","ad":"A","kaynak":"homebrew","elle":false,"surum":null})", true},
        {R"({"id":"cask:a","ad":"A","kaynak":"macAppStore","elle":false})", false},
        {R"({"id":"cask:a","ad":"A","kaynak":"homebrew"})", false},
        {R"({"ad":"A","kaynak":"homebrew","elle":false})", false},
        {R"({"id":"cask:a","ad":"A","kaynak":"homebrew","elle":"false"})", false},
        {R"({"id":"cask:a","ad":"A","kaynak":"homebrew","elle":false,"yol":3})", false},
    };
    for (const auto& d : durumlar)
        EXPECT_EQ(Program::fromJson(QJsonDocument::fromJson(d.json).object()).has_value(), d.okunur)
            << d.json;
}

TEST_F(ProgramlarTest, BrewJsonGivesCasksThenFormulaeInstalledOnRequest) {
    const auto h = Programlar::homebrewCoz(dosyaOku(veri + QStringLiteral("/brew.json")));
    ASSERT_TRUE(h);
    // Entries are not sorted at this stage. A cask without a name is called by its token, and a
    // tap formula keeps its full name in the id and the brew field.
    EXPECT_EQ(ozetler(h->girdiler), (std::vector<std::string>{
                                        "Old Kasa|homebrew|cask:kasa-old|-|0.1|kasa-old",
                                        "Kasa Cask|homebrew|cask:kasa|-|1.0|kasa",
                                        "Lonely|homebrew|cask:lonely|-|2.3|lonely",
                                        "nameless|homebrew|cask:nameless|-|-|nameless",
                                        "wget|arac|formula:wget|-|1.21.4|wget",
                                        "homebrew/tap/jq|arac|formula:homebrew/tap/jq|-|-|homebrew/tap/jq",
                                    }));
    // The later cask naming the same file wins; only the file name of a target counts.
    EXPECT_EQ(h->uygulamalar,
              (QHash<QString, QString>{{QStringLiteral("kasa.desktop"), QStringLiteral("kasa")}}));

    // Each of these is something other than one whole JSON object: no text, an array, a warning
    // before the object, a cut-off object and null. They give no result, which differs from an
    // empty one.
    for (const char* bozuk : {"", "[]", "Warning: something\n{}", "{\"casks\":[", "null"})
        EXPECT_FALSE(Programlar::homebrewCoz(bozuk)) << bozuk;
    // Once the top level is an object, lists of the wrong type count as empty instead of failing
    // the read.
    const auto bos = Programlar::homebrewCoz(R"({"casks":{},"formulae":"x"})");
    ASSERT_TRUE(bos);
    EXPECT_TRUE(bos->girdiler.empty());
}

TEST_F(ProgramlarTest, ScanListsDesktopApplicationsAndPackagesSortedByName) {
    // Homebrew's answer comes from this file, which is why no brew command appears among the calls
    // below.
    o.ayarla("OMBREL_BREW_JSON", veri + QStringLiteral("/brew.json"));
    const QString s = veri + QStringLiteral("/sistem/");
    const QString k = veri + QStringLiteral("/kullanici/");
    const auto l = Programlar::bul(c);
    // Sorting ignores case and compares digits as numbers, so "editor 9" precedes "Editor 10". A
    // file in a subfolder joins its parts with a dash: kde/calc.desktop becomes kde-calc. Packages
    // matching a desktop file merge into it: Maps takes its version from Flatpak, and Kasa takes
    // its source from cask kasa, which then has no row of its own. Cask kasa-old lost that file to
    // kasa and stays listed separately.
    EXPECT_EQ(ozetler(l),
              (std::vector<std::string>{
                  ("Actions First|indirme|app:" + s + "actions.desktop|actions|-|-").toStdString(),
                  ("Calc|indirme|app:" + s + "kde/calc.desktop|kde-calc|-|-").toStdString(),
                  ("editor 9|indirme|app:" + s + "editor9.desktop|editor9|-|-").toStdString(),
                  ("Editor 10|indirme|app:" + s + "org.example.Editor.desktop|org.example.Editor|-|-")
                      .toStdString(),
                  "homebrew/tap/jq|arac|formula:homebrew/tap/jq|-|-|homebrew/tap/jq",
                  "htop:i386|apt|apt:htop:i386|-|3.2.2-2|-",
                  ("Kasa|homebrew|app:" + s + "kasa.desktop|kasa|-|kasa").toStdString(),
                  "Lonely|homebrew|cask:lonely|-|2.3|lonely",
                  ("Maps|flatpak|app:" + s + "org.gnome.Maps.desktop|org.gnome.Maps|44.1|-").toStdString(),
                  "nameless|homebrew|cask:nameless|-|-|nameless",
                  "Old Kasa|homebrew|cask:kasa-old|-|0.1|kasa-old",
                  "Other App|flatpak|flatpak:org.other.App|org.other.App|-|-",
                  ("Shadow User|indirme|app:" + k + "shadow.desktop|shadow|-|-").toStdString(),
                  "vim|apt|apt:vim|-|2:9.0.1378-2|-",
                  "wget|arac|formula:wget|-|1.21.4|wget",
              }));
    // The doubled backslashes leave \t and \n as two characters each in the argument; dpkg-query
    // itself turns them into a tab and a line end.
    EXPECT_EQ(c.cagrilar,
              (QStringList{QStringLiteral("/sahte/flatpak list --app --columns=application,name,version"),
                           QStringLiteral("/sahte/apt-mark showmanual"),
                           QStringLiteral("/sahte/dpkg-query -W --showformat=${Package}\\t${Version}\\n")}));
    EXPECT_EQ(l.front().yol, s + QStringLiteral("actions.desktop"));
}

TEST_F(ProgramlarTest, EmptyFolderSettingListsOnlyPackages) {
    // Set but empty means no folders at all, whereas an unset variable brings the default folders.
    o.ayarla("OMBREL_UYGULAMALAR", QString());
    o.ayarla("OMBREL_FLATPAK", QString());
    // A failed version query costs only the versions: its output is ignored and both manual
    // packages remain.
    c.cevaplar[QStringLiteral("/sahte/dpkg-query")] = {2, QStringLiteral("dpkg-query: error")};
    EXPECT_EQ(ozetler(Programlar::bul(c)),
              (std::vector<std::string>{"htop:i386|apt|apt:htop:i386|-|-|-", "vim|apt|apt:vim|-|-|-"}));
}

TEST_F(ProgramlarTest, FailingPackageToolsAreLoggedAndGiveNothing) {
    o.ayarla("OMBREL_UYGULAMALAR", QString());
    c.cevaplar[QStringLiteral("/sahte/flatpak")] = {1, QStringLiteral("error: no remotes")};
    // dpkg-query would still answer here, but versions without a list of manual packages add no
    // entries.
    c.cevaplar[QStringLiteral("/sahte/apt-mark")] = {100, {}};
    EXPECT_TRUE(Programlar::bul(c).empty());
    EXPECT_TRUE(gunluk().contains(QStringLiteral("WARNING: flatpak list failed (1)")));
    EXPECT_TRUE(gunluk().contains(QStringLiteral("WARNING: apt-mark showmanual failed (100)")));
}

TEST_F(ProgramlarTest, BrewRunsThroughEnvWithATimeLimitAndOnlyItsOutputCounts) {
    o.ayarla("OMBREL_BREW", QStringLiteral("/sahte/brew"));
    // The answer is filed under timeout because that is the program the runner starts; brew is
    // only one of its arguments.
    c.cevaplar[QStringLiteral("/usr/bin/timeout")] = {
        0, QString::fromUtf8(dosyaOku(veri + QStringLiteral("/brew.json")))};
    // Four casks and two formulae in the fixture.
    EXPECT_EQ(brew(c).girdiler.size(), 6u);
    ASSERT_EQ(c.cagrilar.size(), 1);
    // After 600 seconds timeout asks brew to stop, and 10 seconds later kills it. Going through
    // env sets the three variables for brew alone.
    EXPECT_EQ(c.cagrilar[0],
              QStringLiteral("/usr/bin/timeout --kill-after=10 600 /usr/bin/env HOMEBREW_NO_AUTO_UPDATE=1 "
                             "HOMEBREW_NO_ANALYTICS=1 HOMEBREW_NO_ENV_HINTS=1 /sahte/brew info "
                             "--json=v2 --installed"));
    // Error output is thrown away so that brew's warnings cannot mix with the JSON.
    EXPECT_EQ(c.hatalar[0], QStringLiteral("/dev/null"));
}

TEST_F(ProgramlarTest, RealBrewWarningsDoNotSpoilTheListButBadOutputDoes) {
    const QByteArray json = veri.toUtf8() + "/brew.json";
    // The real runner starts actual processes, so this covers the separation of the two output
    // streams, which canned answers cannot show.
    Calistirici& sistem = sistemCalistiricisi();

    o.ayarla("OMBREL_BREW", brewBetigi("echo 'Warning: some formulae are outdated' >&2\ncat '" + json + "'"));
    EXPECT_EQ(brew(sistem).girdiler.size(), 6u);
    EXPECT_FALSE(gunluk().contains(QStringLiteral("brew info failed")));

    // The same kind of notice on standard output comes before the JSON and makes it unreadable.
    // The run is logged as failed although its status is 0.
    o.ayarla("OMBREL_BREW", brewBetigi("echo '==> Downloading'\ncat '" + json + "'"));
    EXPECT_TRUE(brew(sistem).girdiler.empty());
    EXPECT_TRUE(gunluk().contains(QStringLiteral("WARNING: brew info failed (0)")));

    // Here the JSON is complete, but a status other than 0 discards it all the same.
    o.ayarla("OMBREL_BREW", brewBetigi("cat '" + json + "'\nexit 3"));
    EXPECT_TRUE(brew(sistem).uygulamalar.isEmpty());
    EXPECT_TRUE(gunluk().contains(QStringLiteral("WARNING: brew info failed (3)")));
}

TEST_F(ProgramlarTest, NoBrewIsSilent) {
    o.ayarla("OMBREL_BREW", QString());
    EXPECT_TRUE(brew(c).girdiler.empty());
    EXPECT_TRUE(c.cagrilar.isEmpty());
    EXPECT_FALSE(gunluk().contains(QStringLiteral("brew")));
}

TEST_F(ProgramlarTest, UserEditsRemoveFoundAndAddHandPickedApplications) {
    const QString editor = veri + QStringLiteral("/sistem/org.example.Editor.desktop");
    const std::vector<Program> bulunan{
        Programlar::elle(editor), // stands in for the scan's entry of the same path
        Program{QStringLiteral("formula:wget"),
                QStringLiteral("wget"),
                Program::Kaynak::arac,
                {},
                {},
                {},
                QStringLiteral("wget"),
                false},
        Program{
            QStringLiteral("apt:vim"), QStringLiteral("vim"), Program::Kaynak::apt, {}, {}, {}, {}, false},
    };
    std::vector<Program> bulunanlar = bulunan;
    // Programlar::elle marks its entry as hand-picked, which a scanned entry is not. Clearing the
    // mark lets the result show which of the two survived.
    bulunanlar[0].elle = false;

    Ayarlar a;
    // Removals are ids and apply to found entries only: apt:vim goes, while the hand-picked
    // Yok.AppImage stays although its id is listed here.
    a.programCikar = {QStringLiteral("apt:vim"), QStringLiteral("app:/opt/Yok.AppImage")};
    // Additions are paths. The editor is already found, so it is not added again and keeps its
    // unmarked entry. The path given twice yields two entries, since additions are compared with
    // the found list and not with each other. In the names, .desktop is dropped but .AppImage is
    // kept.
    a.programEk = {editor, QStringLiteral("/opt/Yok.AppImage"), QStringLiteral("/opt/zz.desktop"),
                   QStringLiteral("/opt/zz.desktop")};
    EXPECT_EQ(ozetler(Programlar::secili(a, bulunanlar, c)),
              (std::vector<std::string>{
                  ("Editor 10|indirme|app:" + editor + "|org.example.Editor|-|-").toStdString(),
                  "wget|arac|formula:wget|-|-|wget",
                  "Yok.AppImage|indirme|app:/opt/Yok.AppImage|-|-|-|elle",
                  "zz|indirme|app:/opt/zz.desktop|-|-|-|elle",
                  "zz|indirme|app:/opt/zz.desktop|-|-|-|elle",
              }));
    EXPECT_TRUE(c.cagrilar.isEmpty()); // a given found list is not scanned again
}

TEST_F(ProgramlarTest, BrewfileAndPlainList) {
    const std::vector<Program> l{
        Program{QStringLiteral("app:/a/kasa.desktop"), QStringLiteral("Kasa"), Program::Kaynak::homebrew,
                QStringLiteral("/a/kasa.desktop"), QStringLiteral("kasa"), QStringLiteral("1.0"),
                QStringLiteral("kasa"), false},
        Program{QStringLiteral("formula:wget"),
                QStringLiteral("wget"),
                Program::Kaynak::arac,
                {},
                {},
                QStringLiteral("1.21"),
                QStringLiteral("wget"),
                false},
        Program{QStringLiteral("flatpak:org.x.X"),
                QStringLiteral("X"),
                Program::Kaynak::flatpak,
                {},
                QStringLiteral("org.x.X"),
                {},
                {},
                false},
        Program{QStringLiteral("apt:vim"),
                QStringLiteral("vim"),
                Program::Kaynak::apt,
                {},
                {},
                QStringLiteral("9"),
                {},
                false},
    };
    // Formulae come before casks whatever the order of the list, and versions are not written.
    EXPECT_EQ(Programlar::brewfile(l), QStringLiteral("brew \"wget\"\ncask \"kasa\"\n"));
    // Flatpak and apt entries have no line in a Brewfile, and without any line there is no final
    // line end either.
    EXPECT_EQ(Programlar::brewfile({l[2], l[3]}), QString());
    // The given order is kept. An absent version leaves no gap, and the brackets hold the brew
    // name or else the kimlik; vim has neither, so it gets no brackets.
    EXPECT_EQ(Programlar::metin(l), QStringLiteral("Kasa 1.0  \u2014  Homebrew (kasa)\n"
                                                   "wget 1.21  \u2014  Command-line tool (Homebrew) (wget)\n"
                                                   "X  \u2014  Flatpak (org.x.X)\n"
                                                   "vim 9  \u2014  Debian package (apt)\n"));
    // Unlike the Brewfile, this text ends with a line end even when the list is empty.
    EXPECT_EQ(Programlar::metin({}), QStringLiteral("\n"));
}

TEST_F(ProgramlarTest, DefaultFoldersFollowXdg) {
    // Removes the setting altogether, since an empty one would mean no folders.
    o.ayarla("OMBREL_UYGULAMALAR", std::nullopt);
    o.ayarla("XDG_DATA_HOME", o.yol(QStringLiteral("veri")));
    // The relative entry is dropped, and /usr/share/ and /usr/share count as one folder, kept at
    // its first place. The data home comes ahead of them all.
    o.ayarla("XDG_DATA_DIRS",
             QStringLiteral("/usr/share/:relative:/var/lib/flatpak/exports/share:/usr/share"));
    EXPECT_EQ(
        Programlar::uygulamaKlasorleri(),
        (QStringList{o.yol(QStringLiteral("veri/applications")), QStringLiteral("/usr/share/applications"),
                     QStringLiteral("/var/lib/flatpak/exports/share/applications")}));
}
