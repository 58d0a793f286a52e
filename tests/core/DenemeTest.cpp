/*
 * Exercises the test aids that environment variables switch on: a layout log with timed lines, and
 * a stress run that walks through selections and window widths. GeciciOrtam sets or unsets the
 * variables before each call. The log needs only its own variable, whereas the stress pause also
 * needs OMBREL_DURUM. The walk itself is computed from plain arguments and needs no environment.
 */
#include "core/Deneme.h"

#include "tests/support/GeciciOrtam.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

TEST(DenemeTest, TheLayoutLogStartsEmptyAndTimesEachLine) {
    GeciciOrtam o;
    // The old line must vanish at the first write while the second write appends; otherwise the
    // count below would not be three.
    const QString yol = o.dosya(QStringLiteral("duzen.log"), "a line of an earlier run\n");
    o.ayarla("OMBREL_DUZEN_GUNLUGU", yol);
    o.ayarla("OMBREL_DURUM", std::nullopt); // the log does not need test mode
    Deneme::yaz(QStringLiteral("politika: regular"));
    Deneme::yaz(QStringLiteral("çerçeve=(240.0, 720.0)"));
    QFile f(yol);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList satirlar = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    ASSERT_EQ(satirlar.size(), 3) << "two lines and the final line feed";
    const QRegularExpression bicim(QStringLiteral("^\\d{10}\\.\\d{3} (.*)$"));
    const auto a = bicim.match(satirlar[0]), b = bicim.match(satirlar[1]);
    ASSERT_TRUE(a.hasMatch()) << satirlar[0].toStdString();
    ASSERT_TRUE(b.hasMatch()) << satirlar[1].toStdString();
    EXPECT_EQ(a.captured(1), QStringLiteral("politika: regular"));
    EXPECT_EQ(b.captured(1), QStringLiteral("çerçeve=(240.0, 720.0)"));
}

TEST(DenemeTest, WithoutTheVariableNothingIsWritten) {
    GeciciOrtam o;
    o.ayarla("OMBREL_DUZEN_GUNLUGU", std::nullopt);
    Deneme::yaz(QStringLiteral("x"));
    // The parent folders are missing, and writing must not create them.
    o.ayarla("OMBREL_DUZEN_GUNLUGU", o.yol(QStringLiteral("yok/klasor/duzen.log")));
    Deneme::yaz(QStringLiteral("a folder that does not exist: no log, no failure"));
    EXPECT_FALSE(QFile::exists(o.yol(QStringLiteral("yok/klasor/duzen.log"))));
}

// Zero is a valid pause, so "no run" needs the empty optional. A sign, a fraction, a leading space
// or a number too large for an int gives no run either.
TEST(DenemeTest, TheStressPauseIsAnUnsignedWholeNumberInTestModeOnly) {
    GeciciOrtam o;
    const struct {
        std::optional<QString> deger;
        std::optional<int> bekleme;
    } durumlar[] = {{QStringLiteral("40"), 40},           {QStringLiteral("0"), 0},
                    {std::nullopt, std::nullopt},         {QString(), std::nullopt},
                    {QStringLiteral("-5"), std::nullopt}, {QStringLiteral("2.5"), std::nullopt},
                    {QStringLiteral(" 7"), std::nullopt}, {QStringLiteral("99999999999"), std::nullopt}};
    for (const auto& d : durumlar) {
        o.ayarla("OMBREL_STRES", d.deger);
        EXPECT_EQ(Deneme::stresBeklemesi(), d.bekleme) << d.deger.value_or("<none>").toStdString();
    }
    // Outside test mode there is no run, whatever the variable says.
    o.ayarla("OMBREL_STRES", QStringLiteral("40"));
    // The value 40 was accepted in the table's first row; only the missing OMBREL_DURUM turns it
    // down here.
    o.ayarla("OMBREL_DURUM", std::nullopt);
    EXPECT_EQ(Deneme::stresBeklemesi(), std::nullopt);
}

TEST(DenemeTest, TheStressWalkTakesTheFirstLevelsAndResizesEverySeventhStep) {
    // Two top-level folders: "a" with 10 children, each with 9 of its own; "b" a file.
    auto cocuklar = [](const QString& id) {
        // Offers 10 children and 9 grandchildren, more than the 8 and 6 the walk takes, so that
        // both limits show.
        QStringList r;
        if (id == "b" || id.count('/') >= 2) return r;
        const int n = id.contains('/') ? 9 : 10;
        for (int i = 0; i < n; ++i)
            r << id + "/" + QString::number(i);
        return r;
    };
    const auto liste = Deneme::stresSecimleri({"a", "b"}, cocuklar);
    // No selection, "a", eight children with six of their own each, and "b": 1 + 1 + 56 + 1 = 59
    // entries. Each child takes seven places, so "a/7" stands at 2 + 7 * 7 = 51.
    ASSERT_EQ(liste.size(), 1u + 1 + 8 * (1 + 6) + 1);
    EXPECT_EQ(liste[0], std::nullopt);
    EXPECT_EQ(liste[1], "a");
    EXPECT_EQ(liste[2], "a/0");
    EXPECT_EQ(liste[3], "a/0/0");
    EXPECT_EQ(liste[8], "a/0/5");
    EXPECT_EQ(liste[9], "a/1");
    EXPECT_EQ(liste[2 + 7 * 7], "a/7");
    EXPECT_EQ(liste.back(), "b");
    // The selection cycles; steps 3, 10, 17, ... take the six widths in turn.
    QList<int> genislikler;
    // In 49 steps a width comes up seven times, at 3, 10 and so on up to 45, so the seventh shows
    // the six widths starting over at 820.
    for (quint64 n = 0; n < 7 * 7; ++n) {
        const Deneme::StresAdimi a = Deneme::stresAdimi(n, 5);
        EXPECT_EQ(a.secim, n % 5);
        EXPECT_EQ(a.genislik.has_value(), n % 7 == 3) << n;
        if (a.genislik) genislikler << *a.genislik;
    }
    EXPECT_EQ(genislikler, (QList<int>{820, 900, 1040, 1180, 1320, 1500, 820}));
    // A whole number still gets its one decimal.
    EXPECT_EQ(Deneme::ondalik(820), "820.0");
    EXPECT_EQ(Deneme::ondalik(0.5), "0.5");
}
