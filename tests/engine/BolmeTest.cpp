// Splitting a source's copy into parts: balance, and the hard links that keep folders together.

#include "engine/Bolme.h"
#include "platform/YolKodu.h"

#include <gtest/gtest.h>

namespace {

struct Durum {
    const char* ad;
    std::map<QByteArray, qint64> klasorler;
    std::vector<std::pair<QByteArray, QByteArray>> baglar;
    size_t enCok;
    std::vector<QStringList> parcalar;
};

} // namespace

TEST(BolmeTest, FoldersAreBalancedOverTheRunsAndHardLinksKeepThemTogether) {
    const Durum durumlar[] = {
        {"one run splits nothing", {{"a", 10}, {"b", 10}}, {}, 1, {}},
        {"no folder, no part", {}, {}, 8, {}},
        // The rest carries the top folder: the three heavy folders get a run each, the light one
        // stays with the rest.
        {"balanced", {{"a", 100}, {"b", 100}, {"c", 100}, {"d", 1}}, {}, 4, {{"a"}, {"b"}, {"c"}}},
        {"more folders than runs",
         {{"a", 50}, {"b", 40}, {"c", 30}, {"d", 20}, {"e", 10}},
         {},
         3,
         {{"a"}, {"b", "e"}}},
        {"a hard link between folders",
         {{"a", 100}, {"b", 100}, {"c", 100}},
         {{"a", "c"}},
         4,
         {{"a", "c"}, {"b"}}},
        {"a folder tied to a top-level file stays in the rest",
         {{"a", 100}, {"b", 100}},
         {{"b", "dosya.txt"}},
         4,
         {{"a"}}},
        {"a chain of links reaching the rest",
         {{"a", 100}, {"b", 100}, {"c", 100}},
         {{"a", "b"}, {"dosya", "b"}},
         4,
         {{"c"}}},
    };
    for (const Durum& d : durumlar) {
        Dagilim dagilim;
        dagilim.klasorler = d.klasorler;
        dagilim.baglar = d.baglar;
        EXPECT_EQ(Bolme::parcalar(dagilim, d.enCok), d.parcalar) << d.ad;
    }
}

TEST(BolmeTest, ANameThatIsNotTextComesBackAsItsBytes) {
    const QByteArray ad("\xff\xfe-klasor", 9);
    Dagilim dagilim;
    dagilim.klasorler = {{ad, 5}};
    const std::vector<QStringList> p = Bolme::parcalar(dagilim, 2);
    ASSERT_EQ(p.size(), 1u);
    ASSERT_EQ(p[0].size(), 1);
    EXPECT_EQ(YolKodu::bayt(p[0][0]), ad);
}
