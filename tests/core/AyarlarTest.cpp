/*
 * Moves settings between the JSON file in a temporary state folder and Ayarlar values, comparing
 * whole values rather than single fields. The decoding tests write raw bytes and load them; the
 * saving tests go through kaydet, whose empty result means success. One rule links them: a single
 * field that does not decode makes the whole file load as defaults, and such a file then blocks
 * every save. The last test covers the names derived from the source folders.
 */
#include "core/Ayarlar.h"

#include "core/Dosya.h"
#include "core/Json.h"
#include "core/Yol.h"
#include "tests/support/GeciciOrtam.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// Writes the bytes directly instead of through kaydet, so that malformed content can reach yukle.
// The folder is made first because opening a file does not create it, and truncation lets one
// table row replace the row before. The otherwise unused parameter makes the caller hold a
// temporary environment.
Ayarlar yukleMetinden(GeciciOrtam& o, const QByteArray& json) {
    QDir().mkpath(Yol::durum());
    QFile f(Yol::ayarlar());
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(json);
    // Closing flushes the buffered bytes before yukle reads the file by its path.
    f.close();
    (void)o;
    return Ayarlar::yukle();
}

} // namespace

TEST(AyarlarTest, DecodingTable) {
    GeciciOrtam o;
    Ayarlar varsayilan;
    Ayarlar kaynakli;
    kaynakli.kaynaklar = {"/ev/Belgeler"};
    Ayarlar seyreltmez;
    seyreltmez.seyrelt = false;
    Ayarlar tamBayt;
    tamBayt.silmeEsigiBayt = 1000;
    Ayarlar saatlik;
    saatlik.sunucu.zamanlama = SunucuAyari::Zamanlama::saatlik;
    saatlik.sunucu.port = 2222;

    // The rejected rows that are JSON objects also carry a good source list. With "seyrelt":"evet"
    // the expected result has no sources at all, which shows that the whole file was dropped and
    // not just the bad field. A null directly in the object or in "sunucu" counts as absent, but
    // inside "saklama" it rejects the file, since all five numbers are required there.
    struct Durum {
        const char* ad;
        QByteArray json;
        Ayarlar beklenen;
    } const durumlar[] = {
        {"empty object", "{}", varsayilan},
        {"unknown keys ignored", R"({"kaynaklar":["/ev/Belgeler"],"bilinmeyen":3})", kaynakli},
        {"null keeps default", R"({"seyrelt":null,"kaynaklar":["/ev/Belgeler"]})", kaynakli},
        {"false taken", R"({"seyrelt":false})", seyreltmez},
        {"whole bytes", R"({"silmeEsigiBayt":1000})", tamBayt},
        {"retention missing a key",
         R"({"kaynaklar":["/ev/Belgeler"],"saklama":{"saatlik":1,"gunluk":2,"haftalik":3,"aylik":4}})",
         varsayilan},
        {"retention null inside",
         R"({"kaynaklar":["/ev/Belgeler"],"saklama":{"saatlik":1,"gunluk":2,"haftalik":3,"aylik":4,"yillik":null}})",
         varsayilan},
        {"retention fraction",
         R"({"kaynaklar":["/ev/Belgeler"],"saklama":{"saatlik":1.5,"gunluk":2,"haftalik":3,"aylik":4,"yillik":0}})",
         varsayilan},
        {"wrong type", R"({"kaynaklar":["/ev/Belgeler"],"seyrelt":"evet"})", varsayilan},
        {"list with a number", R"({"kaynaklar":["/ev/Belgeler", 3]})", varsayilan},
        {"server keys optional", R"({"sunucu":{"zamanlama":"saatlik","port":2222,"heartbeat":null}})",
         saatlik},
        {"unknown schedule", R"({"kaynaklar":["/ev/Belgeler"],"sunucu":{"zamanlama":"haftalik"}})",
         varsayilan},
        {"server wrong type", R"({"kaynaklar":["/ev/Belgeler"],"sunucu":{"port":"23"}})", varsayilan},
        {"not an object", "[1,2]", varsayilan},
        {"not JSON", "{", varsayilan},
    };
    for (const Durum& d : durumlar)
        EXPECT_EQ(yukleMetinden(o, d.json), d.beklenen) << d.ad;

    // Five different numbers, so that two retention keys swapped in decoding would show.
    Ayarlar saklamali =
        yukleMetinden(o, R"({"saklama":{"saatlik":1,"gunluk":2,"haftalik":3,"aylik":4,"yillik":5}})");
    EXPECT_EQ(saklamali.saklama, (Saklama{1, 2, 3, 4, 5}));
}

TEST(AyarlarTest, NoFileGivesDefaults) {
    GeciciOrtam o;
    Ayarlar a = Ayarlar::yukle();
    EXPECT_TRUE(a.kaynaklar.isEmpty());
    // The count and both ends pin the default exclusion list: a pattern added or moved to either
    // end has to be changed here too.
    EXPECT_EQ(a.haric.size(), 15);
    EXPECT_EQ(a.haric.first(), "node_modules/");
    EXPECT_EQ(a.haric.last(), ".fseventsd/");
    EXPECT_EQ(a.imajAdi, "Ombrel.gocryptfs");
    EXPECT_EQ(a.saklama, (Saklama{24, 30, 12, 12, 0}));
}

TEST(AyarlarTest, SavedDefaultsLeaveOutAbsentOptionalsAndRoundTrip) {
    GeciciOrtam o;
    Ayarlar a;
    ASSERT_FALSE(a.kaydet());
    QJsonObject dosya = jsonDegerOku(Yol::ayarlar())->toObject();
    // An optional without a value must leave its key out altogether; a null written in its place
    // would fail here.
    for (const char* k :
         {"diskUUID", "diskSeri", "oncelikListesi", "kurulumBetigi", "kurtulusNotu", "onceKomut"})
        EXPECT_FALSE(dosya.contains(QLatin1String(k))) << k;
    EXPECT_FALSE(dosya.value("sunucu").toObject().contains("anahtar"));
    EXPECT_EQ(dosya.value("sunucu").toObject().value("zamanlama").toString(), "gunluk");

    a.diskUUID = "1234-ABCD";
    a.onceKomut = "/ev/once.sh";
    a.kaynaklar = {"/ev/A", "/ev/B"};
    a.sunucu.heartbeat = "https://hc.example/x";
    // A quota with a fraction, so that storing it as a whole number would break the round trip.
    a.sunucu.kotaGB = 1000.5;
    ASSERT_FALSE(a.kaydet());
    EXPECT_EQ(Ayarlar::yukle(), a);
}

// A file that does not decode loads as the defaults; saving those would wipe the user's setup, so
// every save is refused with the file's name and the file stays byte for byte as it was.
TEST(AyarlarTest, AnUndecodableFileIsNamedAndNeverOverwritten) {
    struct Durum {
        const char* ad;
        QByteArray icerik;
    } const durumlar[] = {
        {"empty", ""},
        {"cut short", R"({"kaynaklar":["/ev/Onemli"],"diskUUID":"X)"},
        {"not JSON", "kaynaklar = /ev/Onemli\n"},
        {"a field of the wrong type", R"({"kaynaklar":["/ev/Onemli"],"diskUUID":"X","seyrelt":"evet"})"},
        {"retention missing a key", R"({"kaynaklar":["/ev/Onemli"],"saklama":{"saatlik":1}})"},
    };
    for (const Durum& d : durumlar) {
        // A new environment for each row, so that the folder listing below cannot pick up files of
        // an earlier row.
        GeciciOrtam o;
        EXPECT_EQ(yukleMetinden(o, d.icerik), Ayarlar()) << d.ad;
        const auto hata = Ayarlar::okumaHatasi();
        ASSERT_TRUE(hata) << d.ad;
        EXPECT_TRUE(hata->contains(Yol::ayarlar())) << hata->toStdString();
        Ayarlar yeni;
        // Differs from the sources in the damaged files, so a save that went through would change
        // the bytes compared below.
        yeni.kaynaklar = {"/ev/Yeni"};
        const auto kayit = yeni.kaydet();
        ASSERT_TRUE(kayit) << d.ad;
        EXPECT_TRUE(kayit->contains(Yol::ayarlar())) << kayit->toStdString();
        // The substitute text keeps a deleted file apart from an empty one, which matters in the
        // row whose content is empty.
        EXPECT_EQ(Dosya::oku(Yol::ayarlar()).value_or("<missing>").toUtf8(), d.icerik) << d.ad;
        // The refused save must leave no temporary or spare file beside the settings, hidden ones
        // included.
        EXPECT_EQ(QDir(Yol::durum()).entryList(QDir::Files | QDir::Hidden), QStringList{"ayarlar.json"})
            << d.ad;
    }
}

// A file that does not exist is no read error, so the first save may create it; the second one
// replaces a file that decodes.
TEST(AyarlarTest, AMissingOrReadableFileCanBeSaved) {
    GeciciOrtam o;
    EXPECT_FALSE(Ayarlar::okumaHatasi());
    Ayarlar a;
    a.kaynaklar = {"/ev/Yeni"};
    ASSERT_EQ(a.kaydet(), std::nullopt);
    EXPECT_FALSE(Ayarlar::okumaHatasi());
    a.kaynaklar << "/ev/Ikinci";
    ASSERT_EQ(a.kaydet(), std::nullopt);
    EXPECT_EQ(Ayarlar::yukle(), a);
}

// Names come from the last path component and are numbered when taken. With /a/X, /b/X 2 and /c/X
// the last one finds both "X" and "X 2" in use and becomes "X 3". Paths stay exactly as given,
// trailing slash included, and a source without a name of its own is left out of the list.
TEST(AyarlarTest, SourceNamesTable) {
    struct Durum {
        const char* ad;
        QStringList kaynaklar;
        std::vector<KaynakAdi> beklenen;
    } const durumlar[] = {
        {"three alike", {"/a/X", "/b/X", "/c/X"}, {{"X", "/a/X"}, {"X 2", "/b/X"}, {"X 3", "/c/X"}}},
        {"numbered name taken",
         {"/a/X", "/b/X 2", "/c/X"},
         {{"X", "/a/X"}, {"X 2", "/b/X 2"}, {"X 3", "/c/X"}}},
        {"trailing slash", {"/a/Belgeler/"}, {{"Belgeler", "/a/Belgeler/"}}},
        {"no own name refused", {"/a/..", "/a/.", "/", "", "/a/Y"}, {{"Y", "/a/Y"}}},
    };
    for (const Durum& d : durumlar) {
        Ayarlar a;
        a.kaynaklar = d.kaynaklar;
        EXPECT_EQ(a.kaynakAdlari(), d.beklenen) << d.ad;
    }
    Ayarlar a;
    a.kaynaklar = {"/a/X", "/b/X"};
    // The lookup goes back from the numbered name to the path, and gives nothing for an unknown
    // name.
    EXPECT_EQ(a.kaynakYolu("X 2"), "/b/X");
    EXPECT_FALSE(a.kaynakYolu("Z"));
    EXPECT_TRUE(Ayarlar::kaynakSorunu("/ev/.."));
    EXPECT_FALSE(Ayarlar::kaynakSorunu("/ev/Belgeler"));
}
