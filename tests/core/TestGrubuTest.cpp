// The matcher that gives each test the groups of its registrations: a fixture's registration holds
// its parameterized and typed instances, a test's registration its own instances, and nothing else.

#include "tests/support/TestGrubu.h"

#include <gtest/gtest.h>

// Fixtures of no real test, registered only for the table below.
OMBREL_TEST_GRUBU(GrupSinamaF, "root");
OMBREL_TEST_GRUBU(GrupSinamaT.Tek, "slow");
OMBREL_TEST_GRUBU(GrupSinamaIkisi, "slow");
OMBREL_TEST_GRUBU(GrupSinamaIkisi.Tek, "root");
OMBREL_TEST_GRUBU(GrupSinamaSira, "slow;root");
OMBREL_TEST_GRUBU(GrupSinamaBaska, "gui;root");

TEST(TestGrubuTest, EachTestGetsTheGroupsOfItsFixtureAndItsOwnRegistration) {
    struct Satir {
        const char* ne;
        const char* suite;
        const char* test;
        const char* etiketler;
    } const satirlar[] = {
        {"the registered fixture", "GrupSinamaF", "Herhangi", "root"},
        {"an instance of it", "Turler/GrupSinamaF", "Herhangi/0", "root"},
        {"a type of it", "GrupSinamaF/0", "Herhangi", "root"},
        {"a fixture whose name ends like it", "BaskaGrupSinamaF", "Herhangi", ""},
        {"an instance of such a fixture", "Turler/BaskaGrupSinamaF", "Herhangi", ""},
        {"a fixture whose name begins like it", "GrupSinamaF2", "Herhangi", ""},
        {"the registered test", "GrupSinamaT", "Tek", "slow"},
        {"an instance of the registered test", "Turler/GrupSinamaT", "Tek/3", "slow"},
        {"another test of its fixture", "GrupSinamaT", "Baska", ""},
        {"a test whose name begins like it", "GrupSinamaT", "Tekrar", ""},
        {"a test whose instance begins like it", "GrupSinamaT", "Tekrar/0", ""},
        {"fixture and test registered", "GrupSinamaIkisi", "Tek", "root;slow"},
        {"only the fixture's of the others", "GrupSinamaIkisi", "Baska", "slow"},
        {"labels in their fixed order", "GrupSinamaSira", "Herhangi", "root;slow"},
        {"another label after root and slow", "GrupSinamaBaska", "Herhangi", "root;gui"},
        {"a fixture nobody registered", "Kayitsiz", "Herhangi", ""},
    };
    for (const Satir& s : satirlar)
        EXPECT_EQ(TestGrubu::etiketler(s.suite, s.test), s.etiketler) << s.ne;
}
