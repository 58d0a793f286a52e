// The main of the window tests: a QApplication on the offscreen platform (unless the environment
// names another, such as xcb under Xvfb), no notifications, and the fixed time zone of every test.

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
    return RUN_ALL_TESTS();
}
