/*
 * Checks the application icon both as Ikon::ciz draws it in memory and as the built program writes
 * it for --ikon. The drawing test samples pixels and counts white ones, so it compares no stored
 * reference picture. The command tests take the expected names and pixel sizes from
 * Ikon::boylar(), then cover a folder that cannot be made and a missing argument.
 */
#include "app/lifecycle/Ikon.h"
#include "tests/support/GeciciOrtam.h"
#include "tests/support/Program.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

namespace {

QByteArray okuHam(const QString& yol) {
    QFile f(yol);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

} // namespace

TEST(IkonTest, EachSizeIsATileWithAWhiteGlyphOnATransparentSquare) {
    for (int s : {16, 32, 128, 1024}) {
        SCOPED_TRACE(s);
        const QImage r = Ikon::ciz(s);
        ASSERT_EQ(r.size(), QSize(s, s));
        EXPECT_EQ(qAlpha(r.pixel(0, 0)), 0);         // outside the tile
        EXPECT_EQ(qAlpha(r.pixel(s - 1, s - 1)), 0); // the rounded corner's far side
        // Both samples lie on the vertical middle line; for s = 16 they are (8, 3) and (8, 12), as
        // the casts cut 3.2 and 12.8.
        const QColor ust = r.pixelColor(s / 2, static_cast<int>(0.2 * s));
        const QColor alt = r.pixelColor(s / 2, static_cast<int>(0.8 * s));
        EXPECT_EQ(ust.alpha(), 255);
        EXPECT_GT(ust.blue(), ust.red());
        EXPECT_GT(ust.green(), alt.green()); // lighter at the top
        int beyaz = 0;
        for (int y = 0; y < s; ++y)
            for (int x = 0; x < s; ++x) {
                const QColor c = r.pixelColor(x, y);
                // Blended edge pixels count only when nearly white. For s = 16 the integer bounds
                // are 3 and 85, so 4 to 84 pixels pass.
                if (c.red() > 240 && c.green() > 240 && c.blue() > 240) ++beyaz;
            }
        // The glyph covers a clear share of the tile at every size.
        EXPECT_GT(beyaz, s * s / 80);
        EXPECT_LT(beyaz, s * s / 3);
    }
}

TEST(IkonTest, TheCommandWritesTheTenFilesIntoANewFolder) {
    GeciciOrtam ortam;
    const QString klasor = ortam.yol("a/b/ikonlar");
    // Loading this text as PNG would give an empty size, so the size check passes only if the
    // first run overwrites it.
    ortam.dosya("a/b/ikonlar/icon_16x16.png", "not an image");
    for (int tur = 0; tur < 2; ++tur) { // a second run replaces the files
        ProgramSonucu r = ombrel({"--ikon", klasor});
        EXPECT_EQ(r.kod, 0) << r.hata.toStdString();
        EXPECT_TRUE(r.cikti.isEmpty());
        QStringList beklenen;
        for (const auto& b : Ikon::boylar()) {
            const QString yol = klasor + "/icon_" + b.ad + ".png";
            beklenen << "icon_" + b.ad + ".png";
            QImage i(yol, "PNG");
            EXPECT_EQ(i.size(), QSize(b.piksel, b.piksel)) << yol.toStdString();
        }
        beklenen.sort();
        EXPECT_EQ(QDir(klasor).entryList(QDir::Files, QDir::Name), beklenen);
    }
    // Two names of one pixel size hold the same picture.
    for (auto [a, b] : {std::pair{"16x16@2x", "32x32"}, {"128x128@2x", "256x256"}, {"256x256@2x", "512x512"}})
        EXPECT_EQ(okuHam(klasor + "/icon_" + a + ".png"), okuHam(klasor + "/icon_" + b + ".png")) << a;
}

TEST(IkonTest, AFolderThatCannotBeMadeFailsAndWritesNothing) {
    GeciciOrtam ortam;
    // A regular file as the parent stops folder creation even for root, whom permissions would not
    // stop.
    ortam.dosya("dosya", "a file where the folder would go");
    ProgramSonucu r = ombrel({"--ikon", ortam.yol("dosya/ikonlar")});
    EXPECT_EQ(r.kod, 1);
    EXPECT_FALSE(r.hata.isEmpty());
    EXPECT_FALSE(QFile::exists(ortam.yol("dosya/ikonlar")));

    r = ombrel({"--ikon"});
    EXPECT_EQ(r.kod, 64);
}
