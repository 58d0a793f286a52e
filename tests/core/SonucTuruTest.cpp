/*
 * Checks one table in both directions: each kind gives its word, that word parses back to the
 * kind, and of the four only tamam and bilgi count as success.
 */
#include "core/SonucTuru.h"

#include <gtest/gtest.h>

TEST(SonucTuruTest, EveryKindRoundTripsThroughItsWordAndOtherWordsAreUnknown) {
    const struct {
        SonucTuru tur;
        const char* metin;
        bool basarili;
    } durumlar[] = {
        {SonucTuru::tamam, "tamam", true},
        {SonucTuru::bilgi, "bilgi", true},
        {SonucTuru::dikkat, "dikkat", false},
        {SonucTuru::sorun, "sorun", false},
    };
    for (const auto& d : durumlar) {
        EXPECT_EQ(SonucTurleri::metin(d.tur), d.metin);
        EXPECT_EQ(SonucTurleri::coz(QString::fromLatin1(d.metin)), d.tur) << d.metin;
        EXPECT_EQ(SonucTurleri::basarili(d.tur), d.basarili) << d.metin;
    }
    // Parsing is exact: an empty text, a capital letter or a trailing blank is enough to get no
    // kind.
    for (const char* bilinmeyen : {"", "Tamam", "tamam ", "uyari"})
        EXPECT_FALSE(SonucTurleri::coz(QString::fromLatin1(bilinmeyen))) << bilinmeyen;
}
