// The live progress file of a server run.

#include "server/SunucuIlerleme.h"

#include "core/Json.h"
#include "tests/support/GeciciOrtam.h"

#include <QFileInfo>
#include <QJsonObject>
#include <gtest/gtest.h>

// kalanSn is the one key whose absence is accepted in these rows. An unknown stage word rejects
// the whole object, whereas the status file keeps the rest of its record when the kind is unknown.
TEST(SunucuIlerlemeTest, DecodingTable) {
    SunucuIlerleme kalansiz;
    kalansiz.asama = SunucuAsamasi::tam;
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
        {"unknown stage", R"({"asama":"yukleme","yuzde":0.5,"bayt":10,"toplam":20,"baslangic":1.7e9})",
         std::nullopt},
    };
    for (const Durum& d : durumlar)
        EXPECT_EQ(SunucuIlerleme::fromJson(QJsonDocument::fromJson(d.json).object()), d.beklenen) << d.ad;
}

TEST(SunucuIlerlemeTest, FileRoundTripAndAbsence) {
    GeciciOrtam o;
    EXPECT_EQ(SunucuIlerleme::yol(), o.durum() + "/sunucu-ilerleme.json");
    EXPECT_FALSE(SunucuIlerleme::oku());

    // A new record stamps baslangic by itself, so the clock is read before and after to bracket
    // it; equal readings are accepted.
    const double once = SunucuIlerleme::simdi();
    SunucuIlerleme i;
    i.asama = SunucuAsamasi::baglaniyor;
    EXPECT_GE(i.baslangic, once);
    EXPECT_LE(i.baslangic, SunucuIlerleme::simdi());
    i.yaz();
    EXPECT_EQ(SunucuIlerleme::oku(), i);
    // An empty kalanSn is left out of the file, not written as null.
    EXPECT_FALSE(jsonDegerOku(SunucuIlerleme::yol())->toObject().contains("kalanSn"));

    // Broken JSON reads like a missing file, and sil must still remove the file although it cannot
    // be decoded.
    o.dosya("durum/sunucu-ilerleme.json", "{");
    EXPECT_FALSE(SunucuIlerleme::oku());
    SunucuIlerleme::sil();
    EXPECT_FALSE(QFileInfo::exists(SunucuIlerleme::yol()));
}

TEST(SunucuIlerlemeTest, EveryStageRoundTripsThroughItsWord) {
    GeciciOrtam o;
    const struct {
        SunucuAsamasi asama;
        const char* metin;
    } durumlar[] = {
        {SunucuAsamasi::baglaniyor, "baglaniyor"}, {SunucuAsamasi::once, "once"},
        {SunucuAsamasi::calisma, "calisma"},       {SunucuAsamasi::tam, "tam"},
        {SunucuAsamasi::saklama, "saklama"},       {SunucuAsamasi::dogrulama, "dogrulama"},
    };
    // The raw word is compared before reading back: a writer and a reader that agreed on a wrong
    // word would pass the round trip alone.
    for (const auto& d : durumlar) {
        SunucuIlerleme i;
        i.asama = d.asama;
        i.yaz();
        EXPECT_EQ(jsonDegerOku(SunucuIlerleme::yol())->toObject().value("asama").toString(), d.metin);
        EXPECT_EQ(SunucuIlerleme::oku(), i) << d.metin;
    }
    // Words match by exact case: "tam" is a stage, "Tam" is none.
    EXPECT_FALSE(SunucuIlerleme::asamaCoz("Tam"));
}
