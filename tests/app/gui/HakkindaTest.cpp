/*
 * Checks the credits first as a list of styled pieces, then as HTML, and last in the window that
 * shows them. krediler builds the pieces from a version, an update host and a licence folder, and
 * html renders them, so most tests pass their own values and need no window. The last test calls
 * goster without a source and therefore depends on the licences installed with the application.
 */
#include "shell/Hakkinda.h"

#include "tests/support/GeciciOrtam.h"

#include <QDialog>
#include <QTextBrowser>
#include <gtest/gtest.h>

namespace {

using Stil = Hakkinda::Parca::Stil;

Hakkinda::Kaynak kaynak(const QString& surum, const QString& lisanslar) {
    return {surum, QStringLiteral("updates.example.org"), lisanslar};
}

} // namespace

// The rule is the prefix "0.", not a small number: "10.2" contains it but does not begin with it,
// and "0" lacks the dot.
TEST(HakkindaTest, OnlyAVersionBeginningWithZeroDotWarnsFirst) {
    struct Durum {
        const char* surum;
        bool uyari;
    } const durumlar[] = {{"0.9.3", true}, {"0.1.0", true}, {"1.0", false}, {"10.2", false}, {"0", false}};
    for (const Durum& d : durumlar) {
        const auto p = Hakkinda::krediler(kaynak(QLatin1String(d.surum), QStringLiteral("/yok")));
        // front() on an empty list is undefined, so the test stops here if nothing was built.
        ASSERT_FALSE(p.empty());
        EXPECT_EQ(p.front().stil == Stil::uyari, d.uyari) << d.surum;
        if (d.uyari) {
            EXPECT_EQ(p.front().metin, QStringLiteral("Early version: please report anything unusual."));
        }
    }
}

TEST(HakkindaTest, LinksStandAloneAndThePrivacyTextNamesTheUpdateHost) {
    const auto p = Hakkinda::krediler(kaynak(QStringLiteral("1.0"), QStringLiteral("/yok")));
    std::vector<Hakkinda::Parca> baglantilar;
    for (const auto& r : p)
        if (r.baglanti.isValid()) baglantilar.push_back(r);
    // The fixed indexes below rely on this count and on the order site, support, privacy, imprint.
    ASSERT_EQ(baglantilar.size(), 4u);
    EXPECT_EQ(baglantilar[0].metin, baglantilar[0].baglanti.host()) << "the site's bare domain";
    EXPECT_TRUE(baglantilar[1].metin.startsWith(QLatin1String("Support: ")));
    EXPECT_EQ(baglantilar[1].baglanti.scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(baglantilar[2].metin, QStringLiteral("Privacy Policy"));
    EXPECT_EQ(baglantilar[3].metin, QStringLiteral("Imprint"));
    const bool hostVar = std::any_of(p.begin(), p.end(), [](const auto& r) {
        return r.stil == Stil::kucuk &&
               r.metin.contains(QLatin1String("only contacts updates.example.org to check"));
    });
    EXPECT_TRUE(hostVar);
    // In the HTML the line break after a link is outside the anchor.
    const QString h = Hakkinda::html(p);
    EXPECT_TRUE(h.contains(QLatin1String("Imprint</a><br>")));
    EXPECT_FALSE(h.contains(QLatin1String("<br></a>")));
}

TEST(HakkindaTest, EachReadableLicenceAddsItsComponentAndAMissingOneIsLeftOut) {
    GeciciOrtam o;
    o.dosya(QStringLiteral("lis/restic-LICENSE.txt"), "BSD text <b>");
    o.dosya(QStringLiteral("lis/gocryptfs-LICENSE.txt"), "MIT text");
    // The bytes ff and fe never occur in valid UTF-8, so this licence cannot be decoded and its
    // component is left out like a missing one.
    o.dosya(QStringLiteral("lis/rsync-LICENSE.txt"), QByteArray("GPL \xff\xfe not UTF-8"));
    const auto p = Hakkinda::krediler(kaynak(QStringLiteral("1.0"), o.yol(QStringLiteral("lis"))));
    auto baslik = std::find_if(p.begin(), p.end(), [](const auto& r) { return r.stil == Stil::baslik; });
    // Stops before the iterator is dereferenced and advanced; starting from end() + 1 would be
    // undefined.
    ASSERT_NE(baslik, p.end());
    EXPECT_EQ(baslik->metin, QStringLiteral("Open-source components"));
    QStringList sonrasi;
    for (auto it = baslik + 1; it != p.end(); ++it)
        sonrasi << it->metin;
    // Two readable licences give two pieces each, a title and the text: 2 * 2 = 4. The undecodable
    // file adds none.
    ASSERT_EQ(sonrasi.size(), 4) << sonrasi.join('|').toStdString();
    EXPECT_TRUE(sonrasi[0].startsWith(QLatin1String("restic "))) << sonrasi[0].toStdString();
    EXPECT_TRUE(sonrasi[0].contains(QLatin1String("BSD 2-Clause")));
    EXPECT_EQ(sonrasi[1], QStringLiteral("BSD text <b>"));
    EXPECT_TRUE(sonrasi[2].startsWith(QLatin1String("gocryptfs (MIT License)")));
    EXPECT_EQ(sonrasi[3], QStringLiteral("MIT text"));
    // The piece keeps the licence text as it was read, and escaping happens only in html. Escaping
    // earlier as well would show the entities to the reader.
    EXPECT_TRUE(Hakkinda::html(p).contains(QLatin1String("BSD text &lt;b&gt;")));

    // This folder was never created, so no component follows and the heading is the last piece.
    const auto hic = Hakkinda::krediler(kaynak(QStringLiteral("1.0"), o.yol(QStringLiteral("yok"))));
    EXPECT_EQ(hic.back().metin, QStringLiteral("Open-source components")) << "the heading stays";
}

TEST(HakkindaTest, TheWindowShowsTheInstalledLicencesAndOpensOnce) {
    GeciciOrtam o;
    QDialog* d = Hakkinda::goster();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->objectName(), QStringLiteral("hakkinda"));
    EXPECT_EQ(Hakkinda::goster(), d) << "a second call brings the open window forward";
    const QString metin = d->findChild<QTextBrowser*>(QStringLiteral("hakkindaKrediler"))->toPlainText();
    for (const char* bilesen : {"Qt ", "restic ", "rsync ", "gocryptfs "})
        EXPECT_TRUE(metin.contains(QLatin1String(bilesen))) << bilesen;
    EXPECT_TRUE(metin.contains(QLatin1String("GNU LESSER GENERAL PUBLIC LICENSE")));
    // goster hands back a window that is still open, so it is not left behind for a later call.
    d->close();
}
