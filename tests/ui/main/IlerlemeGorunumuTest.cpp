// The progress section: the stage's title, symbol and colour, the figures of the copy, the bar
// while copying and paused, the switch to the result card, and the card of each result kind with
// its details.

#include "ui/main/IlerlemeGorunumu.h"

#include "tests/ui/main/PencereDuzenegi.h"
#include "ui/main/Bilgi.h"
#include "ui/main/SimgeliEtiket.h"
#include "ui/main/SonucKarti.h"

#include <QLabel>
#include <QProgressBar>
#include <QToolButton>

namespace {

using Yedekleme::Asama;
using Yedekleme::KosuSonucu;
class IlerlemeGorunumuTest : public PencereDuzenegi {};

Anlik anlik(Asama asama, std::optional<KosuSonucu> sonuc = std::nullopt, bool duraklatildi = false,
            bool bagli = true) {
    Anlik a;
    a.asama = asama;
    a.sonuc = sonuc;
    a.duraklatildi = duraklatildi;
    a.diskBagli = bagli;
    return a;
}

// The copy stage during its folder pass.
Anlik klasorGecisi() {
    Anlik a = anlik(Asama::esitleme);
    a.klasorGecisi = true;
    return a;
}

} // namespace

TEST(IlerlemeTuretTest, StageGivesTitleSymbolAndColour) {
    const struct {
        Anlik a;
        const char* baslik;
        const char* simge;
        Renk::Rol renk;
    } durumlar[] = {
        {anlik(Asama::basliyor), "Starting…", "hourglass.circle.fill", Renk::Rol::vurgu},
        {anlik(Asama::prova), "Checking what changed…", "hourglass.circle.fill", Renk::Rol::vurgu},
        {anlik(Asama::soru), "Waiting for your answer", "hourglass.circle.fill", Renk::Rol::vurgu},
        {anlik(Asama::once), "Running the command before the backup…", "hourglass.circle.fill",
         Renk::Rol::vurgu},
        {anlik(Asama::esitleme), "Backing up", "arrow.triangle.2.circlepath.circle.fill", Renk::Rol::vurgu},
        {anlik(Asama::esitleme, std::nullopt, true), "Paused", "pause.circle.fill", Renk::Rol::vurgu},
        // The folder pass after the files: the bar is full but for the folders, and the title says so.
        {klasorGecisi(), "Finishing the backup: setting the times of its folders…",
         "arrow.triangle.2.circlepath.circle.fill", Renk::Rol::vurgu},
        {anlik(Asama::budama), "Thinning out old backups…", "hourglass.circle.fill", Renk::Rol::vurgu},
        {anlik(Asama::sikistirma), "Compacting the backup…", "hourglass.circle.fill", Renk::Rol::vurgu},
        {anlik(Asama::kurtulus), "Writing the recovery files to the disk…", "hourglass.circle.fill",
         Renk::Rol::vurgu},
        {anlik(Asama::cikariliyor), "Ejecting the disk…", "hourglass.circle.fill", Renk::Rol::vurgu},
        {anlik(Asama::bosta, KosuSonucu::bitti), "Last backup completed", "checkmark.circle.fill",
         Renk::Rol::yesil},
        {anlik(Asama::bosta, KosuSonucu::hata), "Last backup failed", "exclamationmark.triangle.fill",
         Renk::Rol::kirmizi},
        {anlik(Asama::bosta, KosuSonucu::durduruldu), "Stopped: the next backup continues where it stopped",
         "circle.dashed", Renk::Rol::ikincil},
        {anlik(Asama::bosta, KosuSonucu::iptal), "Ready", "circle.dashed", Renk::Rol::ikincil},
        {anlik(Asama::bosta, std::nullopt, false, false), "Connect the backup disk to back up",
         "circle.dashed", Renk::Rol::ikincil},
        // A stage word of another version: the idle title, the busy symbol.
        {anlik(Asama::bilinmeyen), "Ready", "hourglass.circle.fill", Renk::Rol::vurgu},
        {anlik(Asama::bilinmeyen, std::nullopt, false, false), "Connect the backup disk to back up",
         "hourglass.circle.fill", Renk::Rol::vurgu},
    };
    for (const auto& d : durumlar) {
        SCOPED_TRACE(d.baslik);
        EXPECT_EQ(IlerlemeGorunumu::baslik(d.a), QString::fromUtf8(d.baslik));
        EXPECT_EQ(IlerlemeGorunumu::simge(d.a), QLatin1String(d.simge));
        EXPECT_EQ(IlerlemeGorunumu::renk(d.a), d.renk);
    }
}

TEST(IlerlemeTuretTest, FiguresOfTheCopy) {
    const struct {
        double toplam, biten, hiz;
        const char *kopyalanan, *hizMetni, *kalan;
    } durumlar[] = {
        {0, 0, 0, "Zero KB / Zero KB", "—", "—"},
        {2e9, 5e8, 0, "500 MB / 2 GB", "—", "—"},
        {2e9, 5e8, 5e6, "500 MB / 2 GB", "5 MB/s", "~5m"},
        {1e10, 1e9, 1e6, "1 GB / 10 GB", "1 MB/s", "~2h 30m"},
        {7.2e9, 0, 1e6, "Zero KB / 7.2 GB", "1 MB/s", "~2h"},
        {1e9, 2e9, 1e6, "2 GB / 1 GB", "1 MB/s", "~0m"},
    };
    for (const auto& d : durumlar) {
        Anlik a = anlik(Asama::esitleme);
        a.toplamBayt = d.toplam;
        a.bitenBayt = d.biten;
        a.hiz = d.hiz;
        const auto r = IlerlemeGorunumu::rakamlar(a);
        EXPECT_EQ(r.kopyalanan, QString::fromUtf8(d.kopyalanan));
        EXPECT_EQ(r.hiz, QString::fromUtf8(d.hizMetni));
        EXPECT_EQ(r.kalan, QString::fromUtf8(d.kalan));
    }
}

TEST(SonucKartiTest, KindsGiveColourSymbolAndAdviceColour) {
    const struct {
        SonucTuru tur;
        Renk::Rol renk;
        const char* simge;
        Renk::Rol oneri;
    } durumlar[] = {
        {SonucTuru::tamam, Renk::Rol::yesil, "checkmark.circle.fill", Renk::Rol::yesil},
        {SonucTuru::bilgi, Renk::Rol::ikincil, "checkmark.circle.fill", Renk::Rol::birincil},
        {SonucTuru::dikkat, Renk::Rol::turuncu, "exclamationmark.circle.fill", Renk::Rol::turuncu},
        {SonucTuru::sorun, Renk::Rol::kirmizi, "xmark.octagon.fill", Renk::Rol::kirmizi},
    };
    for (const auto& d : durumlar) {
        EXPECT_EQ(SonucKarti::renk(d.tur), d.renk);
        EXPECT_EQ(SonucKarti::simge(d.tur), QLatin1String(d.simge));
        EXPECT_EQ(SonucKarti::oneriRengi(d.tur), d.oneri);
    }
}

TEST(SonucKartiTest, ListsTheFirstFiftyAndTheLastThreeThousandCharacters) {
    QStringList atlanan;
    for (int i = 0; i < 120; ++i)
        atlanan << QStringLiteral("/ev/dosya-%1").arg(i);
    const QStringList l = SonucKarti::listelenen(atlanan);
    ASSERT_EQ(l.size(), 50);
    EXPECT_EQ(l.last(), QStringLiteral("/ev/dosya-49"));

    const QString uzun = QString(7000, QLatin1Char('a')) + QString(3000, QLatin1Char('b'));
    EXPECT_EQ(SonucKarti::teknikSonu(uzun), QString(3000, QLatin1Char('b')));
    EXPECT_EQ(SonucKarti::teknikSonu(QStringLiteral("short")), QStringLiteral("short"));
    // The cut falls between whole characters: a character outside the basic plane is not split.
    const QString genis = QStringLiteral("x") + QString::fromUtf8("😀") + QString(2999, QLatin1Char('c'));
    const QString son = SonucKarti::teknikSonu(genis);
    EXPECT_FALSE(son.front().isLowSurrogate());
    EXPECT_EQ(son, QString(2999, QLatin1Char('c')));
}

TEST_F(IlerlemeGorunumuTest, CopyShowsTheBarAndFiguresAndPausedTurnsItOrange) {
    diskTak();
    kopyalama(4e9, 1e9);
    auto m = kur();
    IlerlemeGorunumu g(*m);
    g.show();
    auto* cubuk = bul<QProgressBar>(&g, "ilerlemeCubugu");
    ASSERT_TRUE(cubuk->isVisible());
    EXPECT_EQ(cubuk->value(), 250);
    EXPECT_FALSE(bul<QProgressBar>(&g, "belirsizCubuk")->isVisible());
    EXPECT_EQ(bul<Bilgi>(&g, "kopyalanan")->deger(), QStringLiteral("1 GB / 4 GB"));
    EXPECT_EQ(bul<Bilgi>(&g, "hiz")->deger(), QStringLiteral("—"));
    EXPECT_TRUE(g.donuyor());
    const QString vurgu = cubuk->property("renk").toString();

    // Paused: the title, the pause symbol, no turning, an orange bar; the figures stay.
    durdu = true;
    tik(*m);
    EXPECT_EQ(bul<SimgeliEtiket>(&g, "ilerlemeBasligi")->metin(), QStringLiteral("Paused"));
    EXPECT_EQ(bul<SimgeliEtiket>(&g, "ilerlemeBasligi")->simge(), QStringLiteral("pause.circle.fill"));
    EXPECT_FALSE(g.donuyor());
    EXPECT_NE(cubuk->property("renk").toString(), vurgu);
    EXPECT_EQ(cubuk->property("renk").toString(), Renk::renk(Renk::Rol::turuncu, g.palette()).name());
    EXPECT_EQ(bul<Bilgi>(&g, "kopyalanan")->deger(), QStringLiteral("1 GB / 4 GB"));

    // Another stage: the busy bar alone.
    durdu = false;
    asama("budama\t1700000000\t4242\n");
    tik(*m);
    EXPECT_FALSE(cubuk->isVisible());
    EXPECT_TRUE(bul<QProgressBar>(&g, "belirsizCubuk")->isVisible());
    EXPECT_FALSE(bul<QWidget>(&g, "rakamlar")->isVisible());
}

TEST_F(IlerlemeGorunumuTest, IdleShowsTheResultCardOfEachKindAndANewRunShowsProgress) {
    const struct {
        SonucTuru tur;
        bool atlanan, teknik, oneri;
    } durumlar[] = {
        {SonucTuru::tamam, false, false, false},
        {SonucTuru::bilgi, false, false, true},
        {SonucTuru::dikkat, true, false, true},
        {SonucTuru::sorun, false, true, true},
    };
    diskTak();
    bosta("bitti");
    for (const auto& d : durumlar) {
        YedekSonucu s;
        s.tur = d.tur;
        s.baslik = QStringLiteral("Başlık %1").arg(SonucTurleri::metin(d.tur));
        s.aciklama = QStringLiteral("Açıklama");
        if (d.oneri) s.oneri = QStringLiteral("Öneri");
        if (d.atlanan) s.atlanan = {QDir::homePath() + QStringLiteral("/Belgeler/a.txt")};
        if (d.teknik) s.teknik = QStringLiteral("rsync error: code 23");
        sonucYaz(s);
        auto m = kur();
        IlerlemeGorunumu g(*m);
        g.show();
        SCOPED_TRACE(s.baslik.toStdString());
        ASSERT_TRUE(g.kart());
        EXPECT_FALSE(bul<QWidget>(&g, "ilerleme")->isVisible());
        EXPECT_EQ(bul<QLabel>(g.kart(), "sonucBasligi")->text(), s.baslik);
        EXPECT_EQ(bul<QLabel>(g.kart(), "sonucSimgesi")->property("simge").toString(),
                  SonucKarti::simge(d.tur));
        EXPECT_EQ(bul<SimgeliEtiket>(g.kart(), "sonucOnerisi") != nullptr, d.oneri);
        auto* ayrinti = bul<QToolButton>(g.kart(), "ayrintilar");
        ASSERT_EQ(ayrinti != nullptr, d.atlanan || d.teknik);
        if (!ayrinti) continue;
        EXPECT_FALSE(g.kart()->acik());
        EXPECT_FALSE(bul<QWidget>(g.kart(), "ayrintiIcerigi")->isVisible());
        ayrinti->click();
        EXPECT_TRUE(bul<QWidget>(g.kart(), "ayrintiIcerigi")->isVisible());
        if (d.atlanan) {
            const auto satirlar = bul<QWidget>(g.kart(), "atlananlar")->findChildren<QLabel*>();
            ASSERT_EQ(satirlar.size(), 1);
            EXPECT_EQ(satirlar.first()->toolTip(), QStringLiteral("~/Belgeler/a.txt"));
        }
        if (d.teknik) {
            EXPECT_EQ(bul<QLabel>(g.kart(), "teknikMetin")->text(), s.teknik);
        }

        // A new run shows the progress in its place; back at idle the card is made anew, closed.
        asama("prova\t1700000000\t4242\n");
        tik(*m);
        EXPECT_FALSE(g.kart());
        EXPECT_TRUE(bul<QWidget>(&g, "ilerleme")->isVisible());
        bosta("bitti");
        tik(*m);
        ASSERT_TRUE(g.kart());
        EXPECT_FALSE(g.kart()->acik());
    }
}

TEST_F(IlerlemeGorunumuTest, FailedRunWithoutAResultShowsTheRedTitleAndNoBar) {
    diskTak();
    bosta("hata");
    auto m = kur();
    ASSERT_FALSE(m->sonuc());
    IlerlemeGorunumu g(*m);
    g.show();
    EXPECT_FALSE(g.kart());
    EXPECT_EQ(bul<SimgeliEtiket>(&g, "ilerlemeBasligi")->metin(), QStringLiteral("Last backup failed"));
    EXPECT_EQ(bul<SimgeliEtiket>(&g, "ilerlemeBasligi")->rol(), Renk::Rol::kirmizi);
    EXPECT_FALSE(bul<QProgressBar>(&g, "ilerlemeCubugu")->isVisible());
    EXPECT_FALSE(bul<QProgressBar>(&g, "belirsizCubuk")->isVisible());
}

TEST_F(IlerlemeGorunumuTest, UnknownStageOfALiveEngineShowsTheIdleTitleWithTheBusyBar) {
    diskTak();
    kopyalama(4e9, 1e9);
    asama("yeni-bir-asama\t1700000000\t4242\n");
    auto m = kur();
    IlerlemeGorunumu g(*m);
    g.show();
    EXPECT_FALSE(g.kart());
    auto* baslik = bul<SimgeliEtiket>(&g, "ilerlemeBasligi");
    EXPECT_EQ(baslik->metin(), QStringLiteral("Ready"));
    EXPECT_EQ(baslik->simge(), QStringLiteral("hourglass.circle.fill"));
    EXPECT_EQ(baslik->rol(), Renk::Rol::vurgu);
    EXPECT_TRUE(bul<QProgressBar>(&g, "belirsizCubuk")->isVisible());
    EXPECT_FALSE(bul<QProgressBar>(&g, "ilerlemeCubugu")->isVisible());
    EXPECT_FALSE(g.donuyor());
}
