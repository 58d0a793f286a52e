// The status row: the link speed's text, the title, the unplug line in its order of precedence, the
// link line's slow-connection boundary and the Reconnect button, shown in the row of a real model.

#include "ui/main/DurumSatiri.h"

#include "tests/ui/main/PencereDuzenegi.h"
#include "ui/main/SimgeliEtiket.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

using Durum = Disk::DiskBaglantisi;
// Only the last test needs this fixture, as it builds a real model and widget. The others call
// static functions that take everything as arguments, so they run on plain values.
class DurumSatiriTest : public PencereDuzenegi {};

// Builds the input for turet() from the facts that vary between cases. The disk name is set even
// when no disk is connected, so a title without "Yedek" shows that the name was left out on
// purpose. sunucuCalisiyor and a.sonYedek keep their defaults; a case that needs them changes the
// returned value. Without usb there is no measured speed, and so no link line.
DurumSatiri::Girdi girdi(bool bagli, bool imajli, bool calisiyor, bool kurulu, Durum baglanti, bool mesgul,
                         std::optional<double> usb = std::nullopt) {
    DurumSatiri::Girdi g;
    g.a.diskBagli = bagli;
    g.a.imajVar = imajli;
    g.a.calisiyor = calisiyor;
    g.a.diskAdi = QStringLiteral("Yedek");
    g.kurulu = kurulu;
    g.baglanti = baglanti;
    g.mesgul = mesgul;
    g.usbHiz = usb;
    return g;
}

} // namespace

TEST(DurumSatiriHizTest, LinkSpeedIsTruncatedToWholeUnits) {
    // The unit is picked from the raw speed and the rest is cut off, not rounded: 1.5e9 gives "1
    // Gb/s", and 999999999, one below the gigabit limit, stays "999 Mb/s" instead of becoming
    // "1000 Mb/s" or "1 Gb/s".
    const std::pair<double, const char*> durumlar[] = {
        {5e9, "5 Gb/s"},         {1e10, "10 Gb/s"},   {1.5e9, "1 Gb/s"}, {1e9, "1 Gb/s"},
        {999999999, "999 Mb/s"}, {480e6, "480 Mb/s"}, {12e6, "12 Mb/s"}, {123456789e3, "123 Gb/s"},
    };
    for (const auto& [hiz, metin] : durumlar)
        EXPECT_EQ(DurumSatiri::hizMetni(hiz), QLatin1String(metin)) << hiz;
}

TEST(DurumSatiriTuretTest, TitleUnplugLineAndReconnectFollowTheDisk) {
    // Both values are shared by the rows below. The ejected state carries a device name, and the
    // Reconnect button is expected only in rows built from it; kabloVar() gives the same title and
    // unplug line but no button.
    const auto bagli = Durum::bagli(QStringLiteral("/media/Yedek"));
    const auto cikti = Durum::cikarilmis(QStringLiteral("sdb1"));
    // An empty cikarma means that no unplug line may exist, and then renk is not compared.
    // yenidenBagla is whether the button is shown, etkin whether it can be pressed.
    const struct {
        const char* ad;
        DurumSatiri::Girdi g;
        const char* baslik;
        const char* cikarma; // empty: no line
        Renk::Rol renk;
        const char* simge;
        bool yenidenBagla, etkin;
    } durumlar[] = {
        {"connected", girdi(true, true, false, true, bagli, false), "Yedek",
         "Eject the disk before unplugging it", Renk::Rol::turuncu, "externaldrive.fill.badge.checkmark",
         false, false},
        {"no image", girdi(true, false, false, true, bagli, false), "Yedek: no encrypted backup yet",
         "Eject the disk before unplugging it", Renk::Rol::turuncu, "externaldrive.fill.badge.checkmark",
         false, false},
        {"running", girdi(true, true, true, true, bagli, false), "Yedek",
         "Backup in progress: do not unplug the disk", Renk::Rol::kirmizi,
         "externaldrive.fill.badge.checkmark", false, false},
        {"running while ejecting", girdi(true, true, true, true, bagli, true), "Yedek",
         "Ejecting the disk: do not unplug it", Renk::Rol::kirmizi, "externaldrive.fill.badge.checkmark",
         false, false},
        {"ejected", girdi(false, false, false, true, cikti, false), "Backup disk ejected",
         "Disk ejected; the cable is still plugged in. You can unplug it safely.", Renk::Rol::yesil,
         "externaldrive.badge.checkmark", true, true},
        {"ejected while reconnecting", girdi(false, false, false, true, cikti, true), "Backup disk ejected",
         "Ejecting the disk: do not unplug it", Renk::Rol::kirmizi, "externaldrive.badge.checkmark", true,
         false},
        {"ejected while a server backup runs", girdi(false, false, true, true, cikti, false),
         "Backup disk ejected", "Backup in progress: do not unplug the disk", Renk::Rol::kirmizi,
         "externaldrive.badge.checkmark", false, false},
        {"connected while a server backup runs",
         [&] {
             // Same input as the "running" row apart from the next flag. It alone turns the red
             // "do not unplug" line into the orange reminder to eject first, because the running
             // backup goes to the server and not to this disk.
             DurumSatiri::Girdi g = girdi(true, true, true, true, bagli, false);
             g.sunucuCalisiyor = true;
             return g;
         }(),
         "Yedek", "Eject the disk before unplugging it", Renk::Rol::turuncu,
         "externaldrive.fill.badge.checkmark", false, false},
        {"cable in", girdi(false, false, false, true, Durum::kabloVar(), false), "Backup disk ejected",
         "Disk ejected; the cable is still plugged in. You can unplug it safely.", Renk::Rol::yesil,
         "externaldrive.badge.checkmark", false, false},
        {"away", girdi(false, false, false, true, Durum::yok(), false), "Backup disk not connected",
         "Cable not connected", Renk::Rol::ikincil, "externaldrive.badge.xmark", false, false},
        {"not set up", girdi(false, false, false, false, Durum::yok(), false), "No backup disk chosen", "",
         Renk::Rol::ikincil, "externaldrive.badge.xmark", false, false},
    };
    for (const auto& d : durumlar) {
        // Adds the row's name to each failure in the loop body, since the comparisons themselves
        // do not say which case they belong to.
        SCOPED_TRACE(d.ad);
        const DurumSatiri::Gorunus g = DurumSatiri::turet(d.g);
        EXPECT_EQ(g.baslik, QLatin1String(d.baslik));
        EXPECT_EQ(g.diskSimgesi, QLatin1String(d.simge));
        // The symbol's colour has no column in the table because it depends on diskBagli alone. It
        // stays green while a backup runs, even though the unplug line is red then.
        EXPECT_EQ(g.diskRengi, d.g.a.diskBagli ? Renk::Rol::yesil : Renk::Rol::ikincil);
        if (*d.cikarma) {
            // Must stop the test when the line is missing, because the next two checks dereference
            // the optional.
            ASSERT_TRUE(g.cikarma);
            EXPECT_EQ(g.cikarma->metin, QLatin1String(d.cikarma));
            EXPECT_EQ(g.cikarma->renk, d.renk);
        } else {
            EXPECT_FALSE(g.cikarma);
        }
        // Shown and enabled are checked apart: in "ejected while reconnecting" the button stays
        // visible but cannot be pressed a second time.
        EXPECT_EQ(g.yenidenBagla, d.yenidenBagla);
        EXPECT_EQ(g.yenidenBaglaEtkin, d.etkin);
        EXPECT_EQ(g.sonYedek, QStringLiteral("No backup yet"));
    }
    // The rows above leave sonYedek unset and get the "No backup yet" text; a given time is put
    // behind a prefix unchanged.
    DurumSatiri::Girdi g = girdi(true, true, false, true, bagli, false);
    g.a.sonYedek = QStringLiteral("Today at 09:12");
    EXPECT_EQ(DurumSatiri::turet(g).sonYedek, QStringLiteral("Last backup: Today at 09:12"));
}

TEST(DurumSatiriTuretTest, SlowLinkBoundaryIsInclusive) {
    const auto bagli = Durum::bagli(QStringLiteral("/media/Yedek"));
    // The limit is compared on the raw speed, not on the printed text: 480e6 is slow, while 480e6
    // + 1 is not, although both are printed as "480 Mb/s".
    const struct {
        std::optional<double> hiz;
        const char* metin;
        Renk::Rol renk;
    } durumlar[] = {
        {480e6, "Slow connection (480 Mb/s): USB 2 cable or port; backups take much longer.",
         Renk::Rol::turuncu},
        {480e6 + 1, "Connected at 480 Mb/s", Renk::Rol::ikincil},
        {1e9, "Connected at 1 Gb/s", Renk::Rol::ikincil},
        {999999999, "Connected at 999 Mb/s", Renk::Rol::ikincil},
        {std::nullopt, "", Renk::Rol::ikincil},
    };
    for (const auto& d : durumlar) {
        const auto g = DurumSatiri::turet(girdi(true, true, false, true, bagli, false, d.hiz));
        // Empty text stands for an unknown speed: the link line must be absent, not empty, and
        // there is nothing further to compare.
        if (!*d.metin) {
            EXPECT_FALSE(g.baglanti);
            continue;
        }
        ASSERT_TRUE(g.baglanti);
        EXPECT_EQ(g.baglanti->metin, QLatin1String(d.metin));
        EXPECT_EQ(g.baglanti->renk, d.renk);
    }
}

TEST_F(DurumSatiriTest, RowShowsTheModelsDiskAndReconnectMountsIt) {
    // The disk and its USB entry are in place before kur(), because the row is checked right after
    // it is shown, with no further tick.
    diskTak();
    birimler.usbler.insert(QStringLiteral("sdb"), {QStringLiteral("SERI-1"), 480e6});
    auto m = kur();
    DurumSatiri satir(*m);
    satir.show();
    EXPECT_EQ(bul<QLabel>(&satir, "diskBasligi")->text(), QStringLiteral("Yedek"));
    EXPECT_EQ(bul<QLabel>(&satir, "diskSimgesi")->property("simge").toString(),
              QStringLiteral("externaldrive.fill.badge.checkmark"));
    EXPECT_EQ(bul<SimgeliEtiket>(&satir, "cikarmaSatiri")->metin(),
              QStringLiteral("Eject the disk before unplugging it"));
    // 480e6 lies exactly on the slow limit, so the row has to show the slow symbol.
    EXPECT_EQ(bul<SimgeliEtiket>(&satir, "baglantiSatiri")->simge(), QStringLiteral("tortoise.fill"));
    // The pointer is kept for the whole test, so the row must update this button in place;
    // replacing it on a refresh would leave the checks below with a dangling pointer.
    auto* dugme = bul<QPushButton>(&satir, "yenidenBagla");
    EXPECT_FALSE(dugme->isVisible());

    // Ejected with the cable in: Reconnect mounts it through the model.
    diskCikarilmis();
    // The tick makes the model measure again. The test never calls the row itself, so the new
    // title shows that the row listens to the model.
    tik(*m);
    ASSERT_EQ(m->baglanti().durum, Durum::Durum::cikarilmis);
    EXPECT_EQ(bul<QLabel>(&satir, "diskBasligi")->text(), QStringLiteral("Backup disk ejected"));
    ASSERT_TRUE(dugme->isVisible());
    ASSERT_TRUE(dugme->isEnabled());
    EXPECT_EQ(dugme->toolTip(), QStringLiteral("Mount the ejected disk again without unplugging the cable"));
    QTest::mouseClick(dugme, Qt::LeftButton);
    // The mount is still pending until isleriBekle(), which lets the busy state be seen: the
    // button is off and the busy line takes the place of the "safely" one.
    EXPECT_TRUE(m->mesgul());
    EXPECT_FALSE(dugme->isEnabled());
    EXPECT_EQ(bul<SimgeliEtiket>(&satir, "cikarmaSatiri")->metin(),
              QStringLiteral("Ejecting the disk: do not unplug it"));
    m->isleriBekle();
    // One click leads to exactly one mount, and no message means that it ended without an error to
    // report.
    EXPECT_EQ(yenidenBaglamalar, 1);
    EXPECT_FALSE(m->mesgul());
    EXPECT_FALSE(m->mesaj());
}
