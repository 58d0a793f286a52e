#include "core/Json.h"

#include "tests/support/GeciciOrtam.h"

#include <QFile>
#include <QJsonArray>
#include <QLocale>
#include <QTimeZone>
#include <cmath>
#include <gtest/gtest.h>
#include <unistd.h>

TEST(JsonTest, SafePathTable) {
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
        auto r = guvenliYol(QString::fromUtf8(d.taban), QString::fromUtf8(d.goreli));
        if (d.sonuc) {
            ASSERT_TRUE(r) << d.taban << " + " << d.goreli;
            EXPECT_EQ(*r, QString::fromUtf8(*d.sonuc));
        } else {
            EXPECT_FALSE(r) << d.taban << " + " << d.goreli << " -> " << r->toStdString();
        }
    }
}

TEST(JsonTest, WriteCreatesFoldersEscapesSlashesAndReadsBack) {
    GeciciOrtam o;
    const QString yol = o.yol("a/b/c/kayit.json");
    QJsonObject kayit{{"yol", "/Users/me/Belgeler"}, {"z", 1}, {"a", true}};
    ASSERT_FALSE(jsonDegerYaz(kayit, yol));
    QFile f(yol);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray veri = f.readAll();
    EXPECT_TRUE(veri.contains(R"("\/Users\/me\/Belgeler")"));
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
    auto hata = jsonDegerYaz(QJsonObject{{"n", std::nan("")}}, yol);
    EXPECT_TRUE(hata);
    EXPECT_EQ(jsonDegerOku(yol)->toObject(), (QJsonObject{{"n", 1}}));
}

TEST(JsonTest, UnreadableEmptyOrBrokenFilesReadAsAbsent) {
    GeciciOrtam o;
    EXPECT_FALSE(jsonDegerOku(o.yol("yok.json")));
    EXPECT_FALSE(jsonDegerOku(o.dosya("bos.json", "")));
    EXPECT_FALSE(jsonDegerOku(o.dosya("bozuk.json", "{\"a\":")));
    EXPECT_FALSE(oku(o.dosya("gecersiz.txt", "\xff\xfe abc")));
    EXPECT_EQ(oku(o.dosya("iyi.txt", "şç")), QStringLiteral("şç"));
    // A folder where a file is expected cannot be read even by root.
    EXPECT_FALSE(oku(o.kok()));
}

TEST(JsonTest, ByteCountsUseDecimalUnitsAndDropTheFraction) {
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(bayt(1500.7), bayt(1500));
    EXPECT_EQ(bayt(0), "Zero KB");
    EXPECT_EQ(bayt(1), "1 byte");
    EXPECT_EQ(bayt(999), "999 bytes");
    EXPECT_EQ(bayt(1500), "2 KB");
    EXPECT_EQ(bayt(1500000), "1.5 MB");
    EXPECT_EQ(bayt(2000000), "2 MB");
    EXPECT_EQ(bayt(5368709120.0), "5.37 GB");
}

TEST(JsonTest, StrictDecodersKeepDefaultsForMissingAndNullAndRefuseWrongTypes) {
    QJsonObject o{{"n", QJsonValue::Null}, {"k", 2.5}, {"t", 7}, {"s", "x"}};
    qint64 n = 5;
    EXPECT_TRUE(Json::tamSayi(o, "n", n));
    EXPECT_TRUE(Json::tamSayi(o, "yok", n));
    EXPECT_EQ(n, 5);
    EXPECT_FALSE(Json::tamSayi(o, "k", n));
    EXPECT_FALSE(Json::tamSayi(o, "s", n));
    EXPECT_TRUE(Json::tamSayi(o, "t", n));
    EXPECT_EQ(n, 7);
    QString s;
    EXPECT_FALSE(Json::metin(o, "t", s));
    EXPECT_TRUE(Json::metin(o, "s", s));
    EXPECT_EQ(s, "x");
}

TEST(JsonTest, DatesAreSecondsSince2001) {
    QDateTime t = QDateTime::fromSecsSinceEpoch(978307200 + 90, Qt::UTC);
    EXPECT_DOUBLE_EQ(Json::tarihSayisi(t), 90.0);
    EXPECT_EQ(Json::sayidanTarih(90.0), t);
}
