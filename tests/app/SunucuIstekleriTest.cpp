// The requests of the server windows without a server: the password rule on an in-memory store,
// the offer of another computer's name, and failures that stay with the sheet they began in.

#include "app/model/SunucuIstekleri.h"

#include "app/model/Model.h"
#include "core/Ayarlar.h"
#include "server/DepoParola.h"
#include "platform/fake/KayitParolaDeposu.h"
#include "tests/support/GeciciOrtam.h"

#include <QSignalSpy>
#include <gtest/gtest.h>
#include <optional>

namespace {

std::optional<QString> saklanan(const KayitParolaDeposu& gizli, const QString& depo) {
    const auto it = gizli.ogeler.find({DepoParola::servis(), depo});
    if (it == gizli.ogeler.end()) return std::nullopt;
    return it->second;
}

Snapshot snapshot(const QString& host) {
    Snapshot s;
    s.hostname = host;
    return s;
}

} // namespace

// A password that does not open the repository never costs the user the one stored before.
TEST(SunucuIstekleriTest, AFailedAttemptPutsBackThePasswordStoredBefore) {
    GeciciOrtam o;
    const QString depo = QStringLiteral("sftp:u@h:ombrel");
    const QString kaydedilemedi = QStringLiteral("The password could not be saved in the keyring.");
    const struct {
        const char* ad;
        std::optional<QString> onceki;
        QString yeni;
        bool acar;      // the attempt succeeds
        int kaydetKodu; // the store's exit status
        std::optional<QString> hata;
        std::optional<QString> sonra;
        int deneme;               // attempts run
        bool sonraReddet = false; // the store refuses from the attempt on
    } durumlar[] = {
        {"a failure puts the old one back", "eski", "yeni", false, 0, "olmadi", "eski", 1},
        {"a success keeps the new one", "eski", "yeni", true, 0, std::nullopt, "yeni", 1},
        {"nothing stored before: the new one stays", std::nullopt, "yeni", false, 0, "olmadi", "yeni", 1},
        {"the same password fails", "ayni", "ayni", false, 0, "olmadi", "ayni", 1},
        {"a store that refuses: no attempt", "eski", "yeni", true, 1, kaydedilemedi, "eski", 0},
        {"a line break never stores: no attempt", "eski", "ye\nni", true, 0, kaydedilemedi, "eski", 0},
        {"an old one that cannot be put back is said", "eski", "yeni", false, 0,
         "olmadi The password stored before could not be put back in the keyring: the one just typed stays "
         "stored.",
         "yeni", 1, true},
    };
    for (const auto& d : durumlar) {
        SCOPED_TRACE(d.ad);
        KayitParolaDeposu gizli;
        if (d.onceki) gizli.ogeler[{DepoParola::servis(), depo}] = *d.onceki;
        gizli.kaydetKodu = d.kaydetKodu;
        int deneme = 0;
        const auto hata =
            SunucuIstekleri::parolaIleDene(depo, d.yeni, &gizli, [&]() -> std::optional<QString> {
                ++deneme;
                if (d.sonraReddet) gizli.kaydetKodu = 1;
                if (saklanan(gizli, depo) != d.yeni) return QStringLiteral("not stored before the attempt");
                if (d.acar) return std::nullopt;
                return QStringLiteral("olmadi");
            });
        EXPECT_EQ(hata, d.hata);
        EXPECT_EQ(deneme, d.deneme);
        EXPECT_EQ(saklanan(gizli, depo), d.sonra);
    }
}

// Another computer's name is offered only when none of this computer's snapshots is there, and it
// is the newest snapshot's.
TEST(SunucuIstekleriTest, AnotherComputersNameIsOfferedOnlyWithoutSnapshotsOfOurOwn) {
    const struct {
        QStringList hostlar; // oldest first
        std::optional<QString> beklenen;
    } durumlar[] = {
        {{}, std::nullopt},
        {{"biz"}, std::nullopt},
        {{"eski-pc", "biz", "yeni-pc"}, std::nullopt},
        {{"eski-pc", "yeni-pc"}, "yeni-pc"},
        {{"eski-pc", ""}, "eski-pc"},
    };
    for (const auto& d : durumlar) {
        QList<Snapshot> liste;
        for (const QString& h : d.hostlar)
            liste << snapshot(h);
        EXPECT_EQ(SunucuIstekleri::digerHost(liste, "biz"), d.beklenen) << d.hostlar.join(',').toStdString();
    }
}

// A sheet's failure shows in that sheet only, never in one opened after it; the password rule holds
// all the same, and nothing is switched on or saved.
TEST(SunucuIstekleriTest, AFailureStaysWithItsSheetAndSavesNothing) {
    GeciciOrtam o;
    ModelOrtami mo;
    mo.zamanlayici = false;
    Model m(mo);
    KayitParolaDeposu gizli;
    const QString depo = m.ayarlar().sunucu.depo(); // no address: the server engine refuses at once
    gizli.ogeler[{DepoParola::servis(), depo}] = QStringLiteral("eski");
    SunucuIstekleri istekler(m, nullptr, &gizli);
    QSignalSpy bitti(&istekler, &SunucuIstekleri::sayfaBitti);

    for (auto istek : {&SunucuIstekleri::depoOlustur, &SunucuIstekleri::depoBul}) {
        istekler.sayfaBasla();
        (istekler.*istek)(QStringLiteral("yeni"));
        EXPECT_TRUE(istekler.calisiyor());
        istekler.isleriBekle();
        EXPECT_FALSE(istekler.calisiyor());
        ASSERT_TRUE(istekler.hata());
        EXPECT_FALSE(istekler.hata()->isEmpty());
        EXPECT_FALSE(istekler.bulunan());
        EXPECT_EQ(saklanan(gizli, depo), "eski");
    }

    // The answer of a sheet already closed does not reach the next one.
    istekler.sayfaBasla();
    istekler.depoBul(QStringLiteral("yeni"));
    istekler.sayfaBasla();
    istekler.isleriBekle();
    EXPECT_FALSE(istekler.hata());
    EXPECT_FALSE(istekler.calisiyor());
    EXPECT_EQ(saklanan(gizli, depo), "eski");

    EXPECT_EQ(bitti.count(), 0);
    EXPECT_FALSE(istekler.durum());
    EXPECT_FALSE(m.ayarlar().sunucu.etkin);
    EXPECT_FALSE(Ayarlar::yukle().sunucu.etkin);
}
