// Names as bytes carried in QString: every byte string comes back exactly, and shortening a name
// counts the bytes of its encoding.

#include "platform/YolKodu.h"

#include <QFile>
#include <gtest/gtest.h>

TEST(YolKoduTest, EveryByteStringComesBackExactly) {
    struct Durum {
        const char* ad;
        QByteArray bayt;
        // A valid character of up to three bytes takes one unit, a four-byte one takes two, and
        // each byte that is not valid UTF-8 takes one. "caf\xe9 \xff\xfe" is thus 3 + 1 + 1 + 2 =
        // 7.
        qsizetype birim; // code units of the text
    } const durumlar[] = {
        {"ASCII", "Belgeler/a b.txt", 16},
        {"valid two- and three-byte characters", "\xc3\xa7\xc4\x9f\xe2\x82\xac", 3},
        {"a four-byte character (a surrogate pair)", "\xf0\x9f\x98\x80", 2},
        {"a pair whose low half lies in the escape range (U+10080)", "\xf0\x90\x82\x80", 2},
        {"Latin-1 bytes", "caf\xe9 \xff\xfe", 7},
        {"a lead byte without its continuation", "a\xc3(b", 4},
        {"a sequence cut at the end", "x\xe2\x82", 3},
        {"an overlong slash", "\xc0\xaf", 2},
        {"an encoded surrogate", "\xed\xa0\x80", 3},
        {"above U+10FFFF", "\xf4\x90\x80\x80", 4},
        {"a lone continuation byte", "\x80", 1},
        {"control characters", "a\nb\tc\x01", 6},
        {"empty", "", 0},
    };
    for (const Durum& d : durumlar) {
        const QString metin = YolKodu::metin(d.bayt);
        EXPECT_EQ(YolKodu::bayt(metin), d.bayt) << d.ad;
        // The round trip alone would also pass with a wider escape; the unit count pins it to one
        // unit per byte.
        EXPECT_EQ(metin.size(), d.birim) << d.ad;
    }
    // Valid text decodes as Qt decodes it; an escaped byte is one lone low surrogate.
    EXPECT_EQ(YolKodu::metin(QByteArray("\xc3\xa7")), QString::fromUtf8("\xc3\xa7"));
    // The escape is 0xDC00 plus the byte: 0xDC00 + 0xFF = 0xDCFF.
    EXPECT_EQ(YolKodu::metin(QByteArray("\xff")), QString(QChar(0xDCFF)));
    EXPECT_EQ(YolKodu::kacisBayti(YolKodu::metin(QByteArray("a\xe9")), 1), 0xE9);
    // U+10080 is the pair D800 DC80. Its low half looks like the escape of byte 0x80, but after a
    // high half it belongs to a character, so the answer is -1.
    EXPECT_EQ(YolKodu::kacisBayti(YolKodu::metin(QByteArray("\xf0\x90\x82\x80")), 1), -1);
    // Qt's own conversion is lossy: the reason this mapping exists.
    EXPECT_NE(QFile::encodeName(QFile::decodeName(QByteArray("caf\xe9"))), QByteArray("caf\xe9"));
}

TEST(YolKoduTest, FittingANameCutsTheHeadOnCharacterBoundaries) {
    const QString son = QStringLiteral(" (replaced 2024-03-05 14.30).txt"); // 32 bytes
    struct Durum {
        const char* ad;
        QByteArray govde;
        // The limit in bytes for head and ending together. At 36 the ending's 32 leave 4: "a" and
        // one two-byte character make 3, and a second would make 5. When the ending alone is over
        // the limit, the head goes and the ending itself is cut, here to its first 10 bytes.
        int sinir;
        QByteArray beklenen;
    } const durumlar[] = {
        {"fits whole", "rapor", 255, "rapor (replaced 2024-03-05 14.30).txt"},
        {"ASCII cut", "abcdefgh", 36, "abcd (replaced 2024-03-05 14.30).txt"},
        {"never inside a two-byte character", "a\xc3\xa7\xc3\xa7", 36,
         "a\xc3\xa7 (replaced 2024-03-05 14.30).txt"},
        {"never inside a four-byte character", "\xf0\x9f\x98\x80\xf0\x9f\x98\x80", 39,
         "\xf0\x9f\x98\x80 (replaced 2024-03-05 14.30).txt"},
        {"an escaped byte is one byte", "\xff\xfe\xfd", 34, "\xff\xfe (replaced 2024-03-05 14.30).txt"},
        {"the rest alone too long", "abc", 10, " (replaced"},
    };
    for (const Durum& d : durumlar) {
        // The head is decoded first, so bytes that are no valid UTF-8 reach the cut as escapes.
        const QString r = YolKodu::sigdir(YolKodu::metin(d.govde), son, d.sinir);
        EXPECT_EQ(YolKodu::bayt(r), d.beklenen) << d.ad;
        EXPECT_LE(YolKodu::bayt(r).size(), d.sinir) << d.ad;
    }
}

TEST(YolKoduTest, APathForASentenceKeepsItsHeadAndTailAroundAnEllipsis) {
    const QByteArray uc = "\xe2\x80\xa6";                                    // "…"
    const QByteArray kadin = "\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x92\xbb"; // woman technologist, 11 bytes
    // 8 + 4100 + 10 = 4118 bytes, just over 4096.
    const QByteArray derin = "/home/u/" + QByteArray(4100, 'a') + "/rapor.txt";
    struct Durum {
        const char* ad;
        QByteArray yol;
        // The limit includes the ellipsis's 3 bytes. The head gets half of the rest, rounded up,
        // and the tail gets what the head left unused: at 9, 6 bytes remain, the head's 3 hold one
        // two-byte character, and the tail's 4 hold two. At 40, the 37 left split into 19 and 18.
        // Below 3 not even the ellipsis fits, so the result is empty.
        int sinir;
        QByteArray beklenen;
    } const durumlar[] = {
        {"fits whole to the byte", "abcdefg", 7, "abcdefg"},
        {"ASCII, even halves", "abcdefghij", 7, "ab" + uc + "ij"},
        {"ASCII, the head takes the odd byte", "abcdefghij", 8, "abc" + uc + "ij"},
        {"never inside a two-byte character", "\xc3\xa7\xc3\xa7\xc3\xa7\xc3\xa7\xc3\xa7\xc3\xa7", 9,
         "\xc3\xa7" + uc + "\xc3\xa7\xc3\xa7"},
        {"a letter keeps its combining accent", QByteArray("e\xcc\x81").repeated(4), 10,
         "e\xcc\x81" + uc + "e\xcc\x81"},
        {"an emoji sequence stays whole", kadin + kadin + kadin, 32, kadin + uc + kadin},
        {"an escaped byte is one byte", "\xff\xfe\xfd\xfc\xfb\xfa\xf9\xf8", 7, "\xff\xfe" + uc + "\xf9\xf8"},
        {"a path over 4096 bytes keeps its top folders and its name", derin, 40,
         "/home/u/aaaaaaaaaaa" + uc + "aaaaaaaa/rapor.txt"},
        {"room for the ellipsis only", "abcdef", 3, uc},
        {"no room at all", "abcdef", 2, ""},
    };
    for (const Durum& d : durumlar) {
        const QString r = YolKodu::ortadanKisalt(YolKodu::metin(d.yol), d.sinir);
        EXPECT_EQ(YolKodu::bayt(r), d.beklenen) << d.ad;
        // Whole characters can leave the result shorter than the limit, as with the emoji
        // sequence: 11 + 3 + 11 = 25 of 32 bytes.
        EXPECT_LE(YolKodu::bayt(r).size(), d.sinir) << d.ad;
    }
}
