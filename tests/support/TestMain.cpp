// The main of every test executable: a QCoreApplication for the Qt parts, no notifications, and a
// fixed time zone so that dates in tests read the same everywhere.

#include "tests/support/TestGrubu.h"

#include <QCoreApplication>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    setenv("TZ", "Europe/Berlin", 0);
    tzset();
    setenv("OMBREL_BILDIRIM_YOK", "1", 1);
    QCoreApplication uygulama(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // The build asks each executable for its tests and their groups.
    if (const auto kod = TestGrubu::listeKipi(argc, argv)) return *kod;
    return RUN_ALL_TESTS();
}
