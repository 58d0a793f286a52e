// The live progress file of a server run.

#include "server/SunucuIlerleme.h"

#include "core/Json.h"
#include "tests/support/GeciciOrtam.h"

#include <QJsonObject>
#include <gtest/gtest.h>

TEST(SunucuIlerlemeTest, DecodingTable) {
    SunucuIlerleme kalansiz;
    kalansiz.asama = "tam";
    kalansiz.yuzde = 0.5;
    kalansiz.bayt = 10;
    kalansiz.toplam = 20;
    kalansiz.baslangic = 1.7e9;
    SunucuIlerleme kalanli = kalansiz;
    kalanli.kalanSn = 42;

    struct Durum {
        const char* ad;
        QByteArray json;
        std::optional<SunucuIlerleme> beklenen;
    } const durumlar[] = {
        {"without kalanSn", R"({"asama":"tam","yuzde":0.5,"bayt":10,"toplam":20,"baslangic":1.7e9})",
         kalansiz},
        {"with kalanSn",
         R"({"asama":"tam","yuzde":0.5,"bayt":10,"toplam":20,"baslangic":1.7e9,"kalanSn":42})", kalanli},
        {"without baslangic", R"({"asama":"tam","yuzde":0.5,"bayt":10,"toplam":20})", std::nullopt},
        {"without asama", R"({"yuzde":0.5,"bayt":10,"toplam":20,"baslangic":1.7e9})", std::nullopt},
        {"text for bytes", R"({"asama":"tam","yuzde":0.5,"bayt":"10","toplam":20,"baslangic":1.7e9})",
         std::nullopt},
    };
    for (const Durum& d : durumlar)
        EXPECT_EQ(SunucuIlerleme::fromJson(QJsonDocument::fromJson(d.json).object()), d.beklenen) << d.ad;
}

TEST(SunucuIlerlemeTest, FileRoundTripAndAbsence) {
    GeciciOrtam o;
    EXPECT_EQ(SunucuIlerleme::yol(), o.durum() + "/sunucu-ilerleme.json");
    EXPECT_FALSE(SunucuIlerleme::oku());

    const double once = SunucuIlerleme::simdi();
    SunucuIlerleme i;
    i.asama = "baglaniyor";
    EXPECT_GE(i.baslangic, once);
    EXPECT_LE(i.baslangic, SunucuIlerleme::simdi());
    ASSERT_FALSE(jsonYaz(i, SunucuIlerleme::yol()));
    EXPECT_EQ(SunucuIlerleme::oku(), i);
    EXPECT_FALSE(jsonDegerOku(SunucuIlerleme::yol())->toObject().contains("kalanSn"));

    o.dosya("durum/sunucu-ilerleme.json", "{");
    EXPECT_FALSE(SunucuIlerleme::oku());
}
