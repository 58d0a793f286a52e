// The server card: its colour and duration rules, what it shows for each server status and for a
// running server run, and the real path from "Back Up to Server Now" through the agent and restic
// to the card's new state; "Stop" ends the run the way the server engine stops restic, so the
// repository keeps no lock.

#include "core/Dosya.h"
#include "server/DepoParola.h"
#include "server/Restic.h"
#include "server/Sunucu.h"
#include "server/SunucuDurum.h"
#include "server/SunucuIlerleme.h"
#include "tests/ui/server/SunucuPencereOrtami.h"
#include "tests/support/TestGrubu.h"
#include "ui/server/SunucuBicim.h"
#include "ui/server/SunucuKarti.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTest>
#include <QThreadPool>
#include <memory>
#include <unistd.h>

namespace {

using Renk = SunucuKarti::Renk;

template <class T> T* bul(QWidget* ust, const char* ad) {
    T* w = ust->findChild<T*>(QString::fromLatin1(ad));
    EXPECT_NE(w, nullptr) << ad;
    return w;
}

} // namespace

TEST(SunucuKartiKuraliTest, ColourFollowsTheLastSuccessAndTheWarningHours) {
    const double simdi = 1'800'000'000;
    struct Durum {
        std::optional<double> yas; // seconds since the last success; none: no success
        SonucTuru tur;
        qint64 uyariSaat;
        Renk renk;
    } const durumlar[] = {
        {std::nullopt, SonucTuru::sorun, 48, Renk::ikincil}, // a first run that failed
        {std::nullopt, SonucTuru::tamam, 48, Renk::ikincil},
        {3600, SonucTuru::tamam, 0, Renk::yesil}, // 0 warns after one hour, strictly greater
        {3601, SonucTuru::tamam, 0, Renk::turuncu},
        {3600, SonucTuru::tamam, 1, Renk::yesil},
        {3601, SonucTuru::tamam, 1, Renk::turuncu},
        {49 * 3600, SonucTuru::tamam, 48, Renk::turuncu},
        {49 * 3600, SonucTuru::sorun, 48, Renk::kirmizi},
        {60, SonucTuru::sorun, 48, Renk::kirmizi},
        {47 * 3600, SonucTuru::dikkat, 48, Renk::yesil},
    };
    for (const Durum& d : durumlar) {
        SunucuDurum s;
        s.tur = d.tur;
        if (d.yas) s.sonBasari = simdi - *d.yas;
        EXPECT_EQ(SunucuKarti::renk(s, d.uyariSaat, simdi), d.renk)
            << d.yas.value_or(-1) << " " << d.uyariSaat;
    }
}

TEST(SunucuKartiKuraliTest, DurationsHaveAtMostTwoUnitsAndNoSecondsFromAnHourOn) {
    const std::pair<double, const char*> durumlar[] = {
        {45, "45s"},     {0, "0s"},        {125, "2m 5s"},   {3599, "59m 59s"}, {3600, "1h"},
        {3700, "1h 1m"}, {5400, "1h 30m"}, {90000, "1d 1h"}, {86460, "1d 1m"},  {-1, ""},
    };
    for (const auto& [sn, metin] : durumlar)
        EXPECT_EQ(SunucuBicim::sure(sn), QString::fromUtf8(metin)) << sn;
}

TEST(SunucuBicimTest, TheRunsTagsReadInTheUsersWords) {
    struct Durum {
        QStringList tags;
        bool yazanDa;
        QStringList gosterilen;
    } const durumlar[] = {
        {{"tam", "yazan:ombrel", "makine:0123"}, false, {"Full backup"}},
        {{"calisma", "yazan:ombrel", "makine:0123"}, false, {"Priority folders"}},
        {{"calisma", "yazan:ombrel"}, true, {"Priority folders", "yazan:ombrel"}},
        {{"tam", "gunluk"}, false, {"tam", "gunluk"}}, // another program's words stay its own
        {{}, false, {}},
    };
    for (const Durum& d : durumlar)
        EXPECT_EQ(SunucuBicim::etiketler(d.tags, d.yazanDa), d.gosterilen) << d.tags.join(',').toStdString();
}

// The card over a model reading status and progress files of the state folder.
class SunucuKartiGorunumTest : public ::testing::Test {
protected:
    void SetUp() override {
        Ayarlar a;
        a.sunucu.adres = "u@h";
        a.sunucu.etkin = true;
        ASSERT_EQ(a.kaydet(), std::nullopt);
        o.ayarla("OMBREL_TEST_DEPO_PAROLA", QStringLiteral("p"));
    }
    void TearDown() override { QThreadPool::globalInstance()->waitForDone(); }

    std::unique_ptr<Model> model(bool calisiyor) {
        ModelOrtami mo;
        mo.ajan = &ajan;
        mo.zamanlayici = false;
        // A live engine is this process: the progress file counts only while one runs.
        if (calisiyor) mo.anlik.calisanPid = [] { return std::optional<pid_t>(getpid()); };
        auto m = std::make_unique<Model>(std::move(mo));
        m->isleriBekle();
        return m;
    }

    GeciciOrtam o;
    DeneAjan ajan;
    // The card's clock: an afternoon, so that "2 hours ago" is the same day.
    double simdi = double(QDateTime(QDate(2026, 12, 16), QTime(15, 0)).toSecsSinceEpoch());
};

TEST_F(SunucuKartiGorunumTest, StatusLinesShowWhatTheStatusHolds) {
    struct Durum {
        const char* ad;
        SunucuDurum d;
        bool etkin;
        const char* baslik;
        const char* aciklama; // null: hidden
        bool kirmizi;
        const char* depo;    // null: hidden
        const char* bos;     // null: hidden
        const char* denetim; // null: hidden
    };
    SunucuDurum ilkHata;
    ilkHata.tur = SonucTuru::sorun;
    ilkHata.baslik = "Server backup failed";
    ilkHata.aciklama = "The server could not be reached. Ombrel tries again later.";
    SunucuDurum iyi;
    iyi.tur = SonucTuru::tamam;
    iyi.baslik = "Server backup finished";
    iyi.aciklama = "12 files uploaded.";
    iyi.sonBasari = simdi - 2 * 3600;
    iyi.depoBoyutu = 2.5e9;
    iyi.sunucuBos = 800e9;
    iyi.sunucuToplam = 1000e9;
    iyi.sonCheck = QDateTime(QDate(2026, 12, 14), QTime(3, 0)).toSecsSinceEpoch();
    iyi.checkTamam = true;
    SunucuDurum denetimHatali = iyi;
    denetimHatali.checkTamam = false;
    denetimHatali.sunucuToplam = 0; // no free-space text without a total
    denetimHatali.baslik = "";      // no explanation without a title
    const Durum durumlar[] = {
        {"ilkHata", ilkHata, true, "Server: no backup yet",
         "The server could not be reached. Ombrel tries again later.", true, nullptr, nullptr, nullptr},
        {"tamam", iyi, true, "Server: last backup 2 hours ago", "12 files uploaded.", false,
         "Repository 2.5 GB", "800 GB free of 1 TB", "Checked Dec 14, 2026"},
        {"denetimHatali", denetimHatali, false, "Server: last backup 2 hours ago", nullptr, false,
         "Repository 2.5 GB", nullptr, "\u26A0\uFE0E Checked Dec 14, 2026"},
    };
    for (const Durum& d : durumlar) {
        SCOPED_TRACE(d.ad);
        Ayarlar a = Ayarlar::yukle();
        a.sunucu.etkin = d.etkin;
        ASSERT_EQ(a.kaydet(), std::nullopt);
        d.d.yaz();
        auto m = model(false);
        SunucuKarti kart(*m, [this] { return simdi; });
        kart.resize(640, 120);
        kart.show();
        EXPECT_FALSE(bul<QWidget>(&kart, "sunucuIlerleme")->isVisible());
        EXPECT_EQ(bul<QLabel>(&kart, "sunucuBaslik")->text(), QString::fromUtf8(d.baslik));
        auto* aciklama = bul<QLabel>(&kart, "sunucuAciklama");
        EXPECT_EQ(aciklama->isVisible(), d.aciklama != nullptr);
        if (d.aciklama) {
            EXPECT_EQ(aciklama->text(), QString::fromUtf8(d.aciklama));
        }
        EXPECT_EQ(aciklama->styleSheet().contains("#d73027"), d.kirmizi);
        const std::pair<const char*, const char*> satirlar[] = {
            {"sunucuDepo", d.depo}, {"sunucuBos", d.bos}, {"sunucuDenetim", d.denetim}};
        for (const auto& [ad, metin] : satirlar) {
            auto* l = bul<QLabel>(&kart, ad);
            EXPECT_EQ(l->isVisible(), metin != nullptr) << ad;
            if (metin) {
                EXPECT_EQ(l->text(), QString::fromUtf8(metin)) << ad;
            }
        }
        EXPECT_EQ(bul<QLabel>(&kart, "sunucuKapali")->isVisible(), !d.etkin);
        // Usable with a stored password, also while automatic backups are off.
        BEKLE(bul<QPushButton>(&kart, "sunucuyaYedekle")->isEnabled());
        resimCek(&kart, QStringLiteral("SunucuKarti-") + QLatin1String(d.ad));
    }
}

TEST_F(SunucuKartiGorunumTest, ProgressLinesShowTheStageBytesAndTimeLeft) {
    struct Durum {
        const char* ad;
        SunucuIlerleme il;
        const char* asama;
        const char* baytlar; // null: spinner only
        int deger;           // of 1000; 0: a spinner beside the bytes
    };
    SunucuIlerleme baglaniyor;
    SunucuIlerleme yukleme;
    yukleme.asama = SunucuAsamasi::tam;
    yukleme.yuzde = 0.25;
    yukleme.bayt = 250e6;
    yukleme.toplam = 1e9;
    yukleme.kalanSn = 5400;
    SunucuIlerleme fazla = yukleme;
    fazla.asama = SunucuAsamasi::calisma;
    fazla.yuzde = 1.5;
    fazla.kalanSn.reset();
    const Durum durumlar[] = {
        {"baglaniyor", baglaniyor, "Connecting to the server…", nullptr, 0},
        {"yukleniyor", yukleme, "Uploading to the server…", "250 MB / 1 GB · 1h 30m left", 250},
        // Everything read: no full bar while the upload goes on.
        {"oncelikli", fazla, "Uploading the priority folders…",
         "All 1 GB read; the upload to the server goes on…", 0},
    };
    for (const Durum& d : durumlar) {
        SCOPED_TRACE(d.ad);
        d.il.yaz();
        auto m = model(true);
        ASSERT_TRUE(m->sunucuIlerleme());
        SunucuKarti kart(*m, [this] { return simdi; });
        kart.resize(640, 120);
        kart.show();
        EXPECT_FALSE(bul<QWidget>(&kart, "sunucuDurumu")->isVisible());
        EXPECT_EQ(bul<QLabel>(&kart, "sunucuAsama")->text(), QString::fromUtf8(d.asama));
        auto* cubuk = bul<QProgressBar>(&kart, "sunucuCubuk");
        auto* baytlar = bul<QLabel>(&kart, "sunucuBaytlar");
        EXPECT_EQ(baytlar->isVisible(), d.baytlar != nullptr);
        if (d.baytlar) {
            EXPECT_EQ(baytlar->text(), QString::fromUtf8(d.baytlar));
            EXPECT_EQ(cubuk->maximum(), d.deger ? 1000 : 0);
            if (d.deger) {
                EXPECT_EQ(cubuk->value(), d.deger);
            }
        } else {
            EXPECT_EQ(cubuk->maximum(), 0) << "a spinner";
        }
        EXPECT_FALSE(bul<QPushButton>(&kart, "sunucuyaYedekle")->isEnabled());
        // The window's own Stop ends a run; the card has no button of its own for it.
        EXPECT_EQ(kart.findChild<QPushButton*>("sunucuDurdur"), nullptr);
        resimCek(&kart, QStringLiteral("SunucuKarti-") + QLatin1String(d.ad));
    }
    SunucuIlerleme::sil();
}

TEST_F(SunucuKartiGorunumTest, NoPasswordOrARunningBackupHoldsTheButton) {
    const std::pair<bool, bool> durumlar[] = {{false, false}, {true, true}};
    for (const auto& [parolaVar, calisiyor] : durumlar) {
        o.ayarla("OMBREL_TEST_DEPO_PAROLA", parolaVar ? std::optional<QString>("p") : std::nullopt);
        auto m = model(calisiyor);
        SunucuKarti kart(*m);
        // The keyring's answer comes from the pool; the button stays disabled after it.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        EXPECT_FALSE(bul<QPushButton>(&kart, "sunucuyaYedekle")->isEnabled()) << parolaVar << calisiyor;
    }
}

TEST_F(SunucuKartiGorunumTest, APasswordStoredBySettingsEnablesTheButtonAtOnce) {
    o.ayarla("OMBREL_TEST_DEPO_PAROLA", std::nullopt);
    auto m = model(false);
    SunucuKarti kart(*m);
    kart.show();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    auto* dugme = bul<QPushButton>(&kart, "sunucuyaYedekle");
    EXPECT_FALSE(dugme->isEnabled());
    // A repository created in the settings: its password stored, the backups switched on and saved.
    o.ayarla("OMBREL_TEST_DEPO_PAROLA", QStringLiteral("p"));
    Ayarlar a = m->ayarlar();
    a.sunucu.etkin = !a.sunucu.etkin;
    m->ayarlarAta(a);
    BEKLE(dugme->isEnabled());
}

// Through the real agent pass and restic: the card's button starts the server run, the card shows
// it and then the new state.
// A loopback sshd and a restic repository behind it.
OMBREL_TEST_GRUBU(SunucuKartiYedekTest, "root;slow");
class SunucuKartiYedekTest : public SunucuPencereTest {
protected:
    // The server backup on, with an upload limit of `sinir` KiB/s (none: 0) and `veri` as the source's
    // one file; then the card of a new model, shown, its button ready.
    void kartAc(const char* dosya, const QByteArray& veri, int sinir = 0) {
        kur();
        ayarlar.sunucu.etkin = true;
        if (sinir > 0) ayarlar.sunucu.gunduzSiniri = ayarlar.sunucu.geceSiniri = sinir;
        ASSERT_EQ(ayarlar.kaydet(), std::nullopt);
        o.dosya(QStringLiteral("ev/Belgeler/") + dosya, veri);
        m = modelKur(ajan);
        kart = std::make_unique<SunucuKarti>(*m);
        kart->resize(640, 120);
        kart->show();
        dugme = bul<QPushButton>(kart.get(), "sunucuyaYedekle");
        BEKLE(dugme->isEnabled());
    }
    // Random bytes, which restic can neither shrink nor find twice.
    static QByteArray rastgele(qsizetype boy) {
        QByteArray veri(boy, Qt::Uninitialized);
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(veri.data()), veri.size() / 4);
        return veri;
    }

    // The card and its model go before the world they use, as a test's own would.
    void TearDown() override {
        kart.reset();
        m.reset();
        SunucuPencereTest::TearDown();
    }

    std::unique_ptr<Model> m;
    std::unique_ptr<SunucuKarti> kart;
    QPushButton* dugme = nullptr;
};

TEST_F(SunucuKartiYedekTest, BackUpNowUploadsAndTheCardChanges) {
    ASSERT_NO_FATAL_FAILURE(kartAc("mektup.txt", "bir\n"));
    EXPECT_EQ(bul<QLabel>(kart.get(), "sunucuBaslik")->text(), "Server: no backup yet");
    EXPECT_EQ(bul<QLabel>(kart.get(), "sunucuKartiIkon")->property("renk").toString(), "ikincil");

    QTest::mouseClick(dugme, Qt::LeftButton);
    BEKLE(m->sunucuDurum().sonBasari.has_value());
    ajan.bitir();
    EXPECT_EQ(ajan.baslatilan(), 1);
    EXPECT_EQ(bul<QLabel>(kart.get(), "sunucuBaslik")->text(), "Server: last backup now");
    EXPECT_EQ(bul<QLabel>(kart.get(), "sunucuKartiIkon")->property("renk").toString(), "yesil");
    EXPECT_TRUE(bul<QLabel>(kart.get(), "sunucuDepo")->text().startsWith("Repository "));
    BEKLE(dugme->isEnabled());
    resimCek(kart.get(), "SunucuKarti-yedeklendi");
    const auto liste = Restic::json(ayarlar.sunucu, {QStringLiteral("snapshots")});
    EXPECT_EQ(QJsonDocument::fromJson(liste.json.toUtf8()).array().size(), 1) << liste.hata.toStdString();
}

TEST_F(SunucuKartiYedekTest, ANewRepositoryShowsItsOwnStatusNotTheOldOnes) {
    ASSERT_NO_FATAL_FAILURE(kartAc("mektup.txt", "bir\n"));
    QTest::mouseClick(dugme, Qt::LeftButton);
    BEKLE(m->sunucuDurum().sonBasari.has_value() && m->sunucuDurum().depoBoyutu.has_value());
    ajan.bitir();
    auto* baslik = bul<QLabel>(kart.get(), "sunucuBaslik");
    EXPECT_EQ(baslik->text(), "Server: last backup now");

    // Another folder on the same server, created as "Create New Repository…" does.
    Ayarlar yeni = m->ayarlar();
    yeni.sunucu.depoYolu = ayarlar.sunucu.depoYolu + "-yeni";
    ASSERT_TRUE(DepoParola::kaydet(yeni.sunucu.depo(), parola));
    ASSERT_EQ(Sunucu::olustur(yeni.sunucu), std::nullopt);
    ASSERT_EQ(yeni.kaydet(), std::nullopt);
    m->ayarlarAta(yeni);
    BEKLE(baslik->text() == "Server: no backup yet");
    EXPECT_FALSE(bul<QLabel>(kart.get(), "sunucuDepo")->isVisible()) << "the old repository's size";
    EXPECT_EQ(bul<QLabel>(kart.get(), "sunucuKartiIkon")->property("renk").toString(), "ikincil");
    EXPECT_FALSE(m->sunucuDurum().sonBasari);
    // What the agent's next pass counts the 48-hour warning from: this repository's success, none yet.
    EXPECT_FALSE(SunucuDurum::oku(yeni.sunucu.depo()).sonBasari);
    EXPECT_FALSE(SunucuDurum::oku(yeni.sunucu.depo()).depoBoyutu);
}

TEST_F(SunucuKartiYedekTest, EverythingReadWhileTheUploadGoesOnShowsNoFullBar) {
    // An upload limit far below the disk's speed: restic has read everything long before it is sent.
    ASSERT_NO_FATAL_FAILURE(kartAc("buyuk.bin", rastgele(6 * 1024 * 1024), 256));
    QTest::mouseClick(dugme, Qt::LeftButton);
    BEKLE(m->sunucuIlerleme() && m->sunucuIlerleme()->asama == SunucuAsamasi::tam &&
          m->sunucuIlerleme()->yuzde >= 1);
    EXPECT_FALSE(m->sunucuDurum().sonBasari) << "the run ended before the card was read";
    auto* cubuk = bul<QProgressBar>(kart.get(), "sunucuCubuk");
    EXPECT_EQ(cubuk->maximum(), 0) << "a full bar while the upload goes on";
    EXPECT_TRUE(
        bul<QLabel>(kart.get(), "sunucuBaytlar")->text().endsWith("the upload to the server goes on…"))
        << bul<QLabel>(kart.get(), "sunucuBaytlar")->text().toStdString();
    resimCek(kart.get(), "SunucuKarti-okundu");
    m->sinyal(SIGTERM);
    ajan.bitir();
    BEKLE(!m->a().calisiyor && !m->sunucuIlerleme());
}

TEST_F(SunucuKartiYedekTest, StopEndsTheRunAndLeavesNoLock) {
    // Slow enough that the upload is still under way when the card is clicked.
    ASSERT_NO_FATAL_FAILURE(kartAc("buyuk.bin", rastgele(8 * 1024 * 1024), 64));
    QTest::mouseClick(dugme, Qt::LeftButton);
    BEKLE(m->sunucuIlerleme() && m->sunucuIlerleme()->bayt > 0);
    resimCek(kart.get(), "SunucuKarti-durdurulacak");
    // The stop that the window's Stop sends to the running pass; the card says so at once.
    m->sinyal(SIGTERM);
    if (m->sunucuIlerleme()) {
        EXPECT_EQ(bul<QLabel>(kart.get(), "sunucuAsama")->text(), "Stopping the server backup…");
    }
    ajan.bitir();
    BEKLE(!m->a().calisiyor && !m->sunucuIlerleme());
    const auto kilitler = Restic::json(
        ayarlar.sunucu, {QStringLiteral("list"), QStringLiteral("locks"), QStringLiteral("--no-lock")});
    EXPECT_EQ(kilitler.kod, 0) << kilitler.hata.toStdString();
    EXPECT_EQ(kilitler.json.trimmed(), "") << "a lock was left behind";
    EXPECT_FALSE(m->sunucuDurum().sonBasari);
}
