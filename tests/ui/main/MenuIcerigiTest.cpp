/*
 * Builds backup states by hand, passes them to the tray icon and the menu panel, and checks what
 * the user would see. In the panel tests a state goes in through guncelle with a fixed current
 * time, and the result is read from child widgets found by object name, so renaming a widget
 * breaks these tests. Commands travel the other way, from a button click through the MenuEylemleri
 * callbacks. The static helpers for symbol choice, progress text and relative dates are called
 * directly, with no widget needed.
 */
#include "ui/main/MenuIcerigi.h"
#include "ui/main/MenuSimgesi.h"

#include "ui/main/Renk.h"

#include <QImage>
#include <QLabel>
#include <QSystemTrayIcon>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A fixed clock keeps the relative texts independent of when the tests run. At 14:00, two hours
// earlier is still the same day.
const QDateTime simdi(QDate(2026, 6, 10), QTime(14, 0));

MenuDurumu kopyaliyor() {
    MenuDurumu d;
    d.diskBagli = d.imajVar = d.calisiyor = d.esitleme = true;
    d.toplamBayt = 2e9;
    d.bitenBayt = 5e8;
    d.hiz = 4e7;
    d.oran = 0.25;
    return d;
}

} // namespace

TEST(MenuSimgesiTest, TheSymbolTellsTheDiskBackupsState) {
    struct Durum {
        const char* ad;
        bool esitleme, duraklatildi, sonHata;
        const char* simge;
    } const durumlar[] = {
        {"copying and paused", true, true, false, "media-playback-pause-symbolic"},
        {"copying", true, false, false, "emblem-synchronizing-symbolic"},
        {"copying after a failure", true, false, true, "emblem-synchronizing-symbolic"},
        {"idle after a failed run", false, false, true, "dialog-warning-symbolic"},
        {"idle", false, false, false, "drive-harddisk-symbolic"},
        {"paused flag without a copy", false, true, false, "drive-harddisk-symbolic"},
    };
    // The rows fix the precedence: a running copy hides an earlier failure, and the paused flag
    // counts only while esitleme is set.
    for (const Durum& d : durumlar) {
        MenuDurumu m;
        m.esitleme = d.esitleme;
        m.duraklatildi = d.duraklatildi;
        m.sonHata = d.sonHata;
        EXPECT_EQ(MenuSimgesi::simgeSec(m), QLatin1String(d.simge)) << d.ad;
    }
}

TEST(MenuSimgesiTest, TheTrayGetsTheThemesSymbolicIconInDarkInk) {
    MenuSimgesi simge({});
    MenuDurumu d;
    // The steps are 0 idle, 1 copying, 2 copying but paused, 3 idle after a failure. One icon
    // object goes through all four, so a symbol left over from the previous state would be
    // noticed.
    for (int hal = 0; hal < 4; ++hal) {
        d.esitleme = hal == 1 || hal == 2;
        d.duraklatildi = hal == 2;
        d.sonHata = hal == 3;
        simge.guncelle(d);
        const QIcon ikon = simge.tepsi()->icon();
        SCOPED_TRACE(simge.simge().toStdString());
        // By name, so that a panel that draws it can tint it for its own background.
        EXPECT_EQ(ikon.name(), simge.simge());
        ASSERT_FALSE(ikon.isNull());
        // Where the tray takes the picture, the ink is dark: it stands out on a light panel.
        const QImage resim = ikon.pixmap(22, 22).toImage();
        // Averages the lightness (0 black, 1 white) of the pixels that are more than half opaque.
        // Transparent background and faint edges would otherwise distort the mean.
        double parlaklik = 0;
        int boyali = 0;
        for (int y = 0; y < resim.height(); ++y)
            for (int x = 0; x < resim.width(); ++x)
                if (const QColor c = resim.pixelColor(x, y); c.alphaF() > 0.5) {
                    parlaklik += c.lightnessF();
                    ++boyali;
                }
        // Must be fatal: with no painted pixel the division below would be by zero.
        ASSERT_GT(boyali, 0);
        EXPECT_LT(parlaklik / boyali, 0.35);
    }
}

TEST(MenuIcerigiTest, TheDiskSymbolIsTheStatusRowsCheckedOrCrossedOutDisk) {
    MenuIcerigi m({});
    auto* disk = m.findChild<QLabel*>(QStringLiteral("diskSimgesi"));
    MenuDurumu d;
    d.diskBagli = true;
    m.guncelle(d, simdi);
    EXPECT_EQ(disk->property("simge").toString(), QStringLiteral("externaldrive.fill.badge.checkmark"));
    // The expected colour is looked up with the panel's own palette, so the check doesn't depend
    // on the desktop's colour scheme.
    EXPECT_EQ(disk->property("renk").toString(), Renk::renk(Renk::Rol::yesil, m.palette()).name());
    d.diskBagli = false;
    m.guncelle(d, simdi);
    EXPECT_EQ(disk->property("simge").toString(), QStringLiteral("externaldrive.badge.xmark"));
    EXPECT_EQ(disk->property("renk").toString(), Renk::renk(Renk::Rol::ikincil, m.palette()).name());
    // The properties only name the symbol and colour; this proves that a picture was really set on
    // the label.
    EXPECT_FALSE(disk->pixmap().isNull());
}

TEST(MenuIcerigiTest, LinesWarningsAndButtonsFollowTheState) {
    struct Durum {
        const char* ad;
        MenuDurumu d;
        bool ilerleme;
        const char* uyari; // nullptr: none
        bool yedekle, cikar;
    };
    MenuDurumu bagli;
    bagli.diskBagli = bagli.imajVar = true;
    MenuDurumu imajsiz = bagli;
    imajsiz.imajVar = false;
    MenuDurumu sunucuYalniz = bagli;
    // calisiyor is set here as it is during a disk copy, but esitleme stays false. That difference
    // keeps the progress box hidden and the warning at the eject text, while both buttons are
    // still disabled.
    sunucuYalniz.calisiyor = sunucuYalniz.sunucuCalisiyor = sunucuYalniz.sunucuTanimli = true;
    MenuDurumu mesgul = bagli;
    mesgul.mesgul = true;
    // Not copied from bagli: being busy must bring up the warning even with no disk connected.
    MenuDurumu mesgulDisksiz;
    mesgulDisksiz.mesgul = true;
    const Durum durumlar[] = {
        {"nothing connected", MenuDurumu{}, false, nullptr, false, false},
        {"disk connected", bagli, false, "Eject the disk before unplugging it", true, true},
        {"disk without image", imajsiz, false, "Eject the disk before unplugging it", false, true},
        {"copying", kopyaliyor(), true, "Backup in progress: do not unplug the disk", false, false},
        {"server backup alone", sunucuYalniz, false, "Eject the disk before unplugging it", false, false},
        {"busy ejecting", mesgul, false, "Backup in progress: do not unplug the disk", true, false},
        {"busy without a disk", mesgulDisksiz, false, "Backup in progress: do not unplug the disk", false,
         false},
    };
    for (const Durum& d : durumlar) {
        MenuIcerigi m({});
        m.guncelle(d.d, simdi);
        // The panel is never shown in this test, so isVisible would be false for every child.
        // isVisibleTo asks whether the child would appear if the panel did.
        EXPECT_EQ(m.findChild<QWidget*>(QStringLiteral("ilerlemeKutusu"))->isVisibleTo(&m), d.ilerleme)
            << d.ad;
        auto* uyari = m.findChild<QWidget*>(QStringLiteral("uyari"));
        EXPECT_EQ(uyari->isVisibleTo(&m), d.uyari != nullptr) << d.ad;
        if (d.uyari) {
            EXPECT_EQ(m.findChild<QLabel*>(QStringLiteral("uyariMetni"))->text(), QString::fromUtf8(d.uyari))
                << d.ad;
        }
        EXPECT_EQ(m.findChild<QPushButton*>(QStringLiteral("simdiYedekle"))->isEnabled(), d.yedekle) << d.ad;
        EXPECT_EQ(m.findChild<QPushButton*>(QStringLiteral("diskiCikar"))->isEnabled(), d.cikar) << d.ad;
    }
}

TEST(MenuIcerigiTest, TheServerLineAndThePostponedNote) {
    MenuIcerigi m({});
    auto* sunucu = m.findChild<QLabel*>(QStringLiteral("sunucuSatiri"));
    MenuDurumu d;
    m.guncelle(d, simdi);
    EXPECT_FALSE(sunucu->isVisibleTo(&m)) << "incomplete server settings show no server line";
    EXPECT_FALSE(m.findChild<QWidget*>(QStringLiteral("bekleyen"))->isVisibleTo(&m));
    EXPECT_EQ(m.findChild<QLabel*>(QStringLiteral("sonYedek"))->text(), QStringLiteral("No backup yet"));

    struct Durum {
        const char* ad;
        bool calisiyor;
        std::optional<QDateTime> basari;
        bool sorun;
        const char* metin;
    } const durumlar[] = {
        {"never", false, std::nullopt, false, "Server: no backup yet"},
        {"yesterday", false, simdi.addDays(-1), false, "Server: yesterday"},
        {"running after a failure", true, simdi.addDays(-1), true, "Server: backing up…"},
    };
    // The panel and d carry over from row to row, so every field a row depends on is assigned
    // again.
    for (const Durum& s : durumlar) {
        d.sunucuTanimli = true;
        d.sunucuCalisiyor = s.calisiyor;
        d.sunucuSonBasari = s.basari;
        d.sunucuSorun = s.sorun;
        d.bekleyen = true;
        d.sonYedek = simdi.addSecs(-2 * 3600);
        m.guncelle(d, simdi);
        EXPECT_TRUE(sunucu->isVisibleTo(&m)) << s.ad;
        // Decoded as UTF-8 because the ellipsis in the last row is not a Latin-1 character.
        EXPECT_EQ(sunucu->text(), QString::fromUtf8(s.metin)) << s.ad;
        // In the last row the text reports the running backup, yet the red of the earlier failure
        // remains.
        EXPECT_EQ(sunucu->styleSheet().contains(QLatin1String("#c01c28")), s.sorun)
            << s.ad << ": red only when failed";
        EXPECT_TRUE(m.findChild<QWidget*>(QStringLiteral("bekleyen"))->isVisibleTo(&m));
        EXPECT_EQ(m.findChild<QLabel*>(QStringLiteral("sonYedek"))->text(),
                  QStringLiteral("Last backup: 2 hours ago"));
    }
}

TEST(MenuIcerigiTest, TheProgressTextDropsAnUnknownSpeedAndThePauseTintsTheBar) {
    MenuDurumu d = kopyaliyor();
    EXPECT_EQ(MenuIcerigi::ilerlemeMetni(d), QStringLiteral("500 MB / 2 GB · 40 MB/s"));
    // Zero stands for an unknown speed: the separator has to vanish along with the number.
    d.hiz = 0;
    EXPECT_EQ(MenuIcerigi::ilerlemeMetni(d), QStringLiteral("500 MB / 2 GB"));
    MenuIcerigi m({});
    d.duraklatildi = true;
    m.guncelle(d, simdi);
    auto* bar = m.findChild<QProgressBar*>(QStringLiteral("ilerleme"));
    // The bar counts in thousandths, so an oran of 0.25 becomes 250.
    EXPECT_EQ(bar->value(), 250);
    EXPECT_TRUE(bar->property("duraklatildi").toBool());
}

TEST(MenuIcerigiTest, RelativeDates) {
    struct Durum {
        // Offset from simdi in seconds, negative for the past.
        qint64 saniye;
        const char* metin;
    } const durumlar[] = {
        {-30, "now"},
        {-60, "1 minute ago"},
        {-150, "2 minutes ago"},
        {-3600, "1 hour ago"},
        {-86400, "yesterday"},
        {-3 * 86400, "3 days ago"},
        {-15 * 86400, "2 weeks ago"},
        {7200, "in 2 hours"},
        {-400 * 86400, "1 year ago"},
    };
    // Partial units are rounded down: 150 seconds is 2.5 minutes and reads as 2, 15 days reads as
    // 2 weeks, and 400 days as 1 year.
    for (const Durum& d : durumlar)
        EXPECT_EQ(MenuIcerigi::goreli(simdi.addSecs(d.saniye), simdi), QLatin1String(d.metin)) << d.saniye;
}

TEST(MenuIcerigiTest, EachButtonClosesThePanelAndRunsItsCommand) {
    QStringList cagrilar;
    MenuEylemleri e;
    // Makes a callback that appends its own name to the log. The list is captured by reference, so
    // it has to outlive the panel, which its earlier declaration ensures; ad is copied, and points
    // to a string literal.
    auto kaydet = [&cagrilar](const char* ad) { return [&cagrilar, ad] { cagrilar << QLatin1String(ad); }; };
    e.simdiYedekle = kaydet("simdiYedekle");
    e.diskiCikar = kaydet("diskiCikar");
    e.anaPencereyiAc = kaydet("anaPencereyiAc");
    e.ayarlar = kaydet("ayarlar");
    e.hakkinda = kaydet("hakkinda");
    e.guncellemeDenetle = kaydet("guncellemeDenetle");
    e.cik = kaydet("cik");
    MenuIcerigi m(e);
    MenuDurumu d;
    // These flags enable the backup, eject and update buttons; a click on a disabled button would
    // run nothing.
    d.diskBagli = d.imajVar = d.guncellemeEtkin = true;
    m.guncelle(d, simdi);
    const QStringList adlar = {
        QStringLiteral("simdiYedekle"), QStringLiteral("diskiCikar"), QStringLiteral("anaPencereyiAc"),
        QStringLiteral("ayarlar"),      QStringLiteral("hakkinda"),   QStringLiteral("guncellemeDenetle"),
        QStringLiteral("cik")};
    for (const QString& ad : adlar) {
        // Shown again on every pass, since the previous click closed the panel.
        m.show();
        auto* b = m.findChild<QPushButton*>(ad);
        ASSERT_NE(b, nullptr) << ad.toStdString();
        QTest::mouseClick(b, Qt::LeftButton);
        EXPECT_FALSE(m.isVisible()) << ad.toStdString();
    }
    // Comparing whole lists proves that each command ran exactly once, in click order, and that no
    // button triggered another's.
    EXPECT_EQ(cagrilar, adlar);
    d.guncellemeEtkin = false;
    m.guncelle(d, simdi);
    EXPECT_FALSE(m.findChild<QPushButton*>(QStringLiteral("guncellemeDenetle"))->isEnabled())
        << "the update check stays visible but disabled while updates are off";
}
