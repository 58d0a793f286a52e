/*
 * Checks the decisions around a server backup run: whether it is due, whether power and network
 * let it start, how fast it may upload, which folders it covers, when to warn of a long absence,
 * what the heartbeat sends and how full the server is. Instants, time zone and power folder are
 * passed in as arguments, so tables of fixed cases can drive the decisions. Outside systems are
 * replaced by small fakes: a local HTTP listener, a scripted command runner and a private bus.
 * Settings read from the environment are changed through GeciciOrtam, and several tests depend on
 * its test mode being on.
 */
#include "server/SunucuYedekKosul.h"

#include "core/Dosya.h"
#include "core/Json.h"
#include "platform/fake/SahteAgDurumu.h"
#include "platform/linux/NetworkManagerAgDurumu.h"
#include "server/Restic.h"
#include "server/Ssh.h"
#include "tests/support/GeciciOrtam.h"
#include "tests/support/OzelVeriYolu.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>

namespace {

using SunucuYedek::BaslamaKarari;
using Zamanlama = SunucuAyari::Zamanlama;

// Passed explicitly so that the results do not depend on the machine's zone. Berlin has both clock
// changes that the daily plan must cope with.
const QTimeZone berlin("Europe/Berlin");

// An instant written with its offset, "2026-03-29T03:00:00+02:00".
QDateTime an(const char* metin) {
    // The offset stays part of the instant: 03:00:00+02:00 is 01:00:00 UTC, and QDateTime compares
    // by instant, so times with different offsets can be compared. Text that does not parse fails
    // the test but still returns an invalid time, because ASSERT cannot be used in a function with
    // a return value.
    QDateTime t = QDateTime::fromString(QString::fromLatin1(metin), Qt::ISODate);
    EXPECT_TRUE(t.isValid()) << metin;
    return t;
}

// A null pointer means that there was no attempt or success, which keeps the table rows plain
// text.
std::optional<QDateTime> ya(const char* metin) {
    if (!metin) return std::nullopt;
    return an(metin);
}

// A switched-on server with a usable address; the other fields keep their defaults. Tests below
// rely on those: a daily plan at 02:30, waiting on metered networks, no runs on battery and a
// warning limit above 48 and at most 49 hours.
SunucuAyari ayar(Zamanlama z = Zamanlama::gunluk) {
    SunucuAyari a;
    a.etkin = true;
    a.adres = QStringLiteral("u1@u1.your-storagebox.de");
    a.zamanlama = z;
    return a;
}

// ---------------------------------------------------------------------------------------------
// Schedule

struct ZamanDurumu {
    const char* ad;
    Zamanlama zamanlama;
    // Both instants carry their offset; nullptr means it never happened.
    const char* sonDeneme;
    const char* sonBasari;
    const char* simdi;
    bool beklenen;
};

// A daily run is due when the last success is older than the latest planned instant at or before
// now. At 01:00 on 10 June that plan is 9 June 02:30, which a success at 02:40 covers; at 02:30
// the plan moves on to 10 June and the same success no longer does. Hourly runs look at the age of
// the success instead.
TEST(SunucuKosulTest, ScheduleTable) {
    // The clock-change rows are easiest to follow in UTC. In autumn the plan is 00:30, a success
    // at 02:35+02:00 is 00:35, and the repeated 02:30+01:00 is 01:30, so nothing is due. In spring
    // 01:59:59+01:00 is 00:59:59, one second before the plan at 01:00.
    const ZamanDurumu durumlar[] = {
        // hourly: 58 minutes after the last success
        {"hourly 3479 s", Zamanlama::saatlik, nullptr, "2026-06-10T10:00:00+02:00",
         "2026-06-10T10:57:59+02:00", false},
        {"hourly 3480 s", Zamanlama::saatlik, nullptr, "2026-06-10T10:00:00+02:00",
         "2026-06-10T10:58:00+02:00", true},
        {"hourly never succeeded", Zamanlama::saatlik, nullptr, nullptr, "2026-06-10T10:00:00+02:00", true},
        // the last attempt blocks every schedule for 900 s
        {"attempt 899 s ago", Zamanlama::saatlik, "2026-06-10T10:00:00+02:00", nullptr,
         "2026-06-10T10:14:59+02:00", false},
        {"attempt 900 s ago", Zamanlama::saatlik, "2026-06-10T10:00:00+02:00", nullptr,
         "2026-06-10T10:15:00+02:00", true},
        {"daily, attempt 899 s ago", Zamanlama::gunluk, "2026-06-10T10:00:00+02:00", nullptr,
         "2026-06-10T10:14:59+02:00", false},
        // the clock was set back: times in the future count as absent
        {"future attempt", Zamanlama::saatlik, "2026-06-10T12:00:00+02:00", nullptr,
         "2026-06-10T10:00:00+02:00", true},
        {"future success", Zamanlama::gunluk, nullptr, "2026-06-11T03:00:00+02:00",
         "2026-06-10T10:00:00+02:00", true},
        // daily at 02:30 on an ordinary day
        {"daily 01:00, success yesterday 02:40", Zamanlama::gunluk, nullptr, "2026-06-09T02:40:00+02:00",
         "2026-06-10T01:00:00+02:00", false},
        {"daily 02:29, success yesterday 02:40", Zamanlama::gunluk, nullptr, "2026-06-09T02:40:00+02:00",
         "2026-06-10T02:29:59+02:00", false},
        {"daily 02:30, success yesterday 02:40", Zamanlama::gunluk, nullptr, "2026-06-09T02:40:00+02:00",
         "2026-06-10T02:30:00+02:00", true},
        {"daily 02:31 same day", Zamanlama::gunluk, nullptr, "2026-06-09T02:40:00+02:00",
         "2026-06-10T02:31:00+02:00", true},
        {"daily, success after today's plan", Zamanlama::gunluk, nullptr, "2026-06-10T02:31:00+02:00",
         "2026-06-10T23:00:00+02:00", false},
        {"daily never succeeded", Zamanlama::gunluk, nullptr, nullptr, "2026-06-10T01:00:00+02:00", true},
        // 29 March 2026: 02:00 CET jumps to 03:00 CEST, so 02:30 does not exist and 03:00 stands for it
        {"spring: before the gap", Zamanlama::gunluk, nullptr, "2026-03-28T02:40:00+01:00",
         "2026-03-29T01:59:59+01:00", false},
        {"spring: first minute after the gap", Zamanlama::gunluk, nullptr, "2026-03-28T02:40:00+01:00",
         "2026-03-29T03:00:00+02:00", true},
        {"spring: success at 03:00 counts for the day", Zamanlama::gunluk, nullptr,
         "2026-03-29T03:00:00+02:00", "2026-03-29T23:00:00+02:00", false},
        {"day after spring: plan 02:30 CEST", Zamanlama::gunluk, nullptr, "2026-03-29T03:00:00+02:00",
         "2026-03-30T02:29:00+02:00", false},
        {"day after spring: due at 02:30", Zamanlama::gunluk, nullptr, "2026-03-29T03:00:00+02:00",
         "2026-03-30T02:30:00+02:00", true},
        // 25 October 2026: 03:00 CEST falls back to 02:00 CET, so 02:30 occurs twice; the first counts
        {"autumn: first 02:29", Zamanlama::gunluk, nullptr, "2026-10-24T02:40:00+02:00",
         "2026-10-25T02:29:00+02:00", false},
        {"autumn: first 02:30", Zamanlama::gunluk, nullptr, "2026-10-24T02:40:00+02:00",
         "2026-10-25T02:30:00+02:00", true},
        {"autumn: no second run at the repeated 02:30", Zamanlama::gunluk, nullptr,
         "2026-10-25T02:35:00+02:00", "2026-10-25T02:30:00+01:00", false},
        {"autumn: missed on the first pass, due on the second", Zamanlama::gunluk, nullptr,
         "2026-10-24T02:40:00+02:00", "2026-10-25T02:10:00+01:00", true},
        // only on request
        {"manual", Zamanlama::elle, nullptr, nullptr, "2026-06-10T10:00:00+02:00", false},
    };
    for (const auto& d : durumlar) {
        EXPECT_EQ(SunucuYedek::zamaniGeldi(ayar(d.zamanlama), ya(d.sonDeneme), ya(d.sonBasari), an(d.simdi),
                                           berlin),
                  d.beklenen)
            << d.ad;
    }
}

// planZamani returns the instant that a success has to reach, which is what the daily rows above
// depend on. Inside the spring gap it moves forward to 03:00, and of the two autumn 02:30s it
// takes the one with the summer offset, 00:30 UTC.
TEST(SunucuKosulTest, SchedulePlanTimeOnChangeDays) {
    const SunucuAyari a = ayar();
    EXPECT_EQ(SunucuYedek::planZamani(a, an("2026-03-29T12:00:00+02:00"), berlin),
              an("2026-03-29T03:00:00+02:00"));
    EXPECT_EQ(SunucuYedek::planZamani(a, an("2026-10-25T12:00:00+01:00"), berlin),
              an("2026-10-25T02:30:00+02:00"));
    // At 01:00 today's 02:30 is still ahead, so the plan is yesterday's.
    EXPECT_EQ(SunucuYedek::planZamani(a, an("2026-06-10T01:00:00+02:00"), berlin),
              an("2026-06-09T02:30:00+02:00"));
}

TEST(SunucuKosulTest, ScheduleUsesTheSystemTimeZoneByDefault) {
    // The test executable runs with TZ=Europe/Berlin.
    const SunucuAyari a = ayar();
    // The two calls below are one second apart, on either side of the gap. With UTC as the zone
    // the first would already be due: the plan of 28 March 02:30 UTC would lie after this success
    // at 01:40 UTC.
    const auto dun = ya("2026-03-28T02:40:00+01:00");
    EXPECT_FALSE(SunucuYedek::zamaniGeldi(a, std::nullopt, dun, an("2026-03-29T01:59:59+01:00")));
    EXPECT_TRUE(SunucuYedek::zamaniGeldi(a, std::nullopt, dun, an("2026-03-29T03:00:00+02:00")));
    // 19:59 UTC is 21:59 in Berlin in summer, the last minute under the daytime limit.
    EXPECT_EQ(SunucuYedek::sinir(a, an("2026-06-10T19:59:00Z")), a.gunduzSiniri);
}

TEST(SunucuKosulTest, ServerNowMarkerIsInTheStateFolder) {
    GeciciOrtam ortam;
    EXPECT_EQ(SunucuYedek::simdiIsareti(), ortam.durum() + QStringLiteral("/sunucu-simdi"));
}

TEST(SunucuKosulTest, ScheduleNeedsSwitchedOnConfiguredServer) {
    // Hourly with no attempt and no success would be due at once, as the schedule table shows, so
    // each refusal below comes from the one setting that was changed.
    SunucuAyari kapali = ayar(Zamanlama::saatlik);
    kapali.etkin = false;
    SunucuAyari adressiz = ayar(Zamanlama::saatlik);
    // An address is present but has no user and @ before the host, so the server does not count as
    // configured.
    adressiz.adres = QStringLiteral("sunucu.example");
    SunucuAyari klasorsuz = ayar(Zamanlama::saatlik);
    klasorsuz.depoYolu.clear();
    const QDateTime simdi = an("2026-06-10T10:00:00+02:00");
    for (const auto& a : {kapali, adressiz, klasorsuz})
        EXPECT_FALSE(SunucuYedek::zamaniGeldi(a, std::nullopt, std::nullopt, simdi, berlin));
}

// ---------------------------------------------------------------------------------------------
// Power

class SunucuKosulGucTest : public ::testing::Test {
protected:
    // One power source folder with its attribute files.
    void kaynak(const QString& ad, std::initializer_list<std::pair<const char*, const char*>> nitelikler) {
        // Writes just the attributes given. A second call for the same source replaces those files
        // and keeps the rest, so {"online", "0"} alone unplugs an AC source that is already of
        // type Mains. Values end in a newline, which the reader has to strip.
        for (const auto& [dosya, deger] : nitelikler)
            ortam.dosya(QStringLiteral("ps/") + ad + QLatin1Char('/') + QLatin1String(dosya),
                        QByteArray(deger) + '\n');
    }
    QString kok() const { return ortam.yol(QStringLiteral("ps")); }

    // The fixture is built anew for each test, so no power source carries over from one test to
    // the next.
    GeciciOrtam ortam;
};

TEST_F(SunucuKosulGucTest, MainsPowerAllowsWithAndWithoutBattery) {
    // First the folder exists but is empty, then a path that does not exist; neither may be taken
    // for running on battery.
    QDir().mkpath(kok());
    SunucuAyari a = ayar();
    EXPECT_TRUE(SunucuYedek::gucUygun(a, kok())) << "no power sources: a desktop";
    EXPECT_TRUE(SunucuYedek::gucUygun(a, ortam.yol(QStringLiteral("yok")))) << "no tree at all";
    kaynak(QStringLiteral("AC"), {{"type", "Mains"}, {"online", "1"}});
    // A charging battery at 10 % next to an online mains source: the low charge must not matter,
    // though it is still reported in sarj.
    kaynak(QStringLiteral("BAT0"), {{"type", "Battery"}, {"status", "Charging"}, {"capacity", "10"}});
    EXPECT_TRUE(SunucuYedek::gucUygun(a, kok()));
    const GucBilgisi bilgi = GucDurumu::oku(kok());
    EXPECT_FALSE(bilgi.pilde);
    EXPECT_EQ(bilgi.sarj, 10);
}

TEST_F(SunucuKosulGucTest, BatteryWaitsUnlessAllowedAndAboveHalf) {
    kaynak(QStringLiteral("AC"), {{"type", "Mains"}, {"online", "0"}});
    // There is no capacity file here, so the charge comes from the energy figures: 51000000 /
    // 100000000 is 51 %.
    kaynak(QStringLiteral("BAT0"), {{"type", "Battery"},
                                    {"status", "Discharging"},
                                    {"energy_now", "51000000"},
                                    {"energy_full", "100000000"}});
    SunucuAyari a = ayar();
    EXPECT_FALSE(SunucuYedek::gucUygun(a, kok())) << "on battery without pildeDe";
    a.pildeDe = true;
    EXPECT_TRUE(SunucuYedek::gucUygun(a, kok())) << "51 %";
    // 50999999 / 100000000 is 50.999999 %. Rounding would give 51 and let the run start, while
    // dropping the fraction gives 50, which is not above half.
    kaynak(QStringLiteral("BAT0"), {{"energy_now", "50999999"}});
    EXPECT_EQ(GucDurumu::oku(kok()).sarj, 50) << "the fraction is dropped";
    EXPECT_FALSE(SunucuYedek::gucUygun(a, kok())) << "50 %";
}

TEST(SunucuKosulTest, PowerDecisionTable) {
    struct D {
        bool pilde;
        std::optional<int> sarj;
        bool pildeDe;
        bool beklenen;
    };
    // On mains even 5 % passes. On battery pildeDe decides first, so 90 % without it is refused;
    // with it 51 passes and 50 does not. An unknown charge passes, since there is no figure to
    // hold against the run.
    const D durumlar[] = {
        {false, 5, false, true}, {true, 90, false, false},         {true, 51, true, true},
        {true, 50, true, false}, {true, std::nullopt, true, true},
    };
    for (const auto& d : durumlar) {
        SunucuAyari a = ayar();
        a.pildeDe = d.pildeDe;
        // This overload takes a reading already made, so no files are needed. An unknown charge is
        // printed as -1 in the message.
        EXPECT_EQ(SunucuYedek::gucUygun(a, GucBilgisi{d.pilde, d.sarj}), d.beklenen)
            << d.pilde << " " << d.sarj.value_or(-1) << " " << d.pildeDe;
    }
}

TEST_F(SunucuKosulGucTest, PeripheralBatteryAndMissingChargeInfo) {
    // A desktop whose only battery is the mouse's.
    kaynak(QStringLiteral("hidpp_battery_0"),
           {{"type", "Battery"}, {"scope", "Device"}, {"status", "Discharging"}, {"capacity", "5"}});
    // The Device scope marks a battery that does not power the machine, so its discharging says
    // nothing about the computer.
    EXPECT_FALSE(GucDurumu::oku(kok()).pilde);
    // A laptop battery that reports no charge at all does not stop a run that may use the battery.
    kaynak(QStringLiteral("BAT1"), {{"type", "Battery"}, {"status", "Discharging"}});
    // The mouse's 5 % is still in the tree. The laptop battery sets pilde, but the charge must
    // stay empty rather than be borrowed from the mouse.
    const GucBilgisi bilgi = GucDurumu::oku(kok());
    EXPECT_TRUE(bilgi.pilde);
    EXPECT_FALSE(bilgi.sarj);
    SunucuAyari a = ayar();
    a.pildeDe = true;
    EXPECT_TRUE(SunucuYedek::gucUygun(a, kok()));
}

TEST_F(SunucuKosulGucTest, PlugHookCountsOnlyInTestMode) {
    // At 90 % and discharging, with pildeDe off, the files alone mean no. A yes below can
    // therefore come only from the hook.
    kaynak(QStringLiteral("BAT0"), {{"type", "Battery"}, {"status", "Discharging"}, {"capacity", "90"}});
    const SunucuAyari a = ayar();
    ortam.ayarla("OMBREL_GUC", QStringLiteral("fis"));
    EXPECT_TRUE(SunucuYedek::gucUygun(a, kok()));
    ortam.ayarla("OMBREL_GUC", QStringLiteral("pil"));
    EXPECT_FALSE(SunucuYedek::gucUygun(a, kok()));
    ortam.ayarla("OMBREL_GUC", QStringLiteral("fis"));
    // Removing OMBREL_DURUM ends test mode. OMBREL_GUC still says fis, but the battery files count
    // again and the answer turns to no.
    ortam.ayarla("OMBREL_DURUM", std::nullopt);
    EXPECT_FALSE(SunucuYedek::gucUygun(a, kok()));
}

// ---------------------------------------------------------------------------------------------
// Start decision: battery and metered network wait, a run on request goes ahead

TEST_F(SunucuKosulGucTest, BatteryAndMeteredWaitButManualRunGoesAhead) {
    // On mains at first, so the metered network is the only thing that can hold the run back; the
    // battery joins in later.
    kaynak(QStringLiteral("AC"), {{"type", "Mains"}, {"online", "1"}});
    SunucuAyari a = ayar(Zamanlama::saatlik);
    const QDateTime simdi = an("2026-06-10T10:00:00+02:00");
    SahteAgDurumu ag(true);
    EXPECT_EQ(SunucuYedek::baslamaKarari(a, false, std::nullopt, std::nullopt, simdi, ag, kok(), berlin),
              BaslamaKarari::olculuAg);
    EXPECT_EQ(SunucuYedek::bekleSatiri(BaslamaKarari::olculuAg),
              QStringLiteral("Server backup waits: metered connection"));
    // The same metered network no longer blocks once olculuBekle is off, and the run starts.
    a.olculuBekle = false;
    EXPECT_EQ(SunucuYedek::baslamaKarari(a, false, std::nullopt, std::nullopt, simdi, ag, kok(), berlin),
              BaslamaKarari::basla);
    a.olculuBekle = true;

    kaynak(QStringLiteral("AC"), {{"online", "0"}});
    kaynak(QStringLiteral("BAT0"), {{"type", "Battery"}, {"status", "Discharging"}, {"capacity", "80"}});
    // The count is taken here because the calls above have already asked the network; it must not
    // grow from now on.
    const int sorular = ag.soruSayisi();
    EXPECT_EQ(SunucuYedek::baslamaKarari(a, false, std::nullopt, std::nullopt, simdi, ag, kok(), berlin),
              BaslamaKarari::pilde);
    EXPECT_EQ(SunucuYedek::bekleSatiri(BaslamaKarari::pilde),
              QStringLiteral("Server backup waits: on battery"));
    EXPECT_EQ(ag.soruSayisi(), sorular) << "the network is not asked once the power said no";

    // On request: on battery, metered, manual schedule, attempted a minute ago: it goes ahead.
    a.zamanlama = Zamanlama::elle;
    // The schedule is checked before the power: on battery and metered, the answer is still
    // zamaniDegil, not pilde.
    EXPECT_EQ(SunucuYedek::baslamaKarari(a, false, std::nullopt, std::nullopt, simdi, ag, kok(), berlin),
              BaslamaKarari::zamaniDegil);
    // A run that is not due gives no waiting line, whereas pilde and olculuAg each have one.
    EXPECT_FALSE(SunucuYedek::bekleSatiri(BaslamaKarari::zamaniDegil));
    // The second argument marks a run on request. It also lifts the 900 s block after an attempt,
    // which was just 60 s ago.
    EXPECT_EQ(SunucuYedek::baslamaKarari(a, true, simdi.addSecs(-60), std::nullopt, simdi, ag, kok(), berlin),
              BaslamaKarari::basla);
    EXPECT_EQ(ag.soruSayisi(), sorular);
}

// ---------------------------------------------------------------------------------------------
// Upload limits by the hour

TEST(SunucuKosulTest, UploadLimitByHour) {
    // The daytime limit covers 08:00:00 up to but not including 22:00:00 in the given zone. Two
    // different limits make it visible which one was chosen: 20:00 UTC is 22:00 in Berlin and
    // gives 512, although the hour as written would still be daytime.
    SunucuAyari a = ayar();
    a.gunduzSiniri = 4096;
    a.geceSiniri = 512;
    const struct {
        const char* zaman;
        qint64 beklenen;
    } durumlar[] = {
        {"2026-06-10T07:59:59+02:00", 512},
        {"2026-06-10T08:00:00+02:00", 4096},
        {"2026-06-10T21:59:59+02:00", 4096},
        {"2026-06-10T22:00:00+02:00", 512},
        {"2026-06-10T00:00:00+02:00", 512},
        // the hour is Berlin's, whatever offset the instant was written with
        {"2026-06-10T19:59:00+00:00", 4096},
        {"2026-06-10T20:00:00+00:00", 512},
    };
    for (const auto& d : durumlar)
        EXPECT_EQ(SunucuYedek::sinir(a, an(d.zaman), berlin), d.beklenen) << d.zaman;
}

// ---------------------------------------------------------------------------------------------
// Working set

TEST(SunucuKosulTest, WorkingSetFromPriorityList) {
    GeciciOrtam ortam;
    const QString ev = QDir::homePath();
    // Stops the test before it creates folders if the home folder is not the temporary one.
    ASSERT_EQ(ev, ortam.ev());
    QDir().mkpath(ev + QStringLiteral("/Documents/Ozel"));
    QDir().mkpath(ev + QStringLiteral("/Music"));
    // The file's own content does not matter: the reader passed to calismaSeti supplies the text,
    // and acilan records which path it was asked for.
    const QString liste = ortam.dosya(QStringLiteral("oncelik.txt"), "unused");
    // Mixes what the parser has to cope with: spaces at the end, a CRLF line, a ~ for the home
    // folder, a folder that does not exist, plain words and a relative exclusion. Music does
    // exist, so it can be missing from the result only because it stands under the second heading.
    const QString metin =
        QStringLiteral("== Once\n  ") + ev + QStringLiteral("/Documents  \n! ~/Documents/Ozel\r\n") +
        QStringLiteral("~/Yok\n\nnot a path\n!relative\n== Sonra\n") + ev + QStringLiteral("/Music\n");
    Ayarlar ayarlar;
    ayarlar.oncelikListesi = liste;
    QString acilan;
    const auto set = SunucuYedek::calismaSeti(ayarlar, [&](const QString& yol) -> std::optional<QString> {
        acilan = yol;
        return metin;
    });
    EXPECT_EQ(acilan, liste);
    EXPECT_EQ(set.yollar, QStringList{ev + QStringLiteral("/Documents")});
    EXPECT_EQ(set.haric, QStringList{ev + QStringLiteral("/Documents/Ozel")});
    // QJsonObject keeps its keys sorted, so haric comes before yollar in the compact text.
    EXPECT_EQ(QJsonDocument(set.toJson().toObject()).toJson(QJsonDocument::Compact),
              QByteArray(R"({"haric":[")") + (ev + QStringLiteral("/Documents/Ozel")).toUtf8() +
                  R"("],"yollar":[")" + (ev + QStringLiteral("/Documents")).toUtf8() + R"("]})");

    // An unreadable list and no list give nothing.
    EXPECT_EQ(SunucuYedek::calismaSeti(ayarlar, [](const QString&) { return std::optional<QString>(); }),
              SunucuYedek::CalismaSeti{});
    // No list is configured here, so the "/" that the reader would offer must not become a path to
    // back up.
    EXPECT_EQ(SunucuYedek::calismaSeti(
                  Ayarlar{}, [](const QString&) { return std::optional<QString>(QStringLiteral("/")); }),
              SunucuYedek::CalismaSeti{});

    // Priority folders win over the list; a folder that is gone is left out.
    ayarlar.oncelikKlasorler = {ev + QStringLiteral("/Music"), ev + QStringLiteral("/Gitti")};
    // The list path is still set, but the folders alone supply the result. Gitti was never created
    // and drops out, and no exclusions are taken over.
    const auto klasorler =
        SunucuYedek::calismaSeti(ayarlar, [](const QString&) { return std::optional<QString>(); });
    EXPECT_EQ(klasorler.yollar, QStringList{ev + QStringLiteral("/Music")});
    EXPECT_TRUE(klasorler.haric.isEmpty());
}

// ---------------------------------------------------------------------------------------------
// Long-absence warning

TEST(SunucuKosulTest, LongAbsenceWarnsOncePerDay) {
    const SunucuAyari a = ayar();
    const QDateTime basari = an("2026-06-10T10:00:00+02:00");
    // Passed by reference as the time of the last warning. It changes only when a warning is
    // given, so the caller has to keep it between calls for the daily limit to work.
    std::optional<QDateTime> bildirim;
    EXPECT_FALSE(SunucuYedek::uzunSuredirYok(a, basari, bildirim, basari.addSecs(48 * 3600)));
    EXPECT_FALSE(bildirim);
    const QDateTime ilk = basari.addSecs(49 * 3600);
    EXPECT_EQ(SunucuYedek::uzunSuredirYok(a, basari, bildirim, ilk),
              QStringLiteral("No server backup for 49 hours."));
    EXPECT_EQ(bildirim, ilk);
    // Two hours after the first warning nothing is said and the stored time stays. After 25 hours
    // the warning returns with the age of the success, 49 + 25 = 74 hours, not the time since the
    // last warning.
    EXPECT_FALSE(SunucuYedek::uzunSuredirYok(a, basari, bildirim, ilk.addSecs(2 * 3600)));
    EXPECT_EQ(bildirim, ilk);
    EXPECT_EQ(SunucuYedek::uzunSuredirYok(a, basari, bildirim, ilk.addSecs(25 * 3600)),
              QStringLiteral("No server backup for 74 hours."));

    SunucuAyari kapali = a;
    // Zero switches the warning off. A server that has never had a success gives no warning
    // either, since there is no age to report.
    kapali.uyariSaat = 0;
    std::optional<QDateTime> yok;
    EXPECT_FALSE(SunucuYedek::uzunSuredirYok(kapali, basari, yok, ilk));
    EXPECT_FALSE(SunucuYedek::uzunSuredirYok(a, std::nullopt, yok, ilk));
    // A damaged status file: a success far back and a huge setting neither overflow nor crash.
    SunucuAyari buyuk = a;
    // Turning this many hours into seconds would exceed 64 bits, and signed overflow is undefined
    // behaviour in C++.
    buyuk.uyariSaat = std::numeric_limits<qint64>::max();
    EXPECT_FALSE(SunucuYedek::uzunSuredirYok(buyuk, an("0100-01-01T00:00:00Z"), yok, ilk));
    // yok is still empty because none of the calls before gave a warning, so the daily limit does
    // not hold this one back.
    EXPECT_TRUE(SunucuYedek::uzunSuredirYok(a, an("0100-01-01T00:00:00Z"), yok, ilk));
}

// ---------------------------------------------------------------------------------------------
// Heartbeat

// A one-shot HTTP listener on 127.0.0.1 on a thread of its own (the heartbeat blocks the test's
// thread): records the request line of each connection and answers with the given status, or stays
// silent.
class Dinleyici {
public:
    // Returns only once the port is known and the event loop is published, since adres and the
    // destructor depend on them. A status of 0 makes the listener silent.
    explicit Dinleyici(int durum) : durum_(durum) {
        // A local captured by reference: the constructor cannot leave before the thread has set
        // it, and the thread does not touch it afterwards.
        std::atomic<bool> hazir{false};
        is_ = QThread::create([this, &hazir] {
            QTcpServer sunucu;
            // Port 0 lets the system pick a free one, so the real number can be read only after
            // listen.
            sunucu.listen(QHostAddress::LocalHost, 0);
            port_ = sunucu.serverPort();
            QObject::connect(&sunucu, &QTcpServer::newConnection, [this, &sunucu] {
                while (QTcpSocket* s = sunucu.nextPendingConnection()) {
                    QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
                        // A request may arrive in pieces, so the bytes are collected until the
                        // blank line that ends the headers. The buffer is shared between
                        // connections, which works as long as they come one after another.
                        tampon_ += s->readAll();
                        if (!tampon_.contains("\r\n\r\n")) return;
                        {
                            // The test's thread reads the list through istekler(), so both sides
                            // take the lock.
                            std::lock_guard k(kilit_);
                            istekler_ << QString::fromUtf8(tampon_.left(tampon_.indexOf("\r\n")));
                        }
                        tampon_.clear();
                        // The request is recorded before this point and the connection stays open,
                        // so the client sees a server that accepts but does not answer.
                        if (durum_ == 0) return;
                        s->write(QByteArray("HTTP/1.1 ") + QByteArray::number(durum_) +
                                 " X\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                        s->disconnectFromHost();
                    });
                }
            });
            hazir = true;
            QEventLoop dongu;
            // The loop lives on the thread's stack; the pointer is valid only while the thread is
            // inside this function.
            dongu_ = &dongu;
            dongu.exec();
            dongu_ = nullptr;
        });
        is_->start();
        while (!hazir)
            QThread::msleep(5);
        while (!dongu_)
            QThread::msleep(5);
    }
    ~Dinleyici() {
        // The quit is queued into the listener's own thread. If it is posted just before exec
        // starts, it waits in the queue and still ends the loop.
        QMetaObject::invokeMethod(dongu_, "quit", Qt::QueuedConnection);
        // Destroying a QThread that is still running aborts the program, and the thread uses this
        // object's members until it ends.
        is_->wait();
        delete is_;
    }
    QString adres() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }
    QStringList istekler() {
        std::lock_guard k(kilit_);
        return istekler_;
    }

private:
    int durum_;
    QThread* is_ = nullptr;
    // Written by the listener thread and polled by the constructor, hence atomic, like port_.
    std::atomic<QEventLoop*> dongu_{nullptr};
    std::atomic<quint16> port_{0};
    // Touched only on the listener thread, so it needs no lock.
    QByteArray tampon_;
    std::mutex kilit_;
    QStringList istekler_;
};

// Spaces around the address are trimmed, and /fail is added to the path rather than to the end of
// the text: /ping/abc/?k=1 becomes /ping/abc/fail?k=1, without a double slash and with its query
// intact. A blank address, one without a scheme or one that is not a web address gives no request.
TEST(SunucuKosulTest, HeartbeatAddress) {
    SunucuAyari a = ayar();
    const struct {
        std::optional<QString> adres;
        bool basarili;
        std::optional<QString> beklenen;
    } durumlar[] = {
        {QStringLiteral("  https://hc.example/ping/abc \t"), false,
         QStringLiteral("https://hc.example/ping/abc/fail")},
        {QStringLiteral("https://hc.example/ping/abc"), true, QStringLiteral("https://hc.example/ping/abc")},
        {QStringLiteral("https://hc.example/ping/abc/?k=1"), false,
         QStringLiteral("https://hc.example/ping/abc/fail?k=1")},
        {QStringLiteral("https://hc.example"), false, QStringLiteral("https://hc.example/fail")},
        {QStringLiteral("   "), false, std::nullopt},
        {std::nullopt, false, std::nullopt},
        {QStringLiteral("file:///etc/passwd"), true, std::nullopt},
        {QStringLiteral("hc.example/ping"), true, std::nullopt},
    };
    for (const auto& d : durumlar) {
        a.heartbeat = d.adres;
        const auto url = SunucuYedek::heartbeatAdresi(a, d.basarili);
        EXPECT_EQ(url ? std::optional<QString>(url->toString(QUrl::FullyEncoded)) : std::nullopt, d.beklenen)
            << d.adres.value_or(QStringLiteral("<none>")).toStdString();
    }
}

TEST(SunucuKosulTest, HeartbeatGetsFailOnFailureAndPlainAddressOnSuccess) {
    GeciciOrtam ortam;
    Dinleyici dinleyici(200);
    SunucuAyari a = ayar();
    a.heartbeat = QStringLiteral("  ") + dinleyici.adres() + QStringLiteral("/ping/abc  ");
    // The call waits for the answer, so both requests are on record, in this order, when the list
    // is compared.
    SunucuYedek::heartbeat(a, false);
    SunucuYedek::heartbeat(a, true);
    EXPECT_EQ(dinleyici.istekler(), (QStringList{QStringLiteral("GET /ping/abc/fail HTTP/1.1"),
                                                 QStringLiteral("GET /ping/abc HTTP/1.1")}));
    // A log that does not exist counts as empty, since no warning is what is being checked.
    EXPECT_FALSE(Dosya::oku(ortam.durum() + QStringLiteral("/gunluk.log"))
                     .value_or(QString())
                     .contains(QLatin1String("WARNING")));

    a.heartbeat = QStringLiteral("   ");
    SunucuYedek::heartbeat(a, false);
    EXPECT_EQ(dinleyici.istekler().size(), 2) << "an address of spaces sends nothing";
}

TEST(SunucuKosulTest, HeartbeatErrorsAreLoggedAndBounded) {
    GeciciOrtam ortam;
    SunucuAyari a = ayar();
    {
        // An error status must not reach the caller: the request is made once and the failure ends
        // up in the log.
        Dinleyici hatali(500);
        a.heartbeat = hatali.adres();
        SunucuYedek::heartbeat(a, true);
        EXPECT_EQ(hatali.istekler().size(), 1);
    }
    EXPECT_TRUE(Dosya::oku(ortam.durum() + QStringLiteral("/gunluk.log"))
                    .value_or(QString())
                    .contains(QLatin1String("WARNING: heartbeat: the server answered HTTP 500")));

    Dinleyici sessiz(0);
    a.heartbeat = sessiz.adres();
    // The request alone would wait for ten minutes: the wait's own bound ends it, which the log names
    // (a heartbeat that waited for the request would hang, caught by the suite's time limit).
    SunucuYedek::heartbeat(a, true, std::chrono::milliseconds(300), std::chrono::minutes(10));
    // The request did arrive, so the warning below comes from the missing answer and not from a
    // failed connection.
    EXPECT_EQ(sessiz.istekler().size(), 1);
    EXPECT_TRUE(Dosya::oku(ortam.durum() + QStringLiteral("/gunluk.log"))
                    .value_or(QString())
                    .contains(QLatin1String("WARNING: heartbeat: no answer within 0.3 s")));
}

// ---------------------------------------------------------------------------------------------
// Fullness of the server

class DfCalistirici final : public Calistirici {
public:
    // Answers are handed out in order, one per call. Once they are used up each further call fails
    // with 255, the code ssh uses for its own errors, so a test can leave the list empty to mean
    // an unreachable server.
    QList<Sonuc> cevaplar;
    QList<QStringList> cagrilar;
    Sonuc calistir(const QString& program, const QStringList& argumanlar, const std::optional<QString>&,
                   const std::optional<QString>&, const std::optional<QString>&) override {
        // The program goes in front of its arguments, so first() is the program and last() the
        // remote command.
        cagrilar << (QStringList{program} + argumanlar);
        return cevaplar.isEmpty() ? Sonuc{255, QStringLiteral("ssh: connect")} : cevaplar.takeFirst();
    }
};

TEST(SunucuKosulTest, FullnessFromDfOrQuota) {
    GeciciOrtam ortam;
    SunucuAyari a = ayar();
    a.adres = QStringLiteral("ben@sunucu.example");
    a.kotaGB = 1000;
    DfCalistirici c;
    c.cevaplar << Sonuc{0, QStringLiteral("Filesystem 1024-blocks Used Available Capacity Mounted on\n"
                                          "/dev/mapper/a-very-long-volume-name 1000 400 600 40% /home\n")};
    // Doluluk holds the free bytes, then the total. df counts blocks of 1024 bytes: 600 are
    // available, and 400 used plus 600 available make 1000.
    EXPECT_EQ(SunucuYedek::doluluk(a, 1.2e12, c), (SunucuYedek::Doluluk{600 * 1024.0, 1000 * 1024.0}));
    ASSERT_EQ(c.cagrilar.size(), 1);
    EXPECT_EQ(c.cagrilar[0].first(), QStringLiteral("/usr/bin/ssh"));
    // -P keeps each file system on one line however long its name is, and the quotes protect the
    // folder name from the remote shell.
    EXPECT_EQ(c.cagrilar[0].last(), QStringLiteral("df -Pk -- 'ombrel'"));
    EXPECT_EQ(c.cagrilar[0].at(c.cagrilar[0].size() - 2), a.adres);

    // Blocks kept for the administrator are neither used nor free: the total is what a user may fill.
    c.cevaplar << Sonuc{0, QStringLiteral("Filesystem 1024-blocks Used Available Capacity Mounted on\n"
                                          "/dev/sda1 1000 400 500 45% /home\n")};
    // Of 1000 blocks 400 are used and 500 available, so 100 are reserved. The total is 400 + 500 =
    // 900, not the size in the first column.
    EXPECT_EQ(SunucuYedek::doluluk(a, 1.2e12, c), (SunucuYedek::Doluluk{500 * 1024.0, 900 * 1024.0}));
    EXPECT_EQ(
        SunucuYedek::sftpDfCoz(QStringLiteral("sftp> df ombrel\n        Size         Used        Avail       "
                                              "(root)    %Capacity\n        1000          400          500   "
                                              "       600          44%\n")),
        (SunucuYedek::Doluluk{500 * 1024.0, 900 * 1024.0}));

    // Output whose last line has fewer than four fields: the quota, free space never below 0.
    c.cevaplar << Sonuc{0, QStringLiteral("Filesystem 1024-blocks\nbozuk 12\n")};
    // The quota of 1000 GB is 1e12 bytes. The repository size of 1.2e12 is above it, so the free
    // space would be -2e11 and is held at 0.
    EXPECT_EQ(SunucuYedek::doluluk(a, 1.2e12, c), (SunucuYedek::Doluluk{0, 1e12}));
    // No answers are left, so the query itself fails now; the quota gives 1e12 - 4e11 = 6e11 free.
    EXPECT_EQ(SunucuYedek::doluluk(a, 4e11, c), (SunucuYedek::Doluluk{6e11, 1e12}));
    a.kotaGB.reset();
    EXPECT_FALSE(SunucuYedek::doluluk(a, 4e11, c)) << "no answer and no quota: keep the old values";

    // A Storage Box that knows only plain "df -k".
    DfCalistirici kutu;
    // The refused option makes the first call exit with 1, and the second, plainer command is then
    // tried.
    kutu.cevaplar
        << Sonuc{1, QStringLiteral("df: unknown option")}
        << Sonuc{0, QStringLiteral(
                        "Filesystem 1K-blocks Used Available Use% Mounted on\nu1 2000 500 1500 25% /home\n")};
    // Without a repository size the quota could not help, so these figures must come from the
    // second df answer.
    EXPECT_EQ(SunucuYedek::doluluk(ayar(), std::nullopt, kutu),
              (SunucuYedek::Doluluk{1500 * 1024.0, 2000 * 1024.0}));
    ASSERT_EQ(kutu.cagrilar.size(), 2);
    EXPECT_EQ(kutu.cagrilar[1].last(), QStringLiteral("df -k"));

    // The SFTP test setting skips the query.
    ortam.ayarla("OMBREL_SFTP_KOMUT", QStringLiteral("/bin/true"));
    DfCalistirici hic;
    a.kotaGB = 1000;
    // With the query skipped, the result rests on the quota and the given size alone.
    EXPECT_EQ(SunucuYedek::doluluk(a, 4e11, hic), (SunucuYedek::Doluluk{6e11, 1e12}));
    EXPECT_TRUE(hic.cagrilar.isEmpty());
}

// The test transport replaces SSH for restic, the connection test and the fullness query alike,
// and like every test hook only in test mode and only when it is not empty.
TEST(SunucuKosulTest, TestTransportCountsOnlyInTestModeAndForEveryone) {
    const QString sftp = QStringLiteral("/usr/lib/openssh/sftp-server");
    struct Durum {
        bool deneme;
        QString deger;
        bool gecerli;
    } const durumlar[] = {
        {true, sftp, true},
        {true, QString(), false},
        {false, sftp, false},
    };
    for (const Durum& d : durumlar) {
        SCOPED_TRACE(d.deneme);
        SCOPED_TRACE(d.deger.toStdString());
        GeciciOrtam ortam;
        ortam.ayarla("OMBREL_SFTP_KOMUT", d.deger);
        // GeciciOrtam switches test mode on, so the row without it has to take OMBREL_DURUM away.
        if (!d.deneme) ortam.ayarla("OMBREL_DURUM", std::nullopt);
        SunucuAyari a = ayar();
        a.adres = QStringLiteral("root@127.0.0.1");
        a.port = 1; // nothing listens there

        EXPECT_EQ(Restic::sftpKomutu().has_value(), d.gecerli);
        // A valid hook adds its command as the last restic option; otherwise something else stands
        // there.
        EXPECT_EQ(Restic::secenekler(a, QStringLiteral("/x"), Restic::ProgramSurumu{0, 14, 0}).last() ==
                      QStringLiteral("sftp.command=") + sftp,
                  d.gecerli);
        // Trying SSH against the closed port returns an error. No error therefore means that the
        // connection test did not go over SSH.
        EXPECT_EQ(Ssh::dene(a).has_value(), !d.gecerli);
        DfCalistirici c;
        // The result does not matter, only whether the runner was asked to start ssh.
        SunucuYedek::doluluk(a, std::nullopt, c);
        EXPECT_EQ(c.cagrilar.isEmpty(), d.gecerli);
    }
}

// ---------------------------------------------------------------------------------------------
// Metered network through NetworkManager

TEST(SunucuKosulTest, NoNetworkManagerMeansNotMetered) {
    // Nothing exists at this path, so the connection is never established and the question cannot
    // be put. The answer must still be no, or a machine without a system bus would wait for ever.
    NetworkManagerAgDurumu bagsiz(QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"),
                                                                QStringLiteral("ombrel-bagsiz")));
    EXPECT_FALSE(bagsiz.olculu());
    // Qt keeps connections by name for the whole process, so the name is released again.
    QDBusConnection::disconnectFromBus(QStringLiteral("ombrel-bagsiz"));
}

// NetworkManager's root object as far as the metered test sees it: the Metered property only.
class SahteNetworkManager final : public QDBusVirtualObject {
public:
    explicit SahteNetworkManager(uint olcu) : olcu_(olcu) {}
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& mesaj, const QDBusConnection& baglanti) override {
        const QVariantList a = mesaj.arguments();
        if (mesaj.interface() == QLatin1String("org.freedesktop.DBus.Properties") &&
            mesaj.member() == QLatin1String("Get") && a.size() == 2 &&
            a[0].toString() == QLatin1String("org.freedesktop.NetworkManager") &&
            a[1].toString() == QLatin1String("Metered")) {
            // The Get method of the Properties interface returns a variant. A bare unsigned
            // integer would give the reply a different signature.
            baglanti.send(mesaj.createReply(QVariant::fromValue(QDBusVariant(olcu_))));
        } else {
            // Unknown requests get an error too, so a caller does not have to sit out its timeout.
            baglanti.send(mesaj.createErrorReply(QDBusError::UnknownProperty, QStringLiteral("unknown")));
        }
        // True tells Qt that the message has been dealt with, here by one of the two replies
        // above.
        return true;
    }

private:
    uint olcu_;
};

TEST(SunucuKosulTest, MeteredFromNetworkManager) {
    const struct {
        uint olcu;
        bool beklenen;
    } durumlar[] = {{1, true}, {3, true}, {2, false}, {4, false}, {0, false}};
    // 1 and 3 count as metered; 0, 2 and 4 do not hold a run back. A new bus for each row keeps
    // the previous row's service out of the answer.
    for (const auto& d : durumlar) {
        GeciciOrtam ortam;
        OzelVeriYolu yol(ortam.kok());
        // Where the private bus cannot be set up, the test is skipped rather than failed, as that
        // says nothing about the metered check.
        if (yol.hata()) GTEST_SKIP() << yol.hata()->toStdString();
        ASSERT_TRUE(yol.sun(QStringLiteral("org.freedesktop.NetworkManager"),
                            QStringLiteral("/org/freedesktop/NetworkManager"),
                            [&] { return std::make_unique<SahteNetworkManager>(d.olcu); }));
        // Created only after the service is on the bus, so the question finds an owner for the
        // name.
        NetworkManagerAgDurumu ag(yol.istemci());
        EXPECT_EQ(ag.olculu(), d.beklenen) << d.olcu;
    }
}

TEST(SunucuKosulTest, BusWithoutNetworkManagerIsNotMetered) {
    GeciciOrtam ortam;
    OzelVeriYolu yol(ortam.kok());
    if (yol.hata()) GTEST_SKIP() << yol.hata()->toStdString();
    // The bus answers a call to a name no one holds at once, with an error.
    NetworkManagerAgDurumu ag(yol.istemci());
    // Here the connection itself works, unlike the one to a missing bus above, and the error reply
    // must lead to the same answer.
    EXPECT_FALSE(ag.olculu());
}

} // namespace
