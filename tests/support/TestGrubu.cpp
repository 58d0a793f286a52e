/*
 * Collects registrations of test names with labels while static objects are initialized, and works
 * out from them the labels of any test. `listeKipi` walks all tests GoogleTest knows and writes a
 * CTest entry for each enabled one, with the time limit its labels call for and the labels in
 * OMBREL_TEST_GRUBU. When CTest later runs that test, `gercekIsDenetimi` reads the variable back
 * and fails the test if it does real work in a group without registration.
 */
#include "tests/support/TestGrubu.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <vector>

namespace {

struct Kayit {
    std::string ad;
    std::string etiketler;
};

// A static inside a function is made at its first use. Registrations run from static initializers
// of other source files, in no fixed order between files, and a plain global list might not exist
// yet.
std::vector<Kayit>& kayitlar() {
    static std::vector<Kayit> k;
    return k;
}

// Empty pieces are dropped: "root;;slow" gives two labels, and "60::180" gives two time limits,
// which `listeKipi` then refuses.
std::vector<std::string> bol(const std::string& metin, char ayrac) {
    std::vector<std::string> parcalar;
    std::stringstream s(metin);
    for (std::string p; std::getline(s, p, ayrac);)
        if (!p.empty()) parcalar.push_back(p);
    return parcalar;
}

// A suite of fixture `fikstur`: the fixture's own, an instance of it ("Turler/F") or a type of it ("F/0").
bool fiksturun(const std::string& suite, const std::string& fikstur) {
    // For fixture "F", the suite "Turler/F" counts because a slash stands right before the ending;
    // "Turler/AF" ends in F too but does not count.
    if (suite == fikstur) return true;
    if (suite.size() > fikstur.size() &&
        suite.compare(suite.size() - fikstur.size(), fikstur.size(), fikstur) == 0 &&
        suite[suite.size() - fikstur.size() - 1] == '/')
        return true;
    // The added slash keeps fixture "F" from taking in "F2/0".
    return suite.rfind(fikstur + "/", 0) == 0;
}

// A name without a dot covers the whole fixture. "F.Test" covers that test and its instances such
// as "Test/0", but not "Test2".
bool kayitli(const Kayit& k, const std::string& suite, const std::string& test) {
    const auto nokta = k.ad.find('.');
    if (nokta == std::string::npos) return fiksturun(suite, k.ad);
    const std::string ad = k.ad.substr(nokta + 1);
    return fiksturun(suite, k.ad.substr(0, nokta)) && (test == ad || test.rfind(ad + "/", 0) == 0);
}

void ekle(std::vector<std::string>& liste, const std::string& etiket) {
    for (const std::string& e : liste)
        if (e == etiket) return;
    liste.push_back(etiket);
}

std::string birlestir(const std::vector<std::string>& liste, char ayrac) {
    std::string s;
    for (const std::string& e : liste)
        s += (s.empty() ? "" : std::string(1, ayrac)) + e;
    return s;
}

// A CMake bracket argument holding `metin` as it stands.
std::string koseli(const std::string& metin) {
    // The closing mark must not occur in the text, so the equals signs grow until it does not:
    // "a]=]b" becomes "[==[a]=]b]==]".
    std::string esit = "=";
    while (metin.find("]" + esit + "]") != std::string::npos)
        esit += "=";
    return "[" + esit + "[" + metin + "]" + esit + "]";
}

// The equals sign is part of what is compared, so a longer option name does not match; the first
// match wins.
std::optional<std::string> secenek(int argc, char** argv, const char* ad) {
    const std::string onek = std::string("--") + ad + "=";
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], onek.c_str(), onek.size()) == 0) return std::string(argv[i] + onek.size());
    return std::nullopt;
}

bool bayrak(int argc, char** argv, const char* ad) {
    const std::string b = std::string("--") + ad;
    for (int i = 1; i < argc; ++i)
        if (b == argv[i]) return true;
    return false;
}

} // namespace

// The result is there for the macro, which needs a value to initialize a static variable with: a
// bare call cannot stand outside a function.
bool testGrubuKaydet(const char* ad, const char* etiketler) {
    kayitlar().push_back({ad, etiketler});
    return true;
}

namespace TestGrubu {

std::string etiketler(const std::string& suite, const std::string& test) {
    std::vector<std::string> sonuc;
    for (const Kayit& k : kayitlar())
        if (kayitli(k, suite, test))
            for (const std::string& e : bol(k.etiketler, ';'))
                ekle(sonuc, e);
    // In the order the labels are always written.
    std::vector<std::string> sirali;
    // Registrations "slow;x" and "root" for the same test give "root;slow;x", whichever was made
    // first.
    for (const char* e : {"root", "slow"})
        for (const std::string& s : sonuc)
            if (s == e) sirali.push_back(s);
    for (const std::string& s : sonuc)
        if (s != "root" && s != "slow") ekle(sirali, s);
    return birlestir(sirali, ';');
}

std::optional<int> listeKipi(int argc, char** argv) {
    const auto dosya = secenek(argc, argv, "ombrel-ctest");
    if (!dosya) return std::nullopt;
    const std::string yurut = secenek(argc, argv, "ombrel-yurut").value_or(argv[0]);
    const std::string dizin = secenek(argc, argv, "ombrel-dizin").value_or(".");
    const std::vector<std::string> sureler =
        bol(secenek(argc, argv, "ombrel-sure").value_or("60:60:180"), ':');
    const bool gui = bayrak(argc, argv, "ombrel-gui");
    if (sureler.size() != 3) {
        std::fprintf(stderr, "--ombrel-sure wants UNIT:GUI:LONG\n");
        return 2;
    }
    std::ostringstream cikti;
    const ::testing::UnitTest& birim = *::testing::UnitTest::GetInstance();
    for (int i = 0; i < birim.total_test_suite_count(); ++i) {
        const ::testing::TestSuite& suite = *birim.GetTestSuite(i);
        for (int j = 0; j < suite.total_test_count(); ++j) {
            const ::testing::TestInfo& t = *suite.GetTestInfo(j);
            const std::string s = t.test_suite_name(), ad = t.name();
            // GoogleTest does not run these by default, so an entry for one would start the
            // executable to run nothing.
            if (s.rfind("DISABLED_", 0) == 0 || ad.rfind("DISABLED_", 0) == 0) continue;
            const std::string tam = s + "." + ad;
            std::string etiket = etiketler(s, ad);
            // Chosen before the next line fills in a default, since an empty label is what marks
            // an unregistered test here. With 60:60:180 a "root" test gets 180 and a unit test 60.
            const std::string& sure = etiket.empty() ? sureler[gui ? 1 : 0] : sureler[2];
            if (etiket.empty()) etiket = gui ? "gui" : "unit";
            // Commas, because CMake would take a semicolon as the start of another variable:
            // "root;slow" is passed as "root,slow".
            std::string ortam = "OMBREL_TEST_GRUBU=" + birlestir(bol(etiket, ';'), ',');
            if (gui) ortam += ";QT_QPA_PLATFORM=offscreen";
            // A skipped GoogleTest test ends with status 0, so CTest can tell it from a passed one
            // only by the mark it prints.
            cikti << "add_test(" << koseli(tam) << " " << koseli(yurut) << " "
                  << koseli("--gtest_filter=" + tam) << ")\nset_tests_properties(" << koseli(tam)
                  << " PROPERTIES LABELS " << koseli(etiket) << " TIMEOUT " << sure << " WORKING_DIRECTORY "
                  << koseli(dizin) << " SKIP_REGULAR_EXPRESSION " << koseli("\\[  SKIPPED \\]")
                  << " ENVIRONMENT " << koseli(ortam) << ")\n";
        }
    }
    // Whole or not at all: CTest may read the file while the build writes it.
    const std::string gecici = *dosya + ".yeni";
    {
        // The block closes the file before it is renamed. A failed write returns 1 before the
        // rename, and the list already there stays untouched.
        std::ofstream f(gecici, std::ios::trunc);
        f << cikti.str();
        if (!f.flush()) return 1;
    }
    // The new name differs only by its suffix, so both lie in one folder and the rename replaces
    // the old list in one step.
    return std::rename(gecici.c_str(), dosya->c_str()) == 0 ? 0 : 1;
}

} // namespace TestGrubu

void gercekIsDenetimi(const char* ne) {
    // Without the variable, as in a run by hand, nothing is checked. Only the exact values "unit"
    // and "gui" fail; "root,slow" passes.
    const char* grup = std::getenv("OMBREL_TEST_GRUBU");
    if (!grup || (std::strcmp(grup, "unit") != 0 && std::strcmp(grup, "gui") != 0)) return;
    // Null when no test is running, for instance in a suite's shared setup.
    const ::testing::TestInfo* t = ::testing::UnitTest::GetInstance()->current_test_info();
    ADD_FAILURE()
        << (t ? std::string(t->test_suite_name()) + "." + t->name() : std::string("this test")) << " makes "
        << ne << " but runs in the " << grup
        << " group, whose time limit is for tests that do no real work: register its fixture with "
           "OMBREL_TEST_GRUBU(Fixture, \"root\") (or \"slow\") beside it (tests/support/TestGrubu.h)";
}
