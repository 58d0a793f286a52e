/*
 * Pins the exact texts of byte counts under the C locale: kilobytes are rounded to whole numbers
 * (1500 gives "2 KB"), while megabytes keep a decimal.
 */
#include "core/Bayt.h"

#include <QLocale>
#include <gtest/gtest.h>

TEST(BaytTest, ByteCountsUseDecimalUnitsAndDropTheFraction) {
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(Bayt::metin(1500.7), Bayt::metin(1500));
    EXPECT_EQ(Bayt::metin(0), "Zero KB");
    EXPECT_EQ(Bayt::metin(1), "1 byte");
    EXPECT_EQ(Bayt::metin(999), "999 bytes");
    EXPECT_EQ(Bayt::metin(1500), "2 KB");
    EXPECT_EQ(Bayt::metin(1500000), "1.5 MB");
    EXPECT_EQ(Bayt::metin(2000000), "2 MB");
    EXPECT_EQ(Bayt::metin(5368709120.0), "5.37 GB");
}
