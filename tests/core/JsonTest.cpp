/*
 * Checks writing JSON to disk, reading it back, and decoding single fields and dates. The writer
 * returns an error value that is empty on success, and the reader returns an empty result when
 * nothing usable was found. The field decoders return whether the input was acceptable and put the
 * value in an output argument.
 */
#include "core/Json.h"

#include "tests/support/GeciciOrtam.h"

#include <QFile>
#include <QJsonArray>
#include <QTimeZone>
#include <cmath>
#include <gtest/gtest.h>
#include <unistd.h>

TEST(JsonTest, WriteCreatesFoldersEscapesSlashesAndReadsBack) {
    GeciciOrtam o;
    const QString yol = o.yol("a/b/c/kayit.json");
    QJsonObject kayit{{"yol", "/Users/me/Belgeler"}, {"z", 1}, {"a", true}};
    ASSERT_FALSE(jsonDegerYaz(kayit, yol));
    QFile f(yol);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray veri = f.readAll();
    EXPECT_TRUE(veri.contains(R"("\/Users\/me\/Belgeler")"));
    // The object was built with "z" before "a", so this order shows that keys are written sorted.
    EXPECT_LT(veri.indexOf("\"a\""), veri.indexOf("\"z\""));
    EXPECT_TRUE(veri.contains('\n'));
    auto geri = jsonDegerOku(yol);
    ASSERT_TRUE(geri);
    EXPECT_EQ(geri->toObject(), kayit);
}

TEST(JsonTest, NonFiniteNumberFailsAndLeavesTheOldFileWhole) {
    GeciciOrtam o;
    const QString yol = o.yol("k.json");
    ASSERT_FALSE(jsonDegerYaz(QJsonObject{{"n", 1}}, yol));
    // JSON has no form for NaN, so the write must fail, and it must do so without touching the
    // contents already stored.
    auto hata = jsonDegerYaz(QJsonObject{{"n", std::nan("")}}, yol);
    EXPECT_TRUE(hata);
    EXPECT_EQ(jsonDegerOku(yol)->toObject(), (QJsonObject{{"n", 1}}));
}

TEST(JsonTest, UnreadableEmptyOrBrokenFilesReadAsAbsent) {
    GeciciOrtam o;
    EXPECT_FALSE(jsonDegerOku(o.yol("yok.json")));
    EXPECT_FALSE(jsonDegerOku(o.dosya("bos.json", "")));
    EXPECT_FALSE(jsonDegerOku(o.dosya("bozuk.json", "{\"a\":")));
}

TEST(JsonTest, StrictDecodersKeepDefaultsForMissingAndNullAndRefuseWrongTypes) {
    QJsonObject o{{"n", QJsonValue::Null}, {"k", 2.5}, {"t", 7}, {"s", "x"}};
    qint64 n = 5;
    EXPECT_TRUE(Json::tamSayi(o, "n", n));
    EXPECT_TRUE(Json::tamSayi(o, "yok", n));
    // Null and a missing key both count as success but leave the output alone, so the caller's 5
    // survives as the default.
    EXPECT_EQ(n, 5);
    EXPECT_FALSE(Json::tamSayi(o, "k", n));
    EXPECT_FALSE(Json::tamSayi(o, "s", n));
    EXPECT_TRUE(Json::tamSayi(o, "t", n));
    EXPECT_EQ(n, 7);
    QString s;
    // A number is refused as text, not converted to "7".
    EXPECT_FALSE(Json::metin(o, "t", s));
    EXPECT_TRUE(Json::metin(o, "s", s));
    EXPECT_EQ(s, "x");
}

TEST(JsonTest, DatesAreSecondsSince2001) {
    // 978307200 is the Unix time of midnight UTC on 1 January 2001, so 90 seconds later must
    // become 90.0 and convert back to the same moment.
    QDateTime t = QDateTime::fromSecsSinceEpoch(978307200 + 90, Qt::UTC);
    EXPECT_DOUBLE_EQ(Json::tarihSayisi(t), 90.0);
    EXPECT_EQ(Json::sayidanTarih(90.0), t);
}
