// The readers of a dated copy on a plain folder standing where the image's copies lie: the order
// and filtering of one folder's listing, and the name search's matching, cap and order.

#include "core/Arama.h"
#include "core/Dugum.h"

#include "core/Yol.h"
#include "tests/support/DerinDosya.h"
#include "tests/support/GeciciOrtam.h"

#include <QDir>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

const QString kopya = QStringLiteral("2025-03-01_101500");

QStringList adlar(const std::vector<Dugum::Ptr>& d) {
    QStringList r;
    for (const auto& n : d)
        r << n->ad;
    return r;
}

} // namespace

TEST(DugumTest, ListingSortsFoldersFirstNaturallyAndSkipsDSStore) {
    GeciciOrtam ortam;
    const QString kok = Yol::yedekler() + "/" + kopya + "/Belgeler";
    for (const char* ad : {"a10.txt", "a2.txt", "B.txt", "a.txt", ".DS_Store", ".ds_store", ".gizli", "k10/x",
                           "K2/x", "ic/ic2/derin.txt"})
        DerinDosya::yaz(kok + "/" + ad, "x");
    ASSERT_EQ(::symlink("ic", QFile::encodeName(kok + "/bag").constData()), 0);
    const auto liste = Dugum::oku(kopya, "Belgeler");
    EXPECT_EQ(adlar(liste), (QStringList{"ic", "K2", "k10", ".ds_store", ".gizli", "a.txt", "a2.txt",
                                         "a10.txt", "B.txt", "bag"}));
    for (const auto& n : liste) {
        EXPECT_EQ(n->klasor, n->ad == "ic" || n->ad == "K2" || n->ad == "k10") << n->ad.toStdString();
        EXPECT_EQ(n->id, "Belgeler/" + n->ad);
        EXPECT_EQ(n->kopya, kopya);
    }
    // Children are read once, on first use; a file has none.
    const auto ic = liste[0];
    EXPECT_FALSE(ic->okundu());
    ASSERT_TRUE(ic->cocuklar());
    EXPECT_EQ(adlar(*ic->cocuklar()), QStringList{"ic2"});
    EXPECT_EQ((*ic->cocuklar())[0]->ust(), ic.get());
    EXPECT_FALSE(liste.back()->cocuklar());
    // Nothing outside a dated copy, nothing through a link, nothing for a missing folder.
    QDir().mkpath(Yol::yedekler() + "/.devam/Belgeler");
    const struct {
        QString kopya, rel;
    } bos[] = {
        {".devam", ""}, {"yedekler", ""}, {kopya, "../" + kopya}, {kopya, "Belgeler/bag"}, {kopya, "yok"}};
    for (const auto& b : bos)
        EXPECT_TRUE(Dugum::oku(b.kopya, b.rel).empty())
            << b.kopya.toStdString() << " " << b.rel.toStdString();
    EXPECT_EQ(adlar(Dugum::oku(kopya, "")), QStringList{"Belgeler"});
}

TEST(DugumTest, SearchMatchesWithoutCaseOrAccentsInWalkOrderUpToItsCap) {
    GeciciOrtam ortam;
    const QString kok = Yol::yedekler() + "/" + kopya;
    DerinDosya::yaz(kok + "/Belgeler/R\u00e9sum\u00e9.txt", "x");
    DerinDosya::yaz(kok + "/Belgeler/.DS_Store", "x");
    DerinDosya::yaz(kok + "/Belgeler/alt/resume-2.txt", "x");
    DerinDosya::yaz(kok + "/Belgeler/RESUMES/x", "x");
    const auto r = Arama::ara(kopya, "resume", [] { return false; });
    QStringList idler;
    for (const auto& n : r)
        idler << n->id;
    idler.sort();
    EXPECT_EQ(idler, (QStringList{"Belgeler/RESUMES", "Belgeler/R\u00e9sum\u00e9.txt",
                                  "Belgeler/alt/resume-2.txt"}));
    for (const auto& n : r)
        EXPECT_EQ(n->klasor, n->ad == "RESUMES");
    // The search finds what the tree leaves out.
    ASSERT_EQ(Arama::ara(kopya, ".ds_", [] { return false; }).size(), 1u);
    // 600 matching names: the first 500 of the walk, no more.
    for (int i = 0; i < 600; ++i)
        DerinDosya::yaz(kok + QStringLiteral("/Cok/eslesen-%1").arg(i), "");
    const auto cok = Arama::ara(kopya, "eslesen", [] { return false; });
    EXPECT_EQ(cok.size(), 500u);
}

TEST(DugumTest, SearchWalksEachFolderInNameOrderTheSameEveryTime) {
    // The system lists a folder in an order of its own (reverse creation on tmpfs, a hash on ext4):
    // the results follow a depth-first walk with each folder's names sorted without regard to case.
    GeciciOrtam ortam;
    const QString kok = Yol::yedekler() + "/" + kopya;
    QStringList beklenen;
    for (int i = 0; i < 20; ++i) {
        const QString ad = QStringLiteral("Sira/bul-%1").arg(i, 2, 10, QLatin1Char('0'));
        DerinDosya::yaz(kok + "/" + ad + "/ic-bul-b", "x");
        DerinDosya::yaz(kok + "/" + ad + "/IC-bul-B", "x");
        DerinDosya::yaz(kok + "/" + ad + "/ic-bul-A", "x");
        beklenen << ad << ad + "/ic-bul-A" << ad + "/IC-bul-B" << ad + "/ic-bul-b";
    }
    for (int deneme = 0; deneme < 3; ++deneme) {
        QStringList idler;
        for (const auto& n : Arama::ara(kopya, "bul", [] { return false; }))
            idler << n->id;
        EXPECT_EQ(idler, beklenen);
    }
}
