// The server status file: defaults, required keys, what is written.

#include "server/SunucuDurum.h"

#include "core/Json.h"
#include "tests/support/GeciciOrtam.h"

#include <QJsonObject>
#include <gtest/gtest.h>

TEST(SunucuDurumTest, DecodingTable) {
    SunucuDurum tam;
    tam.sonDeneme = 1.7e9;
    tam.sonBasari = 1.7e9 - 60.5;
    tam.tur = SonucTuru::dikkat;
    tam.baslik = "Başlık";
    tam.aciklama = "Açıklama";
    tam.dosya = 12;
    tam.sonCheck = 1.7e9 - 3600;
    tam.checkTamam = false;
    tam.ilkKosuHizli = true;

    struct Durum {
        const char* ad;
        QByteArray json;
        std::optional<SunucuDurum> beklenen;
    } const durumlar[] = {
        {"required only", R"({"tur":"bilgi","baslik":"","aciklama":"","ilkKosuHizli":false})", SunucuDurum{}},
        {"full",
         R"({"sonDeneme":1.7e9,"sonBasari":1699999939.5,"tur":"dikkat","baslik":"Başlık","aciklama":"Açıklama",
                     "dosya":12,"sonCheck":1699996400,"checkTamam":false,"ilkKosuHizli":true,"yeni":1})",
         tam},
        {"nulls are absent",
         R"({"tur":"bilgi","baslik":"","aciklama":"","ilkKosuHizli":false,"checkTamam":null,"sure":null})",
         SunucuDurum{}},
        {"missing ilkKosuHizli", R"({"tur":"sorun","baslik":"x","aciklama":"y"})", std::nullopt},
        {"missing tur", R"({"baslik":"x","aciklama":"y","ilkKosuHizli":true})", std::nullopt},
        {"null required", R"({"tur":null,"baslik":"x","aciklama":"y","ilkKosuHizli":true})", std::nullopt},
        {"fraction in dosya", R"({"tur":"bilgi","baslik":"","aciklama":"","ilkKosuHizli":false,"dosya":1.5})",
         std::nullopt},
        {"text for a time",
         R"({"tur":"bilgi","baslik":"","aciklama":"","ilkKosuHizli":false,"sonPrune":"dün"})", std::nullopt},
        // The lasting dates survive a kind word this version does not know.
        {"unknown kind", R"({"tur":"uyari","baslik":"","aciklama":"","ilkKosuHizli":false,"sonBasari":5})",
         [] {
             SunucuDurum d;
             d.sonBasari = 5;
             return d;
         }()},
        {"kind of another case", R"({"tur":"Sorun","baslik":"","aciklama":"","ilkKosuHizli":false})",
         SunucuDurum{}},
    };
    for (const Durum& d : durumlar)
        EXPECT_EQ(SunucuDurum::fromJson(QJsonDocument::fromJson(d.json).object()), d.beklenen) << d.ad;
}

TEST(SunucuDurumTest, FileReadsAsDefaultUnlessWhole) {
    GeciciOrtam o;
    EXPECT_EQ(SunucuDurum::yol(), o.durum() + "/sunucu-durum.json");
    EXPECT_EQ(SunucuDurum::oku(), SunucuDurum{});

    // One required key missing: the whole default, not the file with a default filled in.
    o.dosya("durum/sunucu-durum.json", R"({"tur":"tamam","baslik":"Bitti","aciklama":"","sonBasari":5})");
    EXPECT_EQ(SunucuDurum::oku(), SunucuDurum{});

    SunucuDurum d;
    d.tur = SonucTuru::tamam;
    d.sonCheck = 1234.25;
    d.checkTamam = false;
    d.yaz();
    EXPECT_EQ(SunucuDurum::oku(), d);
    EXPECT_EQ(SunucuDurum::oku(), SunucuDurum::oku());

    SunucuDurum{}.yaz();
    const QJsonObject yazilan = jsonDegerOku(SunucuDurum::yol())->toObject();
    EXPECT_EQ(yazilan.keys(), (QStringList{"aciklama", "baslik", "ilkKosuHizli", "tur"}));
}

TEST(SunucuDurumTest, FailedWriteIsIgnored) {
    GeciciOrtam o;
    o.dosya("durum", "a file where the state folder should be");
    SunucuDurum{}.yaz(); // must neither crash nor throw
    EXPECT_EQ(SunucuDurum::oku(), SunucuDurum{});
}
