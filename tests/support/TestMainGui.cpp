// The main of the window tests: a QApplication on the offscreen platform (unless the environment
// names another, such as xcb under Xvfb), no notifications, and the fixed time zone of every test.

#include "tests/support/TestGrubu.h"

#include <QApplication>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    setenv("TZ", "Europe/Berlin", 0);
    tzset();
    setenv("OMBREL_BILDIRIM_YOK", "1", 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication uygulama(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // The build asks each executable for its tests and their groups.
    if (const auto kod = TestGrubu::listeKipi(argc, argv)) return *kod;
    return RUN_ALL_TESTS();
}
