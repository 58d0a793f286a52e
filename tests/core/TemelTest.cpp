// Version strings, test-mode switches and notifications.

#include "core/Bildirim.h"
#include "core/Deneme.h"
#include "core/Dosya.h"
#include "core/Gunluk.h"
#include "core/UygulamaBilgisi.h"
#include "core/Yol.h"
#include "platform/fake/KayitBildirici.h"
#include "tests/support/GeciciOrtam.h"

#include <gtest/gtest.h>

// The suffix depends on the text "0." at the start, not on the number: "0.10" gets it, while
// "10.0" and a bare "0" do not.
TEST(UygulamaBilgisiTest, FullVersionTextTable) {
    struct Durum {
        const char *surum, *yapi, *tam;
    } const durumlar[] = {
        {"1.2", "57", "1.2 (57)"},
        {"0.9.1", "40", "0.9.1 (40) \u2013 early version"},
        {"0.10", "3", "0.10 (3) \u2013 early version"},
        {"10.0", "1", "10.0 (1)"},
        {"0", "0", "0 (0)"},
    };
    for (const Durum& d : durumlar)
        EXPECT_EQ(UygulamaBilgisi::tam(QString::fromUtf8(d.surum), QString::fromUtf8(d.yapi)),
                  QString::fromUtf8(d.tam));
}

TEST(DenemeTest, DryRunProgramCountsOnlyInTestMode) {
    GeciciOrtam o;
    o.ayarla("OMBREL_PROVA_RSYNC", QStringLiteral("/tmp/sahte-rsync"));
    EXPECT_TRUE(Deneme::etkin());
    EXPECT_EQ(Deneme::provaRsync(), "/tmp/sahte-rsync");
    // nullopt removes the variable, which ends test mode. OMBREL_PROVA_RSYNC is still set, but the
    // real program is now used.
    o.ayarla("OMBREL_DURUM", std::nullopt);
    EXPECT_FALSE(Deneme::etkin());
    EXPECT_EQ(Deneme::provaRsync(), "/usr/bin/rsync");
    // Being set is what counts: an empty value also turns test mode on.
    o.ayarla("OMBREL_DURUM", QString());
    EXPECT_TRUE(Deneme::etkin());
}

TEST(DenemeTest, SnapshotDoesNotFollowLaterChanges) {
    GeciciOrtam o;
    EXPECT_FALSE(Deneme::e().contains("OMBREL_SONRADAN"));
    // Set directly and not through ayarla, so the snapshot taken earlier stays as it was. The
    // variable is removed by hand below to keep it from later tests in this process.
    qputenv("OMBREL_SONRADAN", "1");
    EXPECT_FALSE(Deneme::e().contains("OMBREL_SONRADAN"));
    qunsetenv("OMBREL_SONRADAN");
}

TEST(BildirimTest, SilencedPostedOrFallingBackToTheLog) {
    GeciciOrtam o;
    KayitBildirici b;
    // The presence of the variable silences notifications; its empty value does not matter.
    o.ayarla("OMBREL_BILDIRIM_YOK", QString());
    bildir(QStringLiteral("sessiz"), b, true);
    EXPECT_TRUE(b.gonderilenler.isEmpty());

    o.ayarla("OMBREL_BILDIRIM_YOK", std::nullopt);
    bildir(QStringLiteral("takabilirsiniz"), b, true);
    EXPECT_EQ(b.gonderilenler, QStringList{"Dravik Ombrel|takabilirsiniz"});
    // A notification that the service accepted leaves no log behind.
    EXPECT_FALSE(Dosya::oku(Yol::gunluk()));

    // The recorder now refuses what it is given, which makes bildir write to the log instead.
    b.kabul = false;
    // Holds the three characters that matter for a one-line log: quotes, a backslash and a line
    // break.
    const QString garip = QStringLiteral("\"tırnak\" \\ ve\nsatır");
    bildir(garip, b, true);
    // Quotes stay as they are (no markup escaping); the log keeps the entry on one line.
    EXPECT_TRUE(Dosya::oku(Yol::gunluk())
                    ->contains(QStringLiteral("NOTE: notification: \"tırnak\" \\\\ ve\\nsatır\n")));
    // Decoding the log gives back the original text, with its real line break and single
    // backslash.
    EXPECT_TRUE(
        Gunluk::coz(*Dosya::oku(Yol::gunluk())).contains(QStringLiteral("NOTE: notification: ") + garip));

    // Outside an install prefix the service is not tried.
    b.gonderilenler.clear();
    // The last argument alone decides here: the recorder was not asked, although the text still
    // reaches the log.
    bildir(QStringLiteral("paketsiz"), b, false);
    EXPECT_TRUE(b.gonderilenler.isEmpty());
    EXPECT_TRUE(Dosya::oku(Yol::gunluk())->contains(QStringLiteral("NOTE: notification: paketsiz")));
}
