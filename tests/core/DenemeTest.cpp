#include "core/Deneme.h"

#include "tests/support/GeciciOrtam.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

TEST(DenemeTest, TheLayoutLogStartsEmptyAndTimesEachLine) {
    GeciciOrtam o;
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
    o.ayarla("OMBREL_DUZEN_GUNLUGU", o.yol(QStringLiteral("yok/klasor/duzen.log")));
    Deneme::yaz(QStringLiteral("a folder that does not exist: no log, no failure"));
    EXPECT_FALSE(QFile::exists(o.yol(QStringLiteral("yok/klasor/duzen.log"))));
}
