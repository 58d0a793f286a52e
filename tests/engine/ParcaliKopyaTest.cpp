// The copy of one source by runs side by side: each run's arguments, the source's status from the
// runs' statuses, and the runs' lists joined.

#include "engine/ParcaliKopya.h"
#include "tests/support/GeciciOrtam.h"

#include <QFile>
#include <gtest/gtest.h>

using ParcaliKopya::Secim;

TEST(ParcaliKopyaTest, EachRunSelectsItsNamesAheadOfEveryOtherOption) {
    const struct {
        const char* ad;
        std::vector<QStringList> parcalar;
        std::vector<Secim> secimler;
    } durumlar[] = {
        {"no part: one run of the whole source", {}, {{{}, {"/k/", "/h/"}}}},
        // The rest excludes each part's names, anchored at the root and of any kind; a part copies its
        // names to their own paths below the copy's folder.
        {"two parts",
         {{"a", "b"}, {"c"}},
         {{{"--exclude=/a", "--exclude=/b", "--exclude=/c"}, {"/k/", "/h/"}},
          {{"-R"}, {"/k/./a", "/k/./b", "/h/"}},
          {{"-R"}, {"/k/./c", "/h/"}}}},
        // A name holding wildcard characters matches itself alone.
        {"a name with pattern characters",
         {{"x*[1]?\\y"}},
         {{{"--exclude=/x\\*\\[1]\\?\\\\y"}, {"/k/", "/h/"}}, {{"-R"}, {"/k/./x*[1]?\\y", "/h/"}}}},
        {"a name without them stays as it is",
         {{"a\\b"}},
         {{{"--exclude=/a\\b"}, {"/k/", "/h/"}}, {{"-R"}, {"/k/./a\\b", "/h/"}}}},
    };
    for (const auto& d : durumlar)
        EXPECT_EQ(ParcaliKopya::secimler("/k", "/h/", d.parcalar), d.secimler) << d.ad;
}

TEST(ParcaliKopyaTest, AnyRunsHardFailureEndsTheSourcesCopyOverItemsPassedOver) {
    const struct {
        const char* ad;
        std::vector<int> kodlar;
        std::optional<size_t> ilkHata;
        int kod;
    } durumlar[] = {
        {"all went through", {0, 0, 0}, std::nullopt, 0},
        {"vanished files in one run", {0, 24, 0}, std::nullopt, 24},
        {"unreadable items over vanished ones", {24, 0, 23}, std::nullopt, 23},
        {"a part's hard failure over items passed over", {23, 0, 137}, 2, 137},
        // The first failure in time, not in order: the others ended because of it.
        {"the first failure in time", {20, 0, 11}, 2, 11},
        // A hard failure counts wherever it is, also when no run was named first.
        {"a hard failure of the last run", {0, 24, 12}, std::nullopt, 12},
        {"a hard failure of the rest", {3, 0, 0}, std::nullopt, 3},
    };
    for (const auto& d : durumlar) {
        ParcaliKopya::Kosular k;
        for (int kod : d.kodlar)
            k.sonuclar.push_back(Sonuc{kod, {}});
        k.ilkHata = d.ilkHata;
        EXPECT_EQ(ParcaliKopya::birlesik(k).kod, d.kod) << d.ad;
        EXPECT_EQ(ParcaliKopya::sert(d.kod), d.kod != 0 && d.kod != 23 && d.kod != 24) << d.ad;
    }
}

TEST(ParcaliKopyaTest, TheRunsListsAreJoinedInOrderAndRemoved) {
    GeciciOrtam o;
    const QString hedef = o.dosya("liste.txt", "once\n");
    o.dosya("p0.txt", "sifir\n");
    o.dosya("p2.txt", "iki\n");
    const auto parca = [&o](size_t i) { return o.yol(QStringLiteral("p%1.txt").arg(i)); };
    ParcaliKopya::ekle(hedef, parca, 3);
    QFile f(hedef);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "once\nsifir\niki\n");
    for (size_t i = 0; i < 3; ++i)
        EXPECT_FALSE(QFile::exists(parca(i))) << i;
}
