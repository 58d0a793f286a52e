// The sections and scales as the window names them: the sidebar's order with titles and symbols,
// the scales' labels and periods, and words that are matched exactly.

#include "ui/main/BolumBilgisi.h"

#include <gtest/gtest.h>

TEST(BolumBilgisiTest, SectionsAndScalesInTheirOrder) {
    QStringList basliklar, simgeler;
    for (const Bolum b : BolumBilgisi::hepsi()) {
        basliklar << BolumBilgisi::baslik(b);
        simgeler << BolumBilgisi::simge(b);
        EXPECT_EQ(Bolumler::bolumCoz(Bolumler::metin(b)), b);
    }
    EXPECT_EQ(basliklar,
              (QStringList{"Overview", "Restore", "Restore from Server", "Replaced Items", "Log"}));
    EXPECT_EQ(simgeler, (QStringList{"externaldrive.fill.badge.timemachine", "clock.arrow.circlepath",
                                     "server.rack", "doc.on.doc", "list.bullet.rectangle"}));

    QStringList adlar;
    QList<std::optional<double>> sureler;
    for (const Olcek o : BolumBilgisi::olcekler()) {
        adlar << BolumBilgisi::ad(o);
        sureler << BolumBilgisi::sure(o);
        EXPECT_EQ(Bolumler::olcekCoz(Bolumler::metin(o)), o);
    }
    EXPECT_EQ(adlar, (QStringList{"Day", "Week", "Month", "Year", "All"}));
    EXPECT_EQ(sureler, (QList<std::optional<double>>{86400, 604800, 2678400, 31622400, std::nullopt}));

    for (const char* kelime : {"Genel", "month", "genel ", ""}) {
        EXPECT_FALSE(Bolumler::bolumCoz(QLatin1String(kelime))) << kelime;
        EXPECT_FALSE(Bolumler::olcekCoz(QLatin1String(kelime))) << kelime;
    }
}
