#pragma once
// The group of the suite each test runs in, by what its fixture does: a fixture whose tests make a
// real store, mount, user or server, or run the program, registers itself beside its definition,
// and every test of it (its parameterized and typed instances included) runs in that group, with
// that group's time limit; every other test is a unit test (a window test in a window executable).
//
//     class YedeklemeOzellikTest : public ::testing::TestWithParam<ImajTuru> { ... };
//     OMBREL_TEST_GRUBU(YedeklemeOzellikTest, "root");
//     OMBREL_TEST_GRUBU(DiskImajTest.CompactionMeasuresTheVolumesFreeSpaceAndLogs, "root;slow");
//
// The groups: "root" needs root (loop volumes, mounts of encrypted images, other users); "slow" real
// restic, sshd or whole runs of the executable. A test registered in both carries both labels.
// The support classes that make such things (LoopBirim, TestImaji, DenemeKullanici, YerelSshd,
// SunucuDeposu) fail the running test when it runs in the unit or window group (`gercekIsDenetimi`),
// so a fixture that is not registered is found at its first run, not when a loaded machine makes it
// pass a limit. A short run of the executable (an option refused, a text printed) stays a unit test;
// whole backups, restores and updates through it are registered.

#include <optional>
#include <string>

// Registers the tests of `ad` for the groups in `etiketler` (";"-separated). `ad` is a fixture (its
// test suite name, as in TEST_F or INSTANTIATE_TEST_SUITE_P) or one test of it ("Suite.Test").
bool testGrubuKaydet(const char* ad, const char* etiketler);

#define OMBREL_TEST_GRUBU_AD_(a, b) a##b
#define OMBREL_TEST_GRUBU_AD(a, b) OMBREL_TEST_GRUBU_AD_(a, b)
#define OMBREL_TEST_GRUBU(ad, etiketler)                                                                     \
    [[maybe_unused]] static const bool OMBREL_TEST_GRUBU_AD(ombrelTestGrubu_, __COUNTER__) =                 \
        testGrubuKaydet(#ad, etiketler)

namespace TestGrubu {

// The labels a test carries by the registrations made so far, ";"-separated in the order "root",
// "slow", then any other; empty for none. `suite` and `test` are GoogleTest's names ("Turler/F",
// "Test/0").
std::string etiketler(const std::string& suite, const std::string& test);

// Handles the build's listing mode when `argv` asks for it: writes, for every test of this
// executable, its CTest registration with its label, time limit and environment, and returns the
// exit status to end with; none when this is an ordinary run. Call after InitGoogleTest.
//   --ombrel-ctest=FILE --ombrel-yurut=EXECUTABLE --ombrel-dizin=WORKING_DIR
//   --ombrel-sure=UNIT:GUI:LONG (seconds) [--ombrel-gui]
std::optional<int> listeKipi(int argc, char** argv);

} // namespace TestGrubu

// Fails the running test when it runs in the unit or window group (the suite's run sets
// OMBREL_TEST_GRUBU to the test's labels): `ne` ("a loop volume") is real work, which belongs to a
// registered fixture.
void gercekIsDenetimi(const char* ne);
