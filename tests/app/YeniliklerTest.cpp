#include "app/lifecycle/Yenilikler.h"
#include "tests/support/GeciciOrtam.h"

#include <QSettings>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

const QString degisiklikler = QStringLiteral("# Changelog\n"
                                             "\n"
                                             "## [1.3] - 2026-12-01\n"
                                             "- Faster **copies**\n"
                                             "\n"
                                             "## [1.2]\n"
                                             "- First bullet of 1.2\n"
                                             "## [1.2.1]\n"
                                             "- The patch\n"
                                             "## [2.0]\n"
                                             "English line\n"
                                             "<!-- tr -->\n"
                                             "Türkçe satır\n"
                                             "## [3.0]\n"
                                             "   \n"
                                             "<!-- tr -->\n"
                                             "Yalnız Türkçe\n");

} // namespace

TEST(YeniliklerTest, TheSectionOfTheVersionIsCutOut) {
    struct {
        const char* surum;
        bool turkce;
        std::optional<QString> notlar;
    } const durumlar[] = {
        {"1.3", false, QStringLiteral("- Faster **copies**")},
        {"1.2", false, QStringLiteral("- First bullet of 1.2")}, // not the section of 1.2.1
        {"1.2.1", false, QStringLiteral("- The patch")},
        {"1", false, std::nullopt},
        {"2.0", false, QStringLiteral("English line")},
        {"2.0", true, QStringLiteral("Türkçe satır")},
        {"1.3", true, QStringLiteral("- Faster **copies**")}, // no Turkish part: the whole section
        {"3.0", false, std::nullopt},                         // an empty English part
        {"3.0", true, QStringLiteral("Yalnız Türkçe")},
        {"4.0", false, std::nullopt},
    };
    for (const auto& d : durumlar)
        EXPECT_EQ(Yenilikler::metin(degisiklikler, d.surum, d.turkce), d.notlar)
            << d.surum << " " << d.turkce;

    // A heading on the very first line follows no newline and is never found.
    EXPECT_EQ(Yenilikler::metin("## [1.0]\n- a\n", "1.0", false), std::nullopt);
    EXPECT_EQ(Yenilikler::metin("", "1.0", false), std::nullopt);
    EXPECT_EQ(Yenilikler::metin("x\n## [1.0]", "1.0", false), std::nullopt); // heading without a body
}

TEST(YeniliklerTest, TheResourceIsReadFromThePrefix) {
    GeciciOrtam ortam;
    ortam.ayarla("OMBREL_ONEK", ortam.yol("onek"));
    EXPECT_EQ(Yenilikler::metin("1.3"), std::nullopt); // no changelog at all
    ortam.dosya("onek/share/dravik-ombrel/CHANGELOG.md", "\xff\xfe not UTF-8");
    EXPECT_EQ(Yenilikler::metin("1.3"), std::nullopt);
    ortam.dosya("onek/share/dravik-ombrel/CHANGELOG.md", degisiklikler.toUtf8());
    EXPECT_EQ(Yenilikler::metin("1.2.1"), QStringLiteral("- The patch"));
}

TEST(YeniliklerTest, TheNotesAreDueOnceAfterTheVersionChanged) {
    GeciciOrtam ortam;
    QSettings v(ortam.yol("ayarlar.conf"), QSettings::IniFormat);
    struct {
        std::optional<const char*> saklanan;
        const char* calisan;
        bool notlarVar;
        bool gosterilir;
    } const durumlar[] = {
        {std::nullopt, "1.3", true, false}, // first launch: only recorded
        {"1.2", "1.3", true, true},         {"1.3", "1.3", true, false},
        {"1.3", "1.2", true, true}, // any change counts, not only a newer version
        {"1.2", "1.3", false, false},
    };
    for (const auto& d : durumlar) {
        if (d.saklanan)
            v.setValue("sonGorulenSurum", QString::fromLatin1(*d.saklanan));
        else
            v.remove("sonGorulenSurum");
        EXPECT_EQ(Yenilikler::gosterilmeli(v, d.calisan, d.notlarVar), d.gosterilir)
            << d.saklanan.value_or("-") << " " << d.calisan;
        EXPECT_EQ(v.value("sonGorulenSurum").toString(), QString::fromLatin1(d.calisan));
        // The next launch of the same version shows nothing.
        EXPECT_FALSE(Yenilikler::gosterilmeli(v, d.calisan, d.notlarVar));
    }
}

// A home folder that is backed up holds the user defaults: a start that changes nothing in them must
// leave the file as it was, or every backup's question counts it as changed.
TEST(YeniliklerTest, AStartOfTheSameVersionLeavesTheDefaultsFileAsItWas) {
    GeciciOrtam ortam;
    const QString yol = ortam.yol("ayarlar.conf");
    const auto inode = [&] {
        struct stat st {};
        return ::stat(QFile::encodeName(yol).constData(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    {
        QSettings v(yol, QSettings::IniFormat);
        Yenilikler::gosterilmeli(v, "1.3", true);
    }
    const ino_t ilk = inode();
    ASSERT_NE(ilk, ino_t(0));
    for (int i = 0; i < 2; ++i) {
        QSettings v(yol, QSettings::IniFormat);
        EXPECT_FALSE(Yenilikler::gosterilmeli(v, "1.3", true));
    }
    // QSettings writes a new file and renames it into place: the same inode is the same file.
    EXPECT_EQ(inode(), ilk);
    {
        QSettings v(yol, QSettings::IniFormat);
        EXPECT_TRUE(Yenilikler::gosterilmeli(v, "1.4", true));
    }
    EXPECT_NE(inode(), ilk);
}

TEST(YeniliklerTest, TestModeOnlyFollowsItsHook) {
    GeciciOrtam ortam; // test mode
    const QString dosya = ortam.yol("ev/.config/Dravik Ombrel");
    EXPECT_FALSE(Yenilikler::gosterilmeli());
    ortam.ayarla("OMBREL_GOSTER", QStringLiteral("yenilikler"));
    EXPECT_TRUE(Yenilikler::gosterilmeli());
    EXPECT_TRUE(Yenilikler::gosterilmeli());
    EXPECT_FALSE(QFile::exists(dosya)); // the user defaults stay untouched
}

TEST(YeniliklerTest, RowsAreHeadlinesBulletsOrPlainLines) {
    using T = YenilikSatiri::Tur;
    const std::vector<YenilikSatiri> beklenen = {
        {T::baslik, "Yeni"},       {T::madde, "with *emphasis*"}, {T::duz, "  - indented"},
        {T::duz, "## two hashes"}, {T::duz, "#### four"},         {T::duz, "plain"},
        {T::baslik, "### nested"},
    };
    EXPECT_EQ(Yenilikler::satirlar("### Yeni\n- with *emphasis*\n\n  - indented\n## two hashes\n#### four\n"
                                   "\n\nplain\n### ### nested"),
              beklenen);
    EXPECT_TRUE(Yenilikler::satirlar("").empty());
}
