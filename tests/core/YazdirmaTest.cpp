// The texts of a failure message: Qt's strings and byte arrays print as quoted text in every test
// executable, and a record as its JSON, not as the bytes of the object.

#include "core/Surum.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <optional>

TEST(YazdirmaTest, QtTextsPrintAsQuotedTextWithTheirControlCharactersEscaped) {
    struct Satir {
        const char* ad;
        std::string yazilan, beklenen;
    } const satirlar[] = {
        {"a text outside ASCII", ::testing::PrintToString(QStringLiteral("Yedek Diski ğüş")),
         "\"Yedek Diski ğüş\""},
        {"quotes, backslashes, control characters",
         ::testing::PrintToString(QStringLiteral("a\"b\\c\nd\te\x01")), R"("a\"b\\c\nd\te\x01")"},
        {"bytes that are UTF-8", ::testing::PrintToString(QByteArray("disk [1]/ğ\n")), R"("disk [1]/ğ\n")"},
        {"bytes that are not", ::testing::PrintToString(QByteArray("ad \xff\xc4")), R"("ad \xFF\xC4")"},
        {"a list", ::testing::PrintToString(QStringList{QStringLiteral("a"), QStringLiteral("ç")}),
         R"({ "a", "ç" })"},
        {"an optional text", ::testing::PrintToString(std::optional<QString>(QStringLiteral("x"))),
         R"(("x"))"},
    };
    for (const Satir& s : satirlar)
        EXPECT_EQ(s.yazilan, s.beklenen) << s.ad;
}

TEST(YazdirmaTest, AFailingComparisonOfTextsSaysBothTexts) {
    EXPECT_NONFATAL_FAILURE(EXPECT_EQ(QStringLiteral("Yedek"), QStringLiteral("Yedeğ")),
                            "Which is: \"Yedeğ\"");
    EXPECT_NONFATAL_FAILURE(EXPECT_EQ(QByteArray("bir"), QByteArray("iki")), "Which is: \"iki\"");
    // A C string on the other side prints as text, not as its address.
    const char* beklenen = "Yedekler";
    EXPECT_NONFATAL_FAILURE(EXPECT_EQ(QStringLiteral("Yedek"), beklenen), "Which is: \"Yedekler\"");
    EXPECT_NONFATAL_FAILURE(EXPECT_EQ(QByteArray("bir"), beklenen), "Which is: \"Yedekler\"");
}

TEST(YazdirmaTest, ARecordPrintsAsItsJson) {
    const Surum s{QStringLiteral("2024-01-01_000000"), QStringLiteral("2024-01-02_000000"), 3, 60, false};
    const std::string yazilan = ::testing::PrintToString(s);
    EXPECT_EQ(yazilan,
              R"({"boy":3,"klasor":false,"kopya":"2024-01-01_000000","sonKopya":"2024-01-02_000000",)"
              R"("zaman":60})");
    Surum f = s;
    f.boy = 4;
    EXPECT_NONFATAL_FAILURE(EXPECT_EQ(s, f), R"("boy":4)");
}
