/*
 * Checks where the application keeps its files and how it treats path texts. The first tests
 * choose the state folder through environment variables and read the paths that derive from
 * Yol::durum. Those values are fixed at first use, so a test changes a variable through
 * GeciciOrtam::ayarla to have the change seen; a plain qputenv is not noticed. The last two tests
 * are tables of pure text work, cleaning a path and joining a relative path to a base it must not
 * leave.
 */
#include "core/Yol.h"

#include "tests/support/GeciciOrtam.h"
#include "tests/support/Program.h"

#include <gtest/gtest.h>

TEST(YolTest, EmptyOrUnsetStateVariableGivesTheDefaultFolder) {
    GeciciOrtam o;
    // Set but empty and not set at all must lead to the same folder.
    for (std::optional<QString> deger : {std::optional<QString>(QString()), std::optional<QString>()}) {
        o.ayarla("OMBREL_DURUM", deger);
        EXPECT_EQ(Yol::durum(), o.ev() + "/.local/share/Dravik Ombrel");
    }
    // Without XDG_DATA_HOME the data folder is still .local/share below the home.
    o.ayarla("XDG_DATA_HOME", std::nullopt);
    o.ayarla("OMBREL_DURUM", std::nullopt);
    EXPECT_EQ(Yol::durum(), o.ev() + "/.local/share/Dravik Ombrel");
}

TEST(YolTest, PathsAreJoinedUncleaned) {
    GeciciOrtam o;
    // The trailing slash is there on purpose: it shows up as "//" in each path, which proves that
    // the parts are joined as plain text.
    o.ayarla("OMBREL_DURUM", QStringLiteral("/x/durum/"));
    EXPECT_EQ(Yol::ayarlar(), "/x/durum//ayarlar.json");
    EXPECT_EQ(Yol::devam(), "/x/durum//imaj/yedekler/.devam");
    EXPECT_EQ(Yol::yenidenSor(), "/x/durum//yeniden-sor");
    EXPECT_EQ(Yol::isKlasoru(), "/x/durum//is");
}

TEST(YolTest, ValuesAreFixedAfterFirstUse) {
    GeciciOrtam o;
    const QString ilk = Yol::durum();
    qputenv("OMBREL_DURUM", "/baska/yer");
    EXPECT_EQ(Yol::durum(), ilk);
    // Paths built on the state folder keep to the first value as well, so one run cannot spread
    // its files over two folders.
    EXPECT_EQ(Yol::mnt(), ilk + "/imaj");
}

TEST(YolTest, ForeignIdentifierMovesOntoTheTestFolderUnlessStateIsSet) {
    GeciciOrtam o;
    o.ayarla("OMBREL_DURUM", std::nullopt);
    // The product's own identifier and a missing one leave the environment alone; only a different
    // identifier gets a folder of its own, named after it.
    Yol::denemeyiAyir(QStringLiteral("com.dravik.ombrel"));
    EXPECT_FALSE(qEnvironmentVariableIsSet("OMBREL_DURUM"));
    Yol::denemeyiAyir(std::nullopt);
    EXPECT_FALSE(qEnvironmentVariableIsSet("OMBREL_DURUM"));
    Yol::denemeyiAyir(QStringLiteral("com.dravik.ombrel.deneme"));
    EXPECT_EQ(qEnvironmentVariable("OMBREL_DURUM"),
              o.ev() + "/.local/share/Dravik Ombrel deneme/com.dravik.ombrel.deneme");

    // An empty value counts as set here and is kept, although Yol::durum treats it like an unset
    // one.
    o.ayarla("OMBREL_DURUM", QString());
    Yol::denemeyiAyir(QStringLiteral("com.dravik.ombrel.deneme"));
    EXPECT_TRUE(qEnvironmentVariableIsSet("OMBREL_DURUM"));
    EXPECT_EQ(qEnvironmentVariable("OMBREL_DURUM"), QString());
}

// The expected labels are built from Yol::kimlik(), so the test holds for whichever identifier the
// build carries.
TEST(YolTest, LabelsUseTheProductIdentifierOfTheBuild) {
    GeciciOrtam o;
    EXPECT_EQ(Yol::ajanEtiketi(), Yol::kimlik() + ".arkaplan");
    EXPECT_EQ(Yol::eskiAjanEtiketi(), Yol::kimlik() + ".ajan");
    EXPECT_EQ(Yol::girisEtiketi(), Yol::kimlik() + ".giris");
}

// Each ".." removes the name before it: in "/a/../../b" the first takes away "a" and the second
// has nothing left to remove, which gives "/b". Names such as "..." or "..b" are ordinary names,
// and an empty result is written as ".".
TEST(YolTest, StandardizedPathTable) {
    const std::pair<const char*, const char*> durumlar[] = {
        {"", "."},
        {"/", "/"},
        {"//", "/"},
        {".", "."},
        {"./", "."},
        {"..", ".."},
        {"../a/../..", "../.."}, // a relative path keeps the ".." it cannot remove
        {"/..", "/"},            // an absolute one drops them at the root
        {"/a/../../b", "/b"},
        {"a//b/./c/", "a/b/c"},
        {"a/b/..", "a"},
        {"a/..", "."},
        {"/a/b/", "/a/b"},
        {"...", "..."},
        {".a/b./..b", ".a/b./..b"},
        {"/ä/ü//ö", "/ä/ü/ö"},
    };
    for (const auto& [girdi, beklenen] : durumlar)
        EXPECT_EQ(Yol::yolDuzelt(QString::fromUtf8(girdi)), QString::fromUtf8(beklenen)) << girdi;
}

// The outcome depends on where the cleaned path ends, not on whether it contains "..". From
// "/a/b", "../b/x" leaves and comes back, so it passes as "/a/b/x". "../bc/x" ends at "/a/bc/x",
// which begins with the text "/a/b" but is not below that folder, so the comparison must respect
// whole names.
TEST(YolTest, SafePathTable) {
    struct Durum {
        const char* taban;
        const char* goreli;
        std::optional<const char*> sonuc;
    } const durumlar[] = {
        {"/a/b", "c/d", "/a/b/c/d"},
        {"/a/b", "c/../../x", std::nullopt}, // climbs above the base
        {"/a/b", "c/../..", std::nullopt},
        {"/a/b", "./c//d/./", "/a/b/c/d"}, // ".", "//" and a trailing "/"
        {"/a/b", "", "/a/b"},              // the base itself
        {"/a/b/", "c", "/a/b/c"},
        {"/a/b", "../bc/x", std::nullopt}, // sibling sharing a text prefix
        {"/a/b", "../b/x", "/a/b/x"},
        {"/a/b", "/etc/passwd", std::nullopt}, // absolute
        {"/", "x", std::nullopt},              // below the root only "/" itself passes
        {"/a//b/.", "c", "/a/b/c"},
    };
    for (const Durum& d : durumlar) {
        auto r = Yol::guvenliYol(QString::fromUtf8(d.taban), QString::fromUtf8(d.goreli));
        if (d.sonuc) {
            // ASSERT and not EXPECT, because the next line reads the value and must not run
            // without one.
            ASSERT_TRUE(r) << d.taban << " + " << d.goreli;
            EXPECT_EQ(*r, QString::fromUtf8(*d.sonuc));
        } else {
            // The message is evaluated only when the check fails, which is when r holds a value to
            // print.
            EXPECT_FALSE(r) << d.taban << " + " << d.goreli << " -> " << r->toStdString();
        }
    }
}
