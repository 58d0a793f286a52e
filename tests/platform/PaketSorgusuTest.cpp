// The package queries of a Debian system through a recording runner: what each manager is asked,
// how its lists are read, and that an absent manager is never run.

#include "platform/linux/SistemPaketSorgusu.h"

#include "platform/fake/KayitCalistirici.h"

#include <gtest/gtest.h>

namespace {

// The recorder keys both its answers and its call log by these paths, so nothing under /x has to
// exist.
const PaketProgramlari hepsi{QStringLiteral("/x/flatpak"), QStringLiteral("/x/apt-mark"),
                             QStringLiteral("/x/dpkg-query")};

} // namespace

TEST(PaketSorgusuTest, AbsentManagersGiveNoneAndRunNothing) {
    KayitCalistirici c;
    // With no program paths set, each query must give an empty optional, not a list with a status.
    SistemPaketSorgusu s(c, PaketProgramlari{});
    EXPECT_FALSE(s.uygulamalar());
    EXPECT_FALSE(s.elleKurulanlar());
    EXPECT_FALSE(s.homebrew());
    EXPECT_TRUE(c.cagrilar.isEmpty());
}

TEST(PaketSorgusuTest, FlatpakListGivesEachApplicationOnceWithItsNameAndVersion) {
    KayitCalistirici c;
    // The answer holds a repeated application, a blank line and one with empty columns: the repeat
    // and the blank line are dropped, while org.a.B stays with an empty name and version.
    c.cevaplar["/x/flatpak"] = {0, "org.gnome.Maps\tMaps\t44.1\norg.a.B\t\t\n\norg.gnome.Maps\tMaps\t44.1\n"};
    SistemPaketSorgusu s(c, hepsi);
    const auto l = s.uygulamalar();
    ASSERT_TRUE(l);
    EXPECT_EQ(l->kod, 0);
    EXPECT_EQ(l->paketler,
              (std::vector<KuruluPaket>{{"org.gnome.Maps", "Maps", "44.1"}, {"org.a.B", "", ""}}));
    EXPECT_EQ(c.cagrilar, QStringList{"/x/flatpak list --app --columns=application,name,version"});
}

TEST(PaketSorgusuTest, ManualPackagesTakeTheirVersionsAlsoAcrossArchitectures) {
    const struct {
        const char* ad;
        Sonuc dpkg;
        std::vector<KuruluPaket> beklenen;
    } durumlar[] = {
        {"versions",
         {0, "vim\t2:9.0\nhtop\t3.2.2\nlibc6:i386\t2.36\n"},
         {{"vim", "", "2:9.0"}, {"htop:i386", "", "3.2.2"}, {"libc6:i386", "", "2.36"}}},
        {"failed version query",
         {2, "dpkg-query: error"},
         {{"vim", "", ""}, {"htop:i386", "", ""}, {"libc6:i386", "", ""}}},
    };
    for (const auto& d : durumlar) {
        KayitCalistirici c;
        // vim is listed twice but expected once. dpkg-query may name htop:i386 plainly as htop,
        // yet its version 3.2.2 must still be found; libc6:i386 matches with its suffix.
        c.cevaplar["/x/apt-mark"] = {0, "vim\nhtop:i386\nlibc6:i386\nvim\n"};
        // A failing version query costs only the versions: the packages stay, and the error text
        // is not read as one.
        c.cevaplar["/x/dpkg-query"] = d.dpkg;
        SistemPaketSorgusu s(c, hepsi);
        const auto l = s.elleKurulanlar();
        ASSERT_TRUE(l) << d.ad;
        EXPECT_EQ(l->paketler, d.beklenen) << d.ad;
    }
}

TEST(PaketSorgusuTest, FailedListGivesItsStatusAndNoPackages) {
    KayitCalistirici c;
    c.cevaplar["/x/flatpak"] = {1, "error: no remotes"};
    // This output would parse as a package, so only the status 100 can keep the list empty.
    c.cevaplar["/x/apt-mark"] = {100, "vim\n"};
    SistemPaketSorgusu s(c, hepsi);
    const auto f = s.uygulamalar();
    const auto a = s.elleKurulanlar();
    // A manager that ran and failed still gives a value, which sets it apart from an absent one.
    ASSERT_TRUE(f && a);
    EXPECT_EQ(f->kod, 1);
    EXPECT_TRUE(f->paketler.empty());
    EXPECT_EQ(a->kod, 100);
    EXPECT_TRUE(a->paketler.empty());
    // No version query after a failed list.
    EXPECT_EQ(c.cagrilar.size(), 2);
}
