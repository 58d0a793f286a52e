#include "core/Ayarlar.h"

#include "core/Json.h"
#include "core/Yol.h"
#include "tests/support/GeciciOrtam.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

Ayarlar yukleMetinden(GeciciOrtam& o, const QByteArray& json) {
    QDir().mkpath(Yol::durum());
    QFile f(Yol::ayarlar());
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(json);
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

    Ayarlar saklamali =
        yukleMetinden(o, R"({"saklama":{"saatlik":1,"gunluk":2,"haftalik":3,"aylik":4,"yillik":5}})");
    EXPECT_EQ(saklamali.saklama, (Saklama{1, 2, 3, 4, 5}));
}

TEST(AyarlarTest, NoFileGivesDefaults) {
    GeciciOrtam o;
    Ayarlar a = Ayarlar::yukle();
    EXPECT_TRUE(a.kaynaklar.isEmpty());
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
    for (const char* k :
         {"diskUUID", "diskSeri", "oncelikListesi", "kurulumBetigi", "kurtulusNotu", "onceKomut"})
        EXPECT_FALSE(dosya.contains(QLatin1String(k))) << k;
    EXPECT_FALSE(dosya.value("sunucu").toObject().contains("anahtar"));
    EXPECT_EQ(dosya.value("sunucu").toObject().value("zamanlama").toString(), "gunluk");

    a.diskUUID = "1234-ABCD";
    a.onceKomut = "/ev/once.sh";
    a.kaynaklar = {"/ev/A", "/ev/B"};
    a.sunucu.heartbeat = "https://hc.example/x";
    a.sunucu.kotaGB = 1000.5;
    ASSERT_FALSE(a.kaydet());
    EXPECT_EQ(Ayarlar::yukle(), a);
}

TEST(AyarlarTest, UndecodableFileIsKeptAsideBeforeTheNextSave) {
    GeciciOrtam o;
    const QByteArray bozuk = R"({"kaynaklar":["/ev/Onemli"],"diskUUID":"X","saklama":{"saatlik":1}})";
    EXPECT_EQ(yukleMetinden(o, bozuk), Ayarlar());
    Ayarlar yeni;
    yeni.kaynaklar = {"/ev/Yeni"};
    ASSERT_FALSE(yeni.kaydet());
    QStringList kenarda = QDir(Yol::durum()).entryList({"ayarlar.json.bozuk-*"}, QDir::Files);
    ASSERT_EQ(kenarda.size(), 1);
    QFile f(Yol::durum() + "/" + kenarda.first());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), bozuk);
    EXPECT_EQ(Ayarlar::yukle(), yeni);
    // A readable file is simply replaced.
    ASSERT_FALSE(yeni.kaydet());
    EXPECT_EQ(QDir(Yol::durum()).entryList({"ayarlar.json.bozuk-*"}, QDir::Files).size(), 1);
}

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
    EXPECT_EQ(a.kaynakYolu("X 2"), "/b/X");
    EXPECT_FALSE(a.kaynakYolu("Z"));
    EXPECT_TRUE(Ayarlar::kaynakSorunu("/ev/.."));
    EXPECT_FALSE(Ayarlar::kaynakSorunu("/ev/Belgeler"));
}
