#include "core/DiskImaj.h"

#include "core/Dosya.h"
#include "core/GeriYukle.h"
#include "core/Komut.h"
#include "core/Kopyalar.h"
#include "core/Makine.h"
#include "core/Yol.h"
#include "platform/fake/KayitImajAraci.h"
#include "platform/fake/KayitParolaDeposu.h"
#include "tests/support/AnahtarlikOturumu.h"
#include "tests/support/DenemeKullanici.h"
#include "tests/support/GeciciOrtam.h"
#include "tests/support/LoopBirim.h"
#include "tests/support/TestGrubu.h"
#include "tests/support/TestImaji.h"

#include <QDir>
#include <QRegularExpression>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <thread>
#include <variant>

using Hal = KayitImajAraci::Hal;

namespace {

// Records the programs run and answers with scripted outputs.
class KayitCalistirici final : public Calistirici {
public:
    QStringList kayit;
    std::deque<Sonuc> sonuclar;
    Sonuc calistir(const QString& program, const QStringList& argumanlar, const std::optional<QString>&,
                   const std::optional<QString>&, const std::optional<QString>&) override {
        kayit << (QStringList{program} + argumanlar).join(QLatin1Char(' '));
        if (sonuclar.empty()) return {};
        Sonuc s = sonuclar.front();
        sonuclar.pop_front();
        return s;
    }
};

Disk::Baglanti baglanti(Hal h) {
    switch (h) {
    case Hal::okuma:
        return Disk::Baglanti::okuma;
    case Hal::yazma:
        return Disk::Baglanti::yazma;
    default:
        return Disk::Baglanti::yok;
    }
}

class DiskImajTest : public ::testing::Test {
protected:
    GeciciOrtam ortam;
    KayitImajAraci arac;
    KayitParolaDeposu depo;
    KayitCalistirici calistirici;
    int bekleme = 0;
    Disk::ImajOrtami o{
        arac, depo, calistirici, [this] { return baglanti(arac.hal); }, 5, [this] { ++bekleme; }};
    Ayarlar ayarlar;
    const QString imaj = QStringLiteral("/birim/Ombrel.gocryptfs");

    void SetUp() override {
        Disk::saltAcildi = false;
        depo.ogeler[{ayarlar.anahtar, ParolaDepolari::hesapAdi()}] = QStringLiteral("gizli");
    }
    QString mnt() const { return Yol::mnt(); }
    QString gunluk() const { return Dosya::oku(Yol::gunluk()).value_or(QString()); }
};

} // namespace

// One row: the attachment found, what is asked, the scripted tool, and what must follow.
struct BaglamaSatiri {
    const char* ad;
    Hal baslangic;
    bool salt;
    bool parolaVar;
    std::deque<Sonuc> ayir;
    std::deque<Sonuc> bagla;
    std::optional<QString> beklenen;
    QStringList cagrilar; // with MNT for the mount point and IMAJ for the image
    Hal sonHal;
    int beklemeler;
};

TEST_F(DiskImajTest, AttachTransitionTable) {
    const Sonuc mesgul{1, QStringLiteral("fusermount3: failed to unmount: Device or resource busy\n")};
    const std::vector<BaglamaSatiri> satirlar = {
        {"writable stays, writable asked", Hal::yazma, false, true, {}, {}, std::nullopt, {}, Hal::yazma, 0},
        {"writable stays, read-only asked", Hal::yazma, true, true, {}, {}, std::nullopt, {}, Hal::yazma, 0},
        {"read-only stays, read-only asked", Hal::okuma, true, true, {}, {}, std::nullopt, {}, Hal::okuma, 0},
        {"read-only replaced by writable",
         Hal::okuma,
         false,
         true,
         {},
         {},
         std::nullopt,
         {"esitle", "ayir MNT", "bagla IMAJ MNT"},
         Hal::yazma,
         0},
        {"read-only that cannot be detached",
         Hal::okuma,
         false,
         true,
         {mesgul, mesgul, mesgul, mesgul, mesgul},
         {},
         mesgul.cikti,
         {"esitle", "ayir MNT", "ayir MNT", "ayir MNT", "ayir MNT", "ayir MNT"},
         Hal::okuma,
         4},
        {"detached on the third try",
         Hal::okuma,
         false,
         true,
         {mesgul, mesgul},
         {},
         std::nullopt,
         {"esitle", "ayir MNT", "ayir MNT", "ayir MNT", "bagla IMAJ MNT"},
         Hal::yazma,
         2},
        {"no password",
         Hal::yok,
         false,
         false,
         {},
         {},
         QStringLiteral("The backup password is not in the keyring. Choose the backup disk again in Settings "
                        "and type its password."),
         {},
         Hal::yok,
         0},
        {"attached read-only",
         Hal::yok,
         true,
         true,
         {},
         {},
         std::nullopt,
         {"bagla IMAJ MNT ro"},
         Hal::okuma,
         0},
        {"only deprecation words",
         Hal::yok,
         false,
         true,
         {},
         {{1, QStringLiteral("option -x is deprecated\n\n")}},
         QStringLiteral("attach failed (1)"),
         {"bagla IMAJ MNT"},
         Hal::yok,
         0},
        {"the tool's words",
         Hal::yok,
         false,
         true,
         {},
         {{1, QStringLiteral("a deprecated thing\nfailed to unlock master key\nbad config\n")}},
         QStringLiteral("failed to unlock master key bad config"),
         {"bagla IMAJ MNT"},
         Hal::yok,
         0},
        // The password the keyring gave does not open it: said so, not in the tool's words.
        {"a wrong password",
         Hal::yok,
         false,
         true,
         {},
         {{parolaYanlisKodu, QStringLiteral("failed to unlock master key\nPassword incorrect.\n")}},
         Disk::parolaYanlisMetni(),
         {"bagla IMAJ MNT"},
         Hal::yok,
         0},
    };
    for (const BaglamaSatiri& s : satirlar) {
        SCOPED_TRACE(s.ad);
        arac.kayit.clear();
        arac.parolalar.clear();
        arac.hal = s.baslangic;
        arac.ayirSonuclari = s.ayir;
        arac.baglaSonuclari = s.bagla;
        bekleme = 0;
        if (!s.parolaVar)
            depo.ogeler.clear();
        else
            depo.ogeler[{ayarlar.anahtar, ParolaDepolari::hesapAdi()}] = QStringLiteral("gizli");
        Disk::saltAcildi = !s.salt;

        EXPECT_EQ(Disk::imajiBagla(imaj, ayarlar, s.salt, o), s.beklenen);

        QStringList beklenenCagrilar;
        for (QString c : s.cagrilar)
            beklenenCagrilar << c.replace("MNT", mnt()).replace("IMAJ", imaj);
        EXPECT_EQ(arac.kayit, beklenenCagrilar);
        EXPECT_EQ(arac.hal, s.sonHal);
        EXPECT_EQ(bekleme, s.beklemeler);
        if (arac.kayit.contains(QStringLiteral("bagla %1 %2").arg(imaj, mnt()) + (s.salt ? " ro" : ""))) {
            EXPECT_EQ(arac.parolalar, QStringList{QStringLiteral("gizli")}); // on stdin, as it is
            if (!s.beklenen) {
                EXPECT_EQ(Disk::saltAcildi.load(), s.salt);
            }
        }
        if (!s.beklenen && arac.kayit.contains(QStringLiteral("bagla %1 %2").arg(imaj, mnt()))) {
            EXPECT_TRUE(QFileInfo(mnt()).isDir()); // the mount point is made before the attach
        }
    }
    EXPECT_TRUE(gunluk().contains(QStringLiteral("UYARI: imaj ayrılamadı: fusermount3: failed to unmount: "
                                                 "Device or resource busy\n")));
}

TEST_F(DiskImajTest, DetachWithNothingAttachedRunsNothing) {
    EXPECT_EQ(Disk::imajiAyir(o), std::nullopt);
    EXPECT_TRUE(arac.kayit.isEmpty()); // no sync either
}

TEST_F(DiskImajTest, DetachFailingWithoutOutputIsBusy) {
    arac.hal = Hal::yazma;
    arac.ayirSonuclari = {{1, {}}, {1, {}}, {1, {}}, {1, {}}, {1, {}}};
    EXPECT_EQ(Disk::imajiAyir(o), QStringLiteral("meşgul"));
    EXPECT_EQ(arac.kayit.count(QStringLiteral("ayir ") + mnt()), 5); // never lazily
    EXPECT_EQ(bekleme, 4);
}

namespace {

// The core library's traces while it lives, with its debug messages turned on.
QStringList& izler() {
    static QStringList l;
    return l;
}
void izYakala(QtMsgType, const QMessageLogContext& baglam, const QString& mesaj) {
    if (QLatin1String(baglam.category) == QLatin1String("ombrel.core")) izler() << mesaj;
}
struct IzAcik {
    QtMessageHandler onceki = qInstallMessageHandler(izYakala);
    IzAcik() {
        izler().clear();
        QLoggingCategory::setFilterRules(QStringLiteral("ombrel.core.debug=true"));
    }
    ~IzAcik() {
        QLoggingCategory::setFilterRules(QString());
        qInstallMessageHandler(onceki);
    }
};

} // namespace

// What a support person reads when a disk does not open or does not let go: the store's kind, each
// way in that was tried and why it failed; never the password or the daily key.
TEST_F(DiskImajTest, FailedAttachAndDetachAreTracedWithoutTheSecrets) {
    if (qEnvironmentVariableIsSet("QT_LOGGING_RULES") || qEnvironmentVariableIsSet("QT_LOGGING_CONF"))
        GTEST_SKIP() << "the environment sets logging rules of its own";
    const QString parola = QStringLiteral("parola-sizmasin-42");
    const QString anahtar = QString::fromLatin1(QByteArray(imajAnahtarUzunlugu, 'k').toBase64());
    depo.ogeler[{ayarlar.anahtar, ParolaDepolari::hesapAdi()}] = parola;
    depo.ogeler[{ayarlar.anahtar + QStringLiteral(".imaj-anahtari"), ParolaDepolari::hesapAdi()}] = anahtar;
    arac.turler[imaj] = ImajTuru::gocryptfs;
    arac.baglaSonuclari = {{12, QStringLiteral("Password incorrect.\n")}};
    arac.ayirSonuclari = {{1, QStringLiteral("busy")},
                          {1, QStringLiteral("busy")},
                          {1, QStringLiteral("busy")},
                          {1, QStringLiteral("busy")},
                          {1, QStringLiteral("busy")}};
    {
        const IzAcik iz;
        EXPECT_EQ(Disk::imajiBagla(imaj, ayarlar, false, o), Disk::parolaYanlisMetni());
        arac.hal = Hal::yazma;
        EXPECT_EQ(Disk::imajiAyir(o), QStringLiteral("busy"));
        const QString hepsi = izler().join(QLatin1Char('\n'));
        SCOPED_TRACE(hepsi.toStdString());
        EXPECT_TRUE(hepsi.contains(QStringLiteral("of kind gocryptfs")));
        EXPECT_TRUE(hepsi.contains(QStringLiteral("the daily key did not open it")));
        EXPECT_TRUE(hepsi.contains(
            QStringLiteral("the password did not attach it, status 12 : \"Password incorrect.\"")));
        EXPECT_TRUE(hepsi.contains(QStringLiteral("try 5 of 5 failed, status 1 : \"busy\"")));
        EXPECT_FALSE(hepsi.contains(parola));
        EXPECT_FALSE(hepsi.contains(anahtar));
    }
    // Off by default: the same failures leave no trace.
    izler().clear();
    const QtMessageHandler onceki = qInstallMessageHandler(izYakala);
    arac.baglaSonuclari = {{12, QStringLiteral("Password incorrect.\n")}};
    arac.hal = Hal::yok;
    EXPECT_TRUE(Disk::imajiBagla(imaj, ayarlar, false, o).has_value());
    qInstallMessageHandler(onceki);
    EXPECT_TRUE(izler().isEmpty()) << izler().join(QLatin1Char('\n')).toStdString();
}

TEST_F(DiskImajTest, DeadAttachmentAtTheMountPointIsClearedBeforeAttach) {
    // The mount table still lists the mount of a killed daemon: it is no attachment.
    arac.hal = Hal::yazma;
    arac.olular << mnt();
    arac.listelenen = {{imaj, mnt(), false}, {imaj, QStringLiteral("/baska/yer"), true}};
    arac.ayirSonuclari = {{1, QStringLiteral("busy")}};
    EXPECT_EQ(Disk::imajiBagla(imaj, ayarlar, false, o), std::nullopt);
    EXPECT_EQ(arac.kayit,
              (QStringList{QStringLiteral("ayir ") + mnt(), QStringLiteral("ayir ") + mnt() + " tembel",
                           QStringLiteral("bagla %1 %2").arg(imaj, mnt())}));
    EXPECT_TRUE(gunluk().contains(QStringLiteral("stale attachment detached: ") + mnt()));
    EXPECT_FALSE(gunluk().contains(QStringLiteral("/baska/yer"))); // a live attachment stays
}

TEST_F(DiskImajTest, ReadOnlyCloseTable) {
    struct Satir {
        const char* ad;
        bool bayrak;
        Hal hal;
        bool olu;
        std::deque<Sonuc> ayir;
        std::optional<QString> beklenen;
        QStringList cagrilar;
        bool sonBayrak;
    };
    const std::vector<Satir> satirlar = {
        {"flag not set", false, Hal::okuma, false, {}, std::nullopt, {}, false},
        {"attached writable meanwhile", true, Hal::yazma, false, {}, std::nullopt, {}, true},
        {"closed", true, Hal::okuma, false, {}, std::nullopt, {"ayir MNT"}, false},
        {"second plain try",
         true,
         Hal::okuma,
         false,
         {{1, "busy"}},
         std::nullopt,
         {"ayir MNT", "ayir MNT"},
         false},
        {"dead: lazy second try",
         true,
         Hal::okuma,
         true,
         {{1, "x"}},
         std::nullopt,
         {"ayir MNT", "ayir MNT tembel"},
         false},
        {"fails without words",
         true,
         Hal::okuma,
         false,
         {{1, ""}, {32, " \n"}},
         QStringLiteral("detach failed (32)"),
         {"ayir MNT", "ayir MNT"},
         true},
        {"fails with words",
         true,
         Hal::okuma,
         false,
         {{1, ""}, {1, " busy \n"}},
         QStringLiteral("busy"),
         {"ayir MNT", "ayir MNT"},
         true},
    };
    for (const Satir& s : satirlar) {
        SCOPED_TRACE(s.ad);
        arac.kayit.clear();
        arac.hal = s.hal;
        arac.olular = s.olu ? QStringList{mnt()} : QStringList{};
        arac.ayirSonuclari = s.ayir;
        Disk::saltAcildi = s.bayrak;
        EXPECT_EQ(Disk::saltKapat(o), s.beklenen);
        QStringList beklenenCagrilar;
        for (QString c : s.cagrilar)
            beklenenCagrilar << c.replace("MNT", mnt());
        EXPECT_EQ(arac.kayit, beklenenCagrilar); // no sync for a read-only attachment
        EXPECT_EQ(Disk::saltAcildi.load(), s.sonBayrak);
    }
}

TEST_F(DiskImajTest, PasswordSources) {
    const QString hesap = ParolaDepolari::hesapAdi();
    ASSERT_FALSE(hesap.isEmpty());
    depo.ogeler[{ayarlar.anahtar, hesap}] = QStringLiteral("\n\r gizli sifre \n");
    EXPECT_EQ(Disk::parola(ayarlar, depo), QStringLiteral(" gizli sifre ")); // only line breaks go
    EXPECT_EQ(depo.kayit, QStringList{QStringLiteral("bul %1 %2").arg(ayarlar.anahtar, hesap)});

    ortam.ayarla("OMBREL_TEST_PAROLA", QStringLiteral("deneme"));
    depo.kayit.clear();
    EXPECT_EQ(Disk::parola(ayarlar, depo), QStringLiteral("deneme"));
    EXPECT_TRUE(depo.kayit.isEmpty());

    ortam.ayarla("OMBREL_TEST_PAROLA", QString());
    EXPECT_EQ(Disk::parola(ayarlar, depo), QStringLiteral(" gizli sifre ")); // empty: the keyring is asked

    // Outside the test harness the variable counts for nothing.
    ortam.ayarla("OMBREL_TEST_PAROLA", QStringLiteral("deneme"));
    ortam.ayarla("OMBREL_DURUM", std::nullopt);
    EXPECT_EQ(Disk::parola(ayarlar, depo), QStringLiteral(" gizli sifre "));

    depo.ogeler.clear();
    EXPECT_EQ(Disk::parola(ayarlar, depo), std::nullopt);
}

TEST_F(DiskImajTest, TestPasswordNeverReachesAChild) {
    ortam.ayarla("OMBREL_TEST_PAROLA", QStringLiteral("cok-gizli"));
    ortam.ayarla("OMBREL_BASKA", QStringLiteral("gorunur"));
    Sonuc s = komut(QStringLiteral("/usr/bin/env"), {});
    EXPECT_TRUE(s.cikti.contains(QStringLiteral("OMBREL_BASKA=gorunur")));
    EXPECT_FALSE(s.cikti.contains(QStringLiteral("OMBREL_TEST_PAROLA")));
    EXPECT_FALSE(s.cikti.contains(QStringLiteral("cok-gizli")));
}

OMBREL_TEST_GRUBU(DiskImajTest.CompactionMeasuresTheVolumesFreeSpaceAndLogs, "root");
TEST_F(DiskImajTest, CompactionMeasuresTheVolumesFreeSpaceAndLogs) {
    struct Satir {
        const char* ad;
        bool parolaVar;
        std::deque<double> bos; // the free space measured, before and after
        Disk::SikistirmaSonucu beklenen;
        const char* gunlukte;
    };
    const std::vector<Satir> satirlar = {
        {"no password", false, {}, {false, 0}, "WARNING: compact: no password"},
        {"nothing freed", true, {1e9, 1e9}, {true, 0}, "Image compacted: Zero KB freed on the disk"},
        {"filled meanwhile", true, {1e9, 9e8}, {true, 0}, "Image compacted: "},
        {"freed meanwhile",
         true,
         {1e9, 1e9 + 10240},
         {true, 10240},
         "Image compacted: 10 KB freed on the disk"},
        {"volume not measurable", true, {0, 0}, {true, 0}, "Image compacted: "},
    };
    for (const Satir& s : satirlar) {
        SCOPED_TRACE(s.ad);
        QFile::remove(Yol::gunluk());
        calistirici.kayit.clear();
        std::deque<double> bos = s.bos;
        QStringList olculen;
        o.bosYer = [&](const QString& yol) {
            olculen << yol;
            const double d = bos.empty() ? 0 : bos.front();
            if (!bos.empty()) bos.pop_front();
            return d;
        };
        if (!s.parolaVar)
            depo.ogeler.clear();
        else
            depo.ogeler[{ayarlar.anahtar, ParolaDepolari::hesapAdi()}] = QStringLiteral("gizli");
        Disk::SikistirmaSonucu r = Disk::sikistirOlc(imaj, ayarlar, o);
        EXPECT_EQ(r.tamam, s.beklenen.tamam);
        EXPECT_EQ(r.kazanc, s.beklenen.kazanc);
        EXPECT_TRUE(gunluk().contains(QString::fromUtf8(s.gunlukte))) << gunluk().toStdString();
        EXPECT_EQ(olculen, s.parolaVar ? QStringList(2, imaj) : QStringList());
        EXPECT_TRUE(calistirici.kayit.isEmpty()); // no walk of the image by any program
        EXPECT_TRUE(arac.kayit.isEmpty());        // neither attaches nor detaches
    }
}

// ---- With real images of both kinds ----

namespace {

// What differs between the kinds in these tests.
struct ImajTuruDurumu {
    ImajTuru tur;
    const char* yanlisParola; // the tool's words for a wrong password
};

std::string turAdi(const ::testing::TestParamInfo<ImajTuruDurumu>& bilgi) {
    return bilgi.param.tur == ImajTuru::fscrypt ? "fscrypt" : "gocryptfs";
}

class GercekImajTaban : public ::testing::Test {
protected:
    GeciciOrtam ortam;
    std::unique_ptr<ImajAraci> arac = ImajAraclari::sistem(sistemCalistiricisi());
    KayitParolaDeposu depo; // the tests give the password through OMBREL_TEST_PAROLA
    // The real tools need the pause between two tries that the product gives them (shorter here):
    // a key still held by inodes in writeback lets go a moment later.
    Disk::ImajOrtami o{*arac, depo, sistemCalistiricisi(), Disk::imajDurumu, 5, [] {
                           std::this_thread::sleep_for(std::chrono::milliseconds(200));
                       }};
    Ayarlar ayarlar;
    std::unique_ptr<LoopBirim> birim; // fscrypt needs a volume that encrypts
    std::unique_ptr<TestImaji> imaj;

    void kur(ImajTuru tur) {
        Disk::saltAcildi = false;
        QString klasor = ortam.yol("birim");
        // gocryptfs runs on any folder, so without loop volumes it still runs (without the look at the
        // volume's bytes).
        if (auto neden = TestImaji::kullanilamaz(tur)) GTEST_SKIP() << neden->toStdString();
        if (tur == ImajTuru::fscrypt || !LoopBirim::olmazsa()) {
            if (auto neden = LoopBirim::olmazsa()) GTEST_SKIP() << neden->toStdString();
            birim = std::make_unique<LoopBirim>();
            ASSERT_TRUE(birim->hazir()) << birim->hata().toStdString();
            klasor = birim->baglamaNoktasi();
        }
        imaj = std::make_unique<TestImaji>(klasor, QStringLiteral("dogru parola"),
                                           TestImaji::varsayilanAd(tur), tur);
        TEST_IMAJI_YOKSA_ATLA(*imaj);
        ortam.ayarla("OMBREL_TEST_PAROLA", QStringLiteral("dogru parola"));
    }
    void TearDown() override {
        if (imaj) imaj->hepsiniAyir();
    }
    // Every file of the image folder as the disk holds it, with its bytes: what must stay as it was.
    QMap<QString, QByteArray> icerik() const {
        QMap<QString, QByteArray> r;
        QDirIterator it(imaj->yol(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            r.insert(f.fileName(), f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("?"));
        }
        return r;
    }
};

class GercekImajTest : public GercekImajTaban, public ::testing::WithParamInterface<ImajTuruDurumu> {
protected:
    void SetUp() override { kur(GetParam().tur); }
};
OMBREL_TEST_GRUBU(GercekImajTest, "root");

class GocryptfsImajTest : public GercekImajTaban {
protected:
    void SetUp() override { kur(ImajTuru::gocryptfs); }
};
OMBREL_TEST_GRUBU(GocryptfsImajTest, "root");

class FscryptImajTest : public GercekImajTaban {
protected:
    void SetUp() override { kur(ImajTuru::fscrypt); }
};
OMBREL_TEST_GRUBU(FscryptImajTest, "root");

bool yazilabilir(const QString& klasor) {
    QFile f(klasor + QStringLiteral("/deneme.txt"));
    if (!f.open(QIODevice::WriteOnly)) return false;
    return f.write("x") == 1;
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Turler, GercekImajTest,
                         ::testing::Values(ImajTuruDurumu{ImajTuru::gocryptfs, "Password incorrect"},
                                           ImajTuruDurumu{ImajTuru::fscrypt, "incorrect key provided"}),
                         turAdi);

TEST_P(GercekImajTest, ReadOnlyThenWritableThenDetached) {
    ASSERT_EQ(Disk::imajiBagla(imaj->yol(), ayarlar, true, o), std::nullopt);
    EXPECT_EQ(Disk::imajDurumu(), Disk::Baglanti::okuma);
    EXPECT_TRUE(Disk::saltAcildi);
    // gocryptfs refuses every write; the fscrypt folder is its owner's, shown through a link, and
    // the browsing that reads it never writes (GeciciImajGozcusu below).
    if (GetParam().tur == ImajTuru::gocryptfs) {
        EXPECT_FALSE(yazilabilir(Yol::mnt()));
    }

    // A backup's writable attach replaces the browsing one.
    ASSERT_EQ(Disk::imajiBagla(imaj->yol(), ayarlar, false, o), std::nullopt);
    EXPECT_EQ(Disk::imajDurumu(), Disk::Baglanti::yazma);
    EXPECT_FALSE(Disk::saltAcildi);
    EXPECT_TRUE(yazilabilir(Yol::mnt()));
    // Read-only asked while writable: stays writable.
    EXPECT_EQ(Disk::imajiBagla(imaj->yol(), ayarlar, true, o), std::nullopt);
    EXPECT_EQ(Disk::imajDurumu(), Disk::Baglanti::yazma);

    EXPECT_EQ(Disk::imajiAyir(o), std::nullopt);
    EXPECT_EQ(Disk::imajDurumu(), Disk::Baglanti::yok);
    EXPECT_FALSE(QFile::exists(Yol::mnt() + QStringLiteral("/deneme.txt")));

    // The written file is in the image, and the browsing attachment closes.
    ASSERT_EQ(Disk::imajiBagla(imaj->yol(), ayarlar, true, o), std::nullopt);
    EXPECT_TRUE(QFile::exists(Yol::mnt() + QStringLiteral("/deneme.txt")));
    EXPECT_EQ(Disk::saltKapat(o), std::nullopt);
    EXPECT_EQ(Disk::imajDurumu(), Disk::Baglanti::yok);
    EXPECT_FALSE(Disk::saltAcildi);
}

TEST_P(GercekImajTest, WrongPasswordLeavesImageAndCopiesUntouched) {
    ASSERT_EQ(Disk::imajiBagla(imaj->yol(), ayarlar, false, o), std::nullopt);
    QDir().mkpath(Yol::yedekler() + QStringLiteral("/2024-03-05_143000"));
    ASSERT_TRUE(yazilabilir(Yol::yedekler() + QStringLiteral("/2024-03-05_143000")));
    ASSERT_EQ(Disk::imajiAyir(o), std::nullopt);
    const auto once = icerik();

    // The password is asked for only without a daily key.
    depo.ogeler.clear();
    ortam.ayarla("OMBREL_TEST_PAROLA", QStringLiteral("yanlis parola"));
    std::optional<QString> hata = Disk::imajiBagla(imaj->yol(), ayarlar, false, o);
    ASSERT_TRUE(hata);
    // The tool's own refusal ("Password incorrect", "incorrect key provided") is told as what it is.
    EXPECT_EQ(*hata, Disk::parolaYanlisMetni()) << GetParam().yanlisParola;
    EXPECT_FALSE(hata->contains(QLatin1Char('\n')));
    EXPECT_EQ(Disk::imajDurumu(), Disk::Baglanti::yok);
    EXPECT_EQ(icerik(), once);

    ortam.ayarla("OMBREL_TEST_PAROLA", QStringLiteral("dogru parola"));
    ASSERT_EQ(Disk::imajiBagla(imaj->yol(), ayarlar, true, o), std::nullopt);
    EXPECT_TRUE(QFile::exists(Yol::yedekler() + QStringLiteral("/2024-03-05_143000/deneme.txt")));
}

// A gocryptfs store is its user's alone, like an fscrypt one: other users list none of its encrypted
// names, sizes or tree. A new one is made so, and one made open to others is tightened at its attach.
TEST_F(GocryptfsImajTest, TheCipherFolderIsTheUsersAloneNewOrAtItsNextAttach) {
    const auto kip = [](const QString& yol) {
        struct stat st {};
        return ::stat(QFile::encodeName(yol).constData(), &st) == 0 ? st.st_mode & 07777 : 07777;
    };
    const QString yeni = QFileInfo(imaj->yol()).absolutePath() + QStringLiteral("/Yeni.gocryptfs");
    ASSERT_EQ(arac->olustur(yeni, QStringLiteral("yeni parola")).kod, 0);
    EXPECT_EQ(kip(yeni), 0700u);
    QDir(yeni).removeRecursively();

    ASSERT_EQ(::chmod(QFile::encodeName(imaj->yol()).constData(), 0755), 0);
    for (bool salt : {true, false}) {
        ASSERT_EQ(::chmod(QFile::encodeName(imaj->yol()).constData(), 0755), 0);
        ASSERT_EQ(Disk::imajiBagla(imaj->yol(), ayarlar, salt, o), std::nullopt) << salt;
        EXPECT_EQ(kip(imaj->yol()), 0700u) << salt;
        ASSERT_EQ(Disk::imajiAyir(o), std::nullopt);
    }
}

namespace {

// A text as one word of the POSIX shell.
QString kabukKelimesi(const QString& metin) {
    QString ic = metin;
    ic.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + ic + QLatin1Char('\'');
}

} // namespace

// Another user who can write the disk's top folder puts a folder of his own (with a gocryptfs.diriv,
// as a cipher folder's top has) in the store's place: the attach says that the folder at the store's
// name is not the store, not that the password failed, and writes nothing into it.
TEST_F(GocryptfsImajTest, AnotherUsersFolderInTheStoresPlaceIsNamedAsNotTheStore) {
    DenemeKullanici baskasi;
    if (baskasi.neden()) GTEST_SKIP() << baskasi.neden()->toStdString();
    if (!birim) GTEST_SKIP() << "needs a loop volume";
    const QString nokta = birim->baglamaNoktasi();
    ASSERT_EQ(::chmod(QFile::encodeName(birim->gecici()).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(nokta).constData(), 0777), 0);
    const QString ad = kabukKelimesi(QFileInfo(imaj->yol()).fileName());
    const Sonuc koy = baskasi.calistir(
        QStringLiteral(
            "cd %1 && mv %2 %2.eski && mkdir %2 && head -c 16 /dev/urandom > %2/gocryptfs.diriv && "
            "chmod 0777 %2")
            .arg(kabukKelimesi(nokta), ad));
    ASSERT_EQ(koy.kod, 0) << koy.cikti.toStdString();
    for (bool salt : {false, true}) {
        const std::optional<QString> hata = Disk::imajiBagla(imaj->yol(), ayarlar, salt, o);
        ASSERT_TRUE(hata.has_value()) << salt;
        EXPECT_TRUE(hata->startsWith(Disk::yerindeDegilMetni(imaj->yol()))) << hata->toStdString();
        EXPECT_TRUE(hata->contains(QLatin1String("belongs to another user"))) << hata->toStdString();
        EXPECT_EQ(Disk::imajDurumu(), Disk::Baglanti::yok) << salt;
    }
    EXPECT_EQ(QDir(imaj->yol()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("gocryptfs.diriv")});
    const Sonuc geri =
        baskasi.calistir(QStringLiteral("cd %1 && rm -rf %2 && mv %2.eski %2").arg(kabukKelimesi(nokta), ad));
    ASSERT_EQ(geri.kod, 0) << geri.cikti.toStdString();
    ASSERT_EQ(Disk::imajiBagla(imaj->yol(), ayarlar, false, o), std::nullopt);
    EXPECT_TRUE(yazilabilir(Yol::mnt()));
    ASSERT_EQ(Disk::imajiAyir(o), std::nullopt);
}

TEST_F(GocryptfsImajTest, StaleMountOfKilledDaemonIsDetachedBeforeAttach) {
    ASSERT_EQ(Disk::imajiBagla(imaj->yol(), ayarlar, false, o), std::nullopt);
    ASSERT_TRUE(yazilabilir(Yol::mnt()));
    const pid_t pid = imaj->daemonPid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    struct stat st {};
    const QByteArray m = QFile::encodeName(Yol::mnt());
    bool olu = false;
    for (int i = 0; i < 100 && !olu; ++i) {
        olu = ::stat(m.constData(), &st) != 0 && errno == ENOTCONN;
        if (!olu) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(olu);
    EXPECT_FALSE(arac->canli(Yol::mnt()));

    ASSERT_EQ(Disk::imajiBagla(imaj->yol(), ayarlar, false, o), std::nullopt);
    EXPECT_TRUE(Dosya::oku(Yol::gunluk())
                    .value_or(QString())
                    .contains(QStringLiteral("stale attachment detached: ") + Yol::mnt()));
    EXPECT_EQ(Disk::imajDurumu(), Disk::Baglanti::yazma);
    EXPECT_TRUE(arac->canli(Yol::mnt()));
    EXPECT_TRUE(QFile::exists(Yol::mnt() + QStringLiteral("/deneme.txt")));
    int sayi = 0;
    for (const ImajBaglamasi& b : arac->baglamalar(imaj->yol(), Yol::mnt()))
        sayi += b.hedef == Yol::mnt();
    EXPECT_EQ(sayi, 1); // the dead one is gone, not stacked under the new one
    EXPECT_EQ(Disk::imajiAyir(o), std::nullopt);
    EXPECT_EQ(Disk::imajDurumu(), Disk::Baglanti::yok);
}

TEST_P(GercekImajTest, SymlinkedStateFolderStillSeesItsAttachment) {
    ASSERT_TRUE(QDir().mkpath(ortam.yol("gercek")));
    ASSERT_TRUE(QFile::link(ortam.yol("gercek"), ortam.yol("bag")));
    ortam.ayarla("OMBREL_DURUM", ortam.kok() + QStringLiteral("//bag/durum"));
    ASSERT_EQ(Disk::imajiBagla(imaj->yol(), ayarlar, false, o), std::nullopt);
    EXPECT_EQ(Disk::imajDurumu(), Disk::Baglanti::yazma);
    // Attaching again does not mount a second time over the first.
    EXPECT_EQ(Disk::imajiBagla(imaj->yol(), ayarlar, false, o), std::nullopt);
    EXPECT_EQ(arac->baglamalar(imaj->yol(), Yol::mnt()).size(), 1u);
    EXPECT_EQ(Disk::imajiAyir(o), std::nullopt);
    EXPECT_EQ(Disk::imajDurumu(), Disk::Baglanti::yok);
    EXPECT_TRUE(arac->baglamalar(imaj->yol(), Yol::mnt()).empty());
}

// What the disk holds while the image is locked tells nothing of the names or the contents: not the
// folder as the file system lists it, not the bytes of the volume itself.
TEST_P(GercekImajTest, LockedImageShowsNeitherNamesNorContents) {
    const QByteArray ad = "gizli-belge-adi-7c1e";
    const QByteArray icerik = "gizli icerik 5d2f, bir daha bir daha bir daha";
    ASSERT_EQ(Disk::imajiBagla(imaj->yol(), ayarlar, false, o), std::nullopt);
    QDir().mkpath(Yol::mnt() + QStringLiteral("/yedekler/") + QString::fromLatin1(ad));
    QFile f(Yol::mnt() + QStringLiteral("/yedekler/") + QString::fromLatin1(ad) + QStringLiteral("/") +
            QString::fromLatin1(ad) + QStringLiteral(".txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    for (int i = 0; i < 64; ++i)
        f.write(icerik);
    f.close();
    ASSERT_EQ(Disk::imajiAyir(o), std::nullopt);
    EXPECT_FALSE(imaj->anahtarVar());

    const TestImaji::Gorunen g =
        imaj->gorunen({QString::fromLatin1(ad)}, icerik,
                      birim ? birim->gecici() + QStringLiteral("/birim.img") : QString());
    EXPECT_GE(g.ogeler, 3); // the folders and the file are there, under other names
    EXPECT_EQ(g.sizan, QStringList());
    // Attached again, both are back.
    ASSERT_EQ(Disk::imajiBagla(imaj->yol(), ayarlar, true, o), std::nullopt);
    EXPECT_TRUE(Dosya::oku(f.fileName()).value_or(QString()).startsWith(QString::fromLatin1(icerik)));
    EXPECT_EQ(Disk::saltKapat(o), std::nullopt);
}

// A file still open keeps the key: the detach fails, nothing reports the image as closed, and the
// key goes once the file is closed.
TEST_F(FscryptImajTest, OpenFileKeepsTheKeyAndTheDetachFailsUntilItCloses) {
    ASSERT_EQ(Disk::imajiBagla(imaj->yol(), ayarlar, false, o), std::nullopt);
    ASSERT_TRUE(yazilabilir(Yol::mnt()));

    // Open through the mount point: the mount itself is busy.
    {
        QFile acik(Yol::mnt() + QStringLiteral("/deneme.txt"));
        ASSERT_TRUE(acik.open(QIODevice::ReadOnly));
        EXPECT_TRUE(Disk::imajiAyir(o).has_value());
        EXPECT_EQ(Disk::imajDurumu(), Disk::Baglanti::yazma);
        EXPECT_TRUE(imaj->anahtarVar());
    }
    EXPECT_EQ(Disk::imajiAyir(o), std::nullopt);
    EXPECT_FALSE(imaj->anahtarVar());

    // Open through the folder on the disk: the mount goes, the key cannot, and every further try
    // says so until the file is closed.
    ASSERT_EQ(Disk::imajiBagla(imaj->yol(), ayarlar, false, o), std::nullopt);
    {
        QFile acik(imaj->yol() + QStringLiteral("/deneme.txt"));
        ASSERT_TRUE(acik.open(QIODevice::ReadOnly));
        std::optional<QString> hata = Disk::imajiAyir(o);
        ASSERT_TRUE(hata.has_value());
        EXPECT_TRUE(hata->contains(QStringLiteral("still open"))) << hata->toStdString();
        EXPECT_TRUE(imaj->anahtarVar());
        EXPECT_NE(arac->ayir(Yol::mnt(), false).kod, 0);
        EXPECT_TRUE(imaj->anahtarVar());
    }
    EXPECT_EQ(arac->ayir(Yol::mnt(), false).kod, 0);
    EXPECT_FALSE(imaj->anahtarVar());
    // Nothing is left to finish.
    EXPECT_NE(arac->ayir(Yol::mnt(), false).kod, 0);
}

// The kind of an image comes from the disk, and a volume says what a new image on it would be.
TEST_F(FscryptImajTest, KindComesFromTheDiskAndTheVolumeSaysWhatItOffers) {
    TestImaji gocryptfs(birim->baglamaNoktasi(), QStringLiteral("p"), QStringLiteral("Eski.gocryptfs"));
    TEST_IMAJI_YOKSA_ATLA(gocryptfs);
    const QString duz = birim->baglamaNoktasi() + QStringLiteral("/duz");
    QDir().mkpath(duz);
    const struct {
        QString yol;
        ImajTuru tur;
    } turler[] = {
        {imaj->yol(), ImajTuru::fscrypt},
        {gocryptfs.yol(), ImajTuru::gocryptfs},
        {duz, ImajTuru::yok},
        {birim->baglamaNoktasi() + QStringLiteral("/yok"), ImajTuru::yok},
    };
    for (const auto& t : turler)
        EXPECT_EQ(arac->tur(t.yol), t.tur) << t.yol.toStdString();

    // This volume is prepared (the image is on it); a fresh one that encrypts needs its metadata,
    // one without the feature needs the feature first.
    EXPECT_EQ(arac->destek(birim->baglamaNoktasi()).hal, BirimDestegi::Hal::fscrypt);
    LoopBirim taze;
    ASSERT_TRUE(taze.hazir()) << taze.hata().toStdString();
    BirimDestegi d = arac->destek(taze.baglamaNoktasi());
    EXPECT_EQ(d.hal, BirimDestegi::Hal::hazirlik);
    ASSERT_FALSE(d.yonetici.empty());
    EXPECT_EQ(d.yonetici.back(),
              (QStringList{"/usr/bin/fscrypt", "setup", taze.baglamaNoktasi(), "--all-users", "--quiet"}));
    ASSERT_EQ(arac->hazirla(taze.baglamaNoktasi()).kod, 0);
    EXPECT_EQ(arac->destek(taze.baglamaNoktasi()).hal, BirimDestegi::Hal::fscrypt);

    LoopBirim kapali(LoopBirim::rastgeleUuid(), QStringLiteral("OMBRELTEST"), 32, QStringLiteral("ext4"),
                     false);
    ASSERT_TRUE(kapali.hazir()) << kapali.hata().toStdString();
    d = arac->destek(kapali.baglamaNoktasi());
    EXPECT_EQ(d.hal, BirimDestegi::Hal::kapali);
    ASSERT_GE(d.yonetici.size(), 4u);
    EXPECT_EQ(d.yonetici[0], (QStringList{"/usr/bin/umount", "--", kapali.baglamaNoktasi()}));
    EXPECT_EQ(d.yonetici[1], (QStringList{"/usr/sbin/tune2fs", "-O", "encrypt", kapali.aygit()}));
    EXPECT_EQ(d.yonetici[2], (QStringList{"/usr/bin/mount", "-o", "nosuid,nodev", "--", kapali.aygit(),
                                          kapali.baglamaNoktasi()}));
    EXPECT_EQ(d.yonetici.back(),
              (QStringList{"/usr/bin/fscrypt", "setup", kapali.baglamaNoktasi(), "--all-users", "--quiet"}));
    // The administrator's one step does it all: unmounted, the feature on, mounted again, set up.
    Sonuc s = arac->hazirla(kapali.baglamaNoktasi());
    ASSERT_EQ(s.kod, 0) << s.cikti.toStdString();
    EXPECT_TRUE(kapali.bagli());
    EXPECT_EQ(arac->destek(kapali.baglamaNoktasi()).hal, BirimDestegi::Hal::fscrypt);
}

// A step that fails is named, and a volume unmounted for the feature is mounted again.
TEST_F(FscryptImajTest, APreparationStepThatFailsIsNamedAndTheVolumeIsMountedAgain) {
    LoopBirim kapali(LoopBirim::rastgeleUuid(), QStringLiteral("OMBRELTEST"), 32, QStringLiteral("ext4"),
                     false);
    ASSERT_TRUE(kapali.hazir()) << kapali.hata().toStdString();
    // A file held open keeps the volume busy: the unmount fails and nothing else is done.
    {
        QFile acik(kapali.baglamaNoktasi() + QStringLiteral("/acik.txt"));
        ASSERT_TRUE(acik.open(QIODevice::WriteOnly));
        Sonuc s = arac->hazirla(kapali.baglamaNoktasi());
        EXPECT_NE(s.kod, 0);
        EXPECT_TRUE(s.cikti.startsWith(QStringLiteral("unmount: "))) << s.cikti.toStdString();
        EXPECT_TRUE(kapali.bagli());
        EXPECT_EQ(arac->destek(kapali.baglamaNoktasi()).hal, BirimDestegi::Hal::kapali);
    }
}

// A new image is native where the volume is ready, a gocryptfs folder elsewhere; the native folder
// is its owner's alone and starts locked.
TEST_F(FscryptImajTest, NewImageTakesTheKindTheVolumeOffers) {
    const QString yeni = birim->baglamaNoktasi() + QStringLiteral("/Yeni");
    ASSERT_EQ(arac->olustur(yeni, QStringLiteral("yeni parola")).kod, 0);
    EXPECT_EQ(arac->tur(yeni), ImajTuru::fscrypt);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(yeni).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_EQ(st.st_uid, ::geteuid());
    Sonuc durum = komut(QStringLiteral("/usr/bin/fscrypt"), {QStringLiteral("status"), yeni});
    EXPECT_TRUE(durum.cikti.contains(QStringLiteral("\nUnlocked: No"))) << durum.cikti.toStdString();
    EXPECT_EQ(arac->olustur(yeni, QStringLiteral("p")).kod, 1); // never over what is there

    ortam.ayarla("OMBREL_TEST_PAROLA", QStringLiteral("yeni parola"));
    ASSERT_EQ(Disk::imajiBagla(yeni, ayarlar, false, o), std::nullopt);
    EXPECT_TRUE(yazilabilir(Yol::mnt()));
    EXPECT_EQ(Disk::imajiAyir(o), std::nullopt);
    durum = komut(QStringLiteral("/usr/bin/fscrypt"), {QStringLiteral("status"), yeni});
    EXPECT_TRUE(durum.cikti.contains(QStringLiteral("\nUnlocked: No"))) << durum.cikti.toStdString();

    // A plain folder of the ordinary file system gets gocryptfs.
    const QString baska = ortam.yol("duz-birim");
    QDir().mkpath(baska);
    if (arac->destek(baska).hal != BirimDestegi::Hal::fscrypt) {
        ASSERT_EQ(arac->olustur(baska + QStringLiteral("/Ombrel.gocryptfs"), QStringLiteral("p")).kod, 0);
        EXPECT_EQ(arac->tur(baska + QStringLiteral("/Ombrel.gocryptfs")), ImajTuru::gocryptfs);
    }
}

// A protector keeps its name on the volume when its folder goes (removed by hand to start again, or
// another image on the same disk): each new image still gets made, and opens with its own password.
TEST_F(FscryptImajTest, ANewImageIsMadeWhereAnEarlierOnesProtectorNameIsTaken) {
    const QString yeni = birim->baglamaNoktasi() + QStringLiteral("/Yeni");
    Sonuc s = arac->olustur(yeni, QStringLiteral("ilk parola"));
    ASSERT_EQ(s.kod, 0) << s.cikti.toStdString();
    ASSERT_TRUE(QDir(yeni).removeRecursively());

    s = arac->olustur(yeni, QStringLiteral("ikinci parola"));
    ASSERT_EQ(s.kod, 0) << s.cikti.toStdString();
    EXPECT_EQ(arac->tur(yeni), ImajTuru::fscrypt);
    ortam.ayarla("OMBREL_TEST_PAROLA", QStringLiteral("ikinci parola"));
    ASSERT_EQ(Disk::imajiBagla(yeni, ayarlar, false, o), std::nullopt);
    EXPECT_TRUE(yazilabilir(Yol::mnt()));
    EXPECT_EQ(Disk::imajiAyir(o), std::nullopt);
}

// The first attach with the password gives the folder a random daily key kept in the keyring; from
// then on the key opens it without the password (a wrong one in the harness changes nothing), and
// without the key the password still does, as it would on another computer.
TEST_F(FscryptImajTest, TheDailyKeyOpensTheFolderAndThePasswordStillDoes) {
    ASSERT_EQ(Disk::imajiBagla(imaj->yol(), ayarlar, false, o), std::nullopt);
    const auto oge =
        depo.ogeler.find({ayarlar.anahtar + QStringLiteral(".imaj-anahtari"), ParolaDepolari::hesapAdi()});
    ASSERT_NE(oge, depo.ogeler.end());
    EXPECT_EQ(QByteArray::fromBase64(oge->second.toLatin1()).size(), imajAnahtarUzunlugu);
    const Sonuc durum = komut(QStringLiteral("/usr/bin/fscrypt"), {QStringLiteral("status"), imaj->yol()});
    EXPECT_TRUE(durum.cikti.contains(QStringLiteral("raw key protector"))) << durum.cikti.toStdString();
    EXPECT_TRUE(durum.cikti.contains(QStringLiteral("custom protector"))) << durum.cikti.toStdString();
    ASSERT_TRUE(yazilabilir(Yol::mnt()));
    ASSERT_EQ(Disk::imajiAyir(o), std::nullopt);
    EXPECT_FALSE(imaj->anahtarVar());

    ortam.ayarla("OMBREL_TEST_PAROLA", QStringLiteral("yanlis parola"));
    ASSERT_EQ(Disk::imajiBagla(imaj->yol(), ayarlar, true, o), std::nullopt);
    EXPECT_TRUE(QFile::exists(Yol::mnt() + QStringLiteral("/deneme.txt")));
    ASSERT_EQ(Disk::saltKapat(o), std::nullopt);
    EXPECT_FALSE(imaj->anahtarVar());

    depo.ogeler.clear();
    EXPECT_TRUE(Disk::imajiBagla(imaj->yol(), ayarlar, true, o).has_value());
    ortam.ayarla("OMBREL_TEST_PAROLA", QStringLiteral("dogru parola"));
    ASSERT_EQ(Disk::imajiBagla(imaj->yol(), ayarlar, true, o), std::nullopt);
    EXPECT_TRUE(QFile::exists(Yol::mnt() + QStringLiteral("/deneme.txt")));
    ASSERT_EQ(Disk::saltKapat(o), std::nullopt);
}

namespace {

const QString fscryptYolu = QStringLiteral("/usr/bin/fscrypt");

// How many lines of `fscrypt status` for `yol` name a protector of the kind `tur` ("raw key", "custom").
int koruyucuSayisi(const QString& yol, const QString& tur) {
    const Sonuc s = komut(fscryptYolu, {QStringLiteral("status"), yol});
    return static_cast<int>(s.cikti.count(tur + QStringLiteral(" protector")));
}

} // namespace

// While the store's key is in the kernel with nothing attached (a lock still owed, an unlock by
// hand), a wrong password opens nothing, read-only or writable: the password is proved every time.
TEST_F(FscryptImajTest, AWrongPasswordOpensNothingWhileTheKeyIsInTheKernel) {
    ASSERT_EQ(komut(fscryptYolu, {QStringLiteral("unlock"), imaj->yol(), QStringLiteral("--quiet")},
                    QStringLiteral("dogru parola\n"))
                  .kod,
              0);
    ASSERT_TRUE(imaj->anahtarVar());
    ortam.ayarla("OMBREL_TEST_PAROLA", QStringLiteral("totally-wrong"));
    for (bool salt : {true, false}) {
        EXPECT_TRUE(Disk::imajiBagla(imaj->yol(), ayarlar, salt, o).has_value()) << salt;
        EXPECT_FALSE(QFileInfo(Yol::mnt()).isSymLink()) << salt;
        EXPECT_EQ(Disk::imajDurumu(), Disk::Baglanti::yok) << salt;
    }
    ortam.ayarla("OMBREL_TEST_PAROLA", QStringLiteral("dogru parola"));
    ASSERT_EQ(Disk::imajiBagla(imaj->yol(), ayarlar, true, o), std::nullopt);
    EXPECT_EQ(Disk::imajDurumu(), Disk::Baglanti::okuma);
    ASSERT_EQ(Disk::saltKapat(o), std::nullopt);
}

// A store folder that is a link (to the real store, even) or that others may open is refused, with
// the reason in the error; nothing is attached.
TEST_F(FscryptImajTest, AStoreFolderThatIsALinkOrOpenToOthersIsRefused) {
    const QString gercek = imaj->yol() + QStringLiteral(".gercek");
    const struct {
        const char* ad;
        std::function<void()> bozan, onaran;
        const char* neden;
    } satirlar[] = {
        {"open to others", [&] { ::chmod(QFile::encodeName(imaj->yol()).constData(), 0755); },
         [&] { ::chmod(QFile::encodeName(imaj->yol()).constData(), 0700); }, "can be opened by other users"},
        {"a link",
         [&] {
             QFile::rename(imaj->yol(), gercek);
             QFile::link(gercek, imaj->yol());
         },
         [&] {
             QFile::remove(imaj->yol());
             QFile::rename(gercek, imaj->yol());
         },
         "is a symbolic link"},
    };
    for (const auto& satir : satirlar) {
        satir.bozan();
        const std::optional<QString> hata = Disk::imajiBagla(imaj->yol(), ayarlar, false, o);
        satir.onaran();
        ASSERT_TRUE(hata.has_value()) << satir.ad;
        EXPECT_TRUE(hata->contains(QLatin1String(satir.neden))) << satir.ad << ": " << hata->toStdString();
        EXPECT_FALSE(QFileInfo(Yol::mnt()).isSymLink()) << satir.ad;
        EXPECT_FALSE(imaj->anahtarVar()) << satir.ad;
    }
    ASSERT_EQ(Disk::imajiBagla(imaj->yol(), ayarlar, false, o), std::nullopt);
    ASSERT_EQ(Disk::imajiAyir(o), std::nullopt);
}

// Another user who can write the disk's top folder moves the store away and puts in its place an
// fscrypt folder of his own, open to all, with his key in the kernel: no attach opens it, the error
// says why, and nothing is written into it. With the store back, its daily key opens it again.
TEST_F(FscryptImajTest, AnotherUsersFolderInTheStoresPlaceIsNeverOpened) {
    DenemeKullanici baskasi;
    if (baskasi.neden()) GTEST_SKIP() << baskasi.neden()->toStdString();
    ASSERT_EQ(Disk::imajiBagla(imaj->yol(), ayarlar, false, o), std::nullopt);
    ASSERT_EQ(Disk::imajiAyir(o), std::nullopt);
    const QString nokta = birim->baglamaNoktasi();
    // The disk is reachable by every user, and its top folder writable by all, as a shared disk's.
    ASSERT_EQ(::chmod(QFile::encodeName(birim->gecici()).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(nokta).constData(), 0777), 0);
    const QString ad = kabukKelimesi(QFileInfo(imaj->yol()).fileName());
    const QStringList ayar{QStringLiteral("FSCRYPT_CONF=") + TestImaji::ucuzAyarDosyasi()};
    const Sonuc koy =
        baskasi.calistir(QStringLiteral("cd %1 && mv %2 %2.eski && mkdir %2 && fscrypt encrypt %2 "
                                        "--source=custom_passphrase --name=baskasi --quiet && chmod 0777 %2")
                             .arg(kabukKelimesi(nokta), ad),
                         ayar, QStringLiteral("his password\n"));
    ASSERT_EQ(koy.kod, 0) << koy.cikti.toStdString();
    ASSERT_TRUE(imaj->anahtarVar()); // his key, added by him

    for (bool salt : {false, true}) {
        const std::optional<QString> hata = Disk::imajiBagla(imaj->yol(), ayarlar, salt, o);
        ASSERT_TRUE(hata.has_value()) << salt;
        EXPECT_TRUE(hata->contains(QLatin1String("belongs to another user"))) << hata->toStdString();
        EXPECT_FALSE(QFileInfo(Yol::mnt()).isSymLink()) << salt;
    }
    EXPECT_TRUE(
        QDir(imaj->yol()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());

    const Sonuc geri =
        baskasi.calistir(QStringLiteral("cd %1 && fscrypt lock %2 --quiet && rm -rf %2 && mv %2.eski %2")
                             .arg(kabukKelimesi(nokta), ad),
                         ayar);
    ASSERT_EQ(geri.kod, 0) << geri.cikti.toStdString();
    ortam.ayarla("OMBREL_TEST_PAROLA", QStringLiteral("yanlis parola"));
    ASSERT_EQ(Disk::imajiBagla(imaj->yol(), ayarlar, false, o), std::nullopt);
    EXPECT_TRUE(yazilabilir(Yol::mnt()));
    ASSERT_EQ(Disk::imajiAyir(o), std::nullopt);
}

// The store proved once on a disk is the one later attaches open: another store of the user's own
// in its place, unlocked by hand, is not taken for it, and the first one's password does not open
// it. Its own password does, and it becomes the store of the disk.
TEST_F(FscryptImajTest, AnotherStoreInTheProvedOnesPlaceOpensOnlyWithItsOwnPassword) {
    ASSERT_EQ(Disk::imajiBagla(imaj->yol(), ayarlar, false, o), std::nullopt);
    ASSERT_EQ(Disk::imajiAyir(o), std::nullopt);
    const QString diger = birim->baglamaNoktasi() + QStringLiteral("/Diger");
    ortam.ayarla("FSCRYPT_CONF", TestImaji::ucuzAyarDosyasi());
    ASSERT_EQ(arac->olustur(diger, QStringLiteral("diger parola")).kod, 0);
    ASSERT_TRUE(QFile::rename(imaj->yol(), imaj->yol() + QStringLiteral(".gercek")));
    ASSERT_TRUE(QFile::rename(diger, imaj->yol()));
    ASSERT_EQ(komut(fscryptYolu, {QStringLiteral("unlock"), imaj->yol(), QStringLiteral("--quiet")},
                    QStringLiteral("diger parola\n"))
                  .kod,
              0);

    const std::optional<QString> hata = Disk::imajiBagla(imaj->yol(), ayarlar, false, o);
    ASSERT_TRUE(hata.has_value());
    EXPECT_TRUE(hata->contains(QLatin1String("is not the backup this computer made"))) << hata->toStdString();
    EXPECT_FALSE(QFileInfo(Yol::mnt()).isSymLink());

    ortam.ayarla("OMBREL_TEST_PAROLA", QStringLiteral("diger parola"));
    ASSERT_EQ(Disk::imajiBagla(imaj->yol(), ayarlar, true, o), std::nullopt);
    ASSERT_EQ(Disk::saltKapat(o), std::nullopt);
    ortam.ayarla("OMBREL_TEST_PAROLA", QStringLiteral("yanlis parola"));
    ASSERT_EQ(Disk::imajiBagla(imaj->yol(), ayarlar, true, o), std::nullopt);
    ASSERT_EQ(Disk::saltKapat(o), std::nullopt);
}

// The first setup of a disk, on a computer where nothing made the state folder yet, records the
// store it gave the daily key: the record is there before any backup.
TEST_F(FscryptImajTest, TheStoreGivenItsKeyAtSetupIsRecordedWithoutAStateFolder) {
    ASSERT_TRUE(QDir(Yol::durum()).removeRecursively());
    ASSERT_EQ(Disk::anahtarVer(imaj->yol(), ayarlar, QStringLiteral("dogru parola"), o), std::nullopt);
    const std::optional<QString> kayit = Dosya::oku(Yol::durum() + QStringLiteral("/imaj-kimlikleri.json"));
    ASSERT_TRUE(kayit.has_value());
    EXPECT_TRUE(kayit->contains(arac->kimlik(imaj->yol())->politika));
    EXPECT_FALSE(
        Dosya::oku(Yol::gunluk()).value_or(QString()).contains(QStringLiteral("could not be recorded")));
}

namespace {

// The system's runner, except that the tool's setup of a new store ("encrypt", "-init") stands for
// one raced by another user: the folder just made is swapped for a link to `hedef`, and the tool fails.
class DegistirenCalistirici final : public Calistirici {
public:
    explicit DegistirenCalistirici(QString hedef) : hedef_(std::move(hedef)) {}
    Sonuc calistir(const QString& program, const QStringList& a, const std::optional<QString>& girdi,
                   const std::optional<QString>& cikti, const std::optional<QString>& hata) override {
        const bool kurulum = a.value(0) == QStringLiteral("encrypt") || a.value(0) == QStringLiteral("-init");
        if (kurulum) {
            const QString yol = a.value(0) == QStringLiteral("encrypt") ? a.value(1) : a.last();
            if (hedef_.isEmpty()) {
                // No swap: the tool fails after writing what it writes (gocryptfs its two files).
                if (a.value(0) == QStringLiteral("-init"))
                    for (const char* ad : {"/gocryptfs.conf", "/gocryptfs.diriv"})
                        if (!Dosya::atomikYaz(yol + QLatin1String(ad), "x"))
                            return {2, QStringLiteral("no file")};
                return {1, QStringLiteral("the setup failed")};
            }
            if (!QDir().rmdir(yol) || !QFile::link(hedef_, yol)) return {2, QStringLiteral("swap failed")};
            return {1, QStringLiteral("the setup failed")};
        }
        return sistemCalistiricisi().calistir(program, a, girdi, cikti, hata);
    }

private:
    QString hedef_;
};

} // namespace

// A new store of either kind whose folder another user swapped for a link while its tool ran: the
// failed setup takes away nothing behind the link (it removes only its own folder).
TEST_F(FscryptImajTest, AFailedNewStoreRemovesNothingBehindALinkInItsPlace) {
    ortam.dosya(QStringLiteral("ev/kurban/belge.txt"), "the user's own\n");
    ortam.dosya(QStringLiteral("ev/kurban/gocryptfs.conf"), "the user's own\n");
    const QString kurban = ortam.yol(QStringLiteral("ev/kurban"));
    DegistirenCalistirici c(kurban);
    std::unique_ptr<ImajAraci> degisen = ImajAraclari::sistem(c);
    for (const QString& ad : {QStringLiteral("Yeni"), QStringLiteral("Yeni.gocryptfs")}) {
        const QString yeni = birim->baglamaNoktasi() + QLatin1Char('/') + ad;
        const Sonuc s = degisen->olustur(yeni, QStringLiteral("yeni parola"));
        EXPECT_EQ(s.kod, 1) << ad.toStdString() << ": " << s.cikti.toStdString();
        for (const char* dosya : {"/belge.txt", "/gocryptfs.conf"})
            EXPECT_EQ(Dosya::oku(kurban + QLatin1String(dosya)), QStringLiteral("the user's own\n"))
                << ad.toStdString() << dosya;
        EXPECT_TRUE(QFileInfo(yeni).isSymLink()) << ad.toStdString(); // another user's: left as it is
    }
    // Without a swap, the failed setup's own folder is gone again.
    DegistirenCalistirici bozuk{QString()};
    std::unique_ptr<ImajAraci> basarisiz = ImajAraclari::sistem(bozuk);
    for (const QString& ad : {QStringLiteral("Bos"), QStringLiteral("Bos.gocryptfs")}) {
        const QString yeni = birim->baglamaNoktasi() + QLatin1Char('/') + ad;
        EXPECT_EQ(basarisiz->olustur(yeni, QStringLiteral("yeni parola")).kod, 1) << ad.toStdString();
        EXPECT_FALSE(QFileInfo::exists(yeni) || QFileInfo(yeni).isSymLink()) << ad.toStdString();
    }
}

// Each time the keyring lost the daily key, the password gives the store a new one and the one
// before is taken off: one daily key protector at a time, the password's protector kept.
TEST_F(FscryptImajTest, ANewDailyKeyReplacesTheOneBefore) {
    for (int i = 0; i < 3; ++i) {
        depo.ogeler.clear();
        ASSERT_EQ(Disk::imajiBagla(imaj->yol(), ayarlar, false, o), std::nullopt) << i;
        ASSERT_EQ(Disk::imajiAyir(o), std::nullopt) << i;
    }
    EXPECT_EQ(koruyucuSayisi(imaj->yol(), QStringLiteral("raw key")), 1);
    EXPECT_EQ(koruyucuSayisi(imaj->yol(), QStringLiteral("custom")), 1);
    EXPECT_EQ(koruyucuSayisi(birim->baglamaNoktasi(), QStringLiteral("raw key")), 1);
    ortam.ayarla("OMBREL_TEST_PAROLA", QStringLiteral("yanlis parola"));
    ASSERT_EQ(Disk::imajiBagla(imaj->yol(), ayarlar, true, o), std::nullopt);
    ASSERT_EQ(Disk::saltKapat(o), std::nullopt);
}

// Two computers back up into one store, each with its own state folder and keyring: each keeps a
// daily key of its own, named by its tag, so the one's new key never takes the other's away. After
// the first attach of each, every attach of either opens by its key (a wrong password in the harness
// changes nothing), and however often they take turns the store holds one key per computer.
TEST_F(FscryptImajTest, TwoComputersOnOneStoreKeepADailyKeyEach) {
    KayitParolaDeposu depoB;
    Disk::ImajOrtami oB{*arac, depoB, sistemCalistiricisi(), Disk::imajDurumu, 5, [] {
                            std::this_thread::sleep_for(std::chrono::milliseconds(200));
                        }};
    struct Bilgisayar {
        QString etiket, durum;
        Disk::ImajOrtami& o;
    };
    const Bilgisayar ikisi[] = {{QStringLiteral("0123456789abcdef"), ortam.durum(), o},
                                {QStringLiteral("fedcba9876543210"), ortam.yol("durum-b"), oB}};
    const auto gec = [&](const Bilgisayar& b) {
        ortam.ayarla("OMBREL_DURUM", b.durum);
        ortam.ayarla("OMBREL_TEST_MAKINE", b.etiket);
    };
    for (const Bilgisayar& b : ikisi) {
        gec(b);
        ASSERT_EQ(Disk::imajiBagla(imaj->yol(), ayarlar, false, b.o), std::nullopt) << b.etiket.toStdString();
        ASSERT_EQ(Disk::imajiAyir(b.o), std::nullopt) << b.etiket.toStdString();
    }
    ortam.ayarla("OMBREL_TEST_PAROLA", QStringLiteral("yanlis parola"));
    for (int tur = 0; tur < 3; ++tur) {
        for (const Bilgisayar& b : ikisi) {
            gec(b);
            ASSERT_EQ(Disk::imajiBagla(imaj->yol(), ayarlar, tur % 2 == 1, b.o), std::nullopt)
                << b.etiket.toStdString() << " " << tur;
            EXPECT_EQ(Disk::imajDurumu(), tur % 2 == 1 ? Disk::Baglanti::okuma : Disk::Baglanti::yazma);
            ASSERT_EQ(tur % 2 == 1 ? Disk::saltKapat(b.o) : Disk::imajiAyir(b.o), std::nullopt);
        }
    }
    const Sonuc durum = komut(fscryptYolu, {QStringLiteral("status"), imaj->yol()});
    EXPECT_EQ(koruyucuSayisi(imaj->yol(), QStringLiteral("raw key")), 2) << durum.cikti.toStdString();
    EXPECT_EQ(koruyucuSayisi(imaj->yol(), QStringLiteral("custom")), 1);
    EXPECT_EQ(koruyucuSayisi(birim->baglamaNoktasi(), QStringLiteral("raw key")), 2);
    for (const Bilgisayar& b : ikisi)
        EXPECT_TRUE(durum.cikti.contains(QStringLiteral(" key %1\"").arg(b.etiket)))
            << durum.cikti.toStdString();

    // A computer whose keyring lost its key gets a new one by the password; the other's stays.
    gec(ikisi[0]);
    depo.ogeler.clear();
    ortam.ayarla("OMBREL_TEST_PAROLA", QStringLiteral("dogru parola"));
    ASSERT_EQ(Disk::imajiBagla(imaj->yol(), ayarlar, false, o), std::nullopt);
    ASSERT_EQ(Disk::imajiAyir(o), std::nullopt);
    EXPECT_EQ(koruyucuSayisi(imaj->yol(), QStringLiteral("raw key")), 2);
    ortam.ayarla("OMBREL_TEST_PAROLA", QStringLiteral("yanlis parola"));
    for (const Bilgisayar& b : ikisi) {
        gec(b);
        ASSERT_EQ(Disk::imajiBagla(imaj->yol(), ayarlar, true, b.o), std::nullopt) << b.etiket.toStdString();
        ASSERT_EQ(Disk::saltKapat(b.o), std::nullopt);
    }
}

// A store deleted from the volume (its folder removed, its password protector destroyed by hand)
// leaves its daily key's protector behind, still named after the password protector that the next
// store's password then takes again: the next store still gets a daily key of its own, and the one
// left behind is not touched.
TEST_F(FscryptImajTest, ADailyKeyLeftByADeletedStoreDoesNotKeepTheNextStoresKeyOut) {
    const QString fscrypt = QStringLiteral("/usr/bin/fscrypt");
    const QString nokta = birim->baglamaNoktasi();
    const QString eski = nokta + QStringLiteral("/Eski");
    ASSERT_EQ(arac->olustur(eski, QStringLiteral("ilk parola")).kod, 0);
    ortam.ayarla("OMBREL_TEST_PAROLA", QStringLiteral("ilk parola"));
    ASSERT_EQ(Disk::imajiBagla(eski, ayarlar, false, o), std::nullopt);
    ASSERT_EQ(Disk::imajiAyir(o), std::nullopt);
    const QString kalan = QStringLiteral("raw key protector \"Dravik Ombrel key %1\"").arg(Makine::etiket());
    ASSERT_TRUE(komut(fscrypt, {QStringLiteral("status"), eski}).cikti.contains(kalan));
    const QRegularExpression parolaninki(QStringLiteral("^([0-9a-f]{16})\\s+\\S+\\s+custom protector"),
                                         QRegularExpression::MultilineOption);
    const QString kimlik =
        parolaninki.match(komut(fscrypt, {QStringLiteral("status"), eski}).cikti).captured(1);
    ASSERT_FALSE(kimlik.isEmpty());
    ASSERT_TRUE(QDir(eski).removeRecursively());
    ASSERT_EQ(komut(fscrypt, {QStringLiteral("metadata"), QStringLiteral("destroy"),
                              QStringLiteral("--protector=%1:%2").arg(nokta, kimlik),
                              QStringLiteral("--force"), QStringLiteral("--quiet")})
                  .kod,
              0);

    // The new store's key is its own: the keyring holds none for it yet.
    depo.ogeler.clear();
    const QString yeni = nokta + QStringLiteral("/Yeni");
    ASSERT_EQ(arac->olustur(yeni, QStringLiteral("ikinci parola")).kod, 0);
    ASSERT_TRUE(komut(fscrypt, {QStringLiteral("status"), yeni})
                    .cikti.contains(QStringLiteral("custom protector \"Dravik Ombrel\"")));
    ortam.ayarla("OMBREL_TEST_PAROLA", QStringLiteral("ikinci parola"));
    ASSERT_EQ(Disk::imajiBagla(yeni, ayarlar, false, o), std::nullopt);
    ASSERT_TRUE(yazilabilir(Yol::mnt()));
    ASSERT_EQ(Disk::imajiAyir(o), std::nullopt);
    const Sonuc durum = komut(fscrypt, {QStringLiteral("status"), yeni});
    EXPECT_TRUE(durum.cikti.contains(QStringLiteral("raw key protector"))) << durum.cikti.toStdString();
    EXPECT_TRUE(komut(fscrypt, {QStringLiteral("status"), nokta}).cikti.contains(kalan));

    // The daily key opens it: a wrong password in the harness changes nothing.
    ortam.ayarla("OMBREL_TEST_PAROLA", QStringLiteral("yanlis parola"));
    ASSERT_EQ(Disk::imajiBagla(yeni, ayarlar, true, o), std::nullopt);
    EXPECT_TRUE(QFile::exists(Yol::mnt() + QStringLiteral("/deneme.txt")));
    ASSERT_EQ(Disk::saltKapat(o), std::nullopt);
}

// What the window does with its read-only attachment (the copies, their figures, a file's versions,
// reading a file for its preview, saving a copy of it elsewhere) never writes into the store: the
// kernel reports no change to any file or folder of it meanwhile.
TEST_P(GercekImajTest, BrowsingTheReadOnlyAttachmentNeverWritesIntoTheStore) {
    ASSERT_EQ(Disk::imajiBagla(imaj->yol(), ayarlar, false, o), std::nullopt);
    for (const char* kopya : {"2024-03-05_143000", "2024-03-06_143000"}) {
        const QString k =
            Yol::yedekler() + QLatin1Char('/') + QLatin1String(kopya) + QStringLiteral("/Belgeler");
        ASSERT_TRUE(QDir().mkpath(k));
        QFile f(k + QStringLiteral("/a.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kopya);
    }
    ASSERT_EQ(Disk::imajiAyir(o), std::nullopt);
    ASSERT_EQ(Disk::imajiBagla(imaj->yol(), ayarlar, true, o), std::nullopt);

    // Every folder of the store as the disk holds it.
    const QString izlenen = imaj->yol();
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(fd, 0);
    const uint32_t olaylar = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_FROM |
                             IN_MOVED_TO | IN_DELETE_SELF;
    QStringList klasorler{izlenen};
    QDirIterator it(izlenen, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        klasorler << it.next();
    for (const QString& k : klasorler)
        ASSERT_GE(::inotify_add_watch(fd, QFile::encodeName(k).constData(), olaylar), 0) << k.toStdString();

    EXPECT_EQ(Kopyalar::liste().size(), 2);
    EXPECT_EQ(Kopyalar::bilgiler().size(), 2u);
    EXPECT_EQ(GeriYukle::surumler(QStringLiteral("Belgeler/a.txt")).size(), 2);
    EXPECT_EQ(Dosya::oku(Yol::yedekler() + QStringLiteral("/2024-03-06_143000/Belgeler/a.txt")),
              QStringLiteral("2024-03-06_143000"));
    QDir().mkpath(ortam.yol("disari"));
    EXPECT_TRUE(std::holds_alternative<QString>(GeriYukle::farkliKaydet(
        QStringLiteral("2024-03-05_143000"), QStringLiteral("Belgeler/a.txt"), ortam.yol("disari"))));

    char tampon[4096];
    const ssize_t n = ::read(fd, tampon, sizeof tampon);
    QStringList degisen;
    for (ssize_t i = 0; n > 0 && i < n;) {
        const auto* olay = reinterpret_cast<const inotify_event*>(tampon + i);
        degisen << QStringLiteral("%1 %2")
                       .arg(olay->mask, 0, 16)
                       .arg(QString::fromUtf8(olay->len ? olay->name : ""));
        i += static_cast<ssize_t>(sizeof(inotify_event) + olay->len);
    }
    ::close(fd);
    EXPECT_EQ(degisen, QStringList());
    EXPECT_EQ(Disk::saltKapat(o), std::nullopt);
}

// A link whose folder lost its key (someone locked it, the machine restarted) shows no attachment,
// and the next attach replaces it. A writable attachment holds its folder open, so a lock by hand
// stays incomplete while it lasts: nothing can be written any more, and the detach finishes the lock.
TEST_F(FscryptImajTest, ALinkToALockedFolderIsNoAttachmentAndTheNextAttachReplacesIt) {
    const auto kilitle = [&] {
        komut(QStringLiteral("/usr/bin/fscrypt"), {QStringLiteral("lock"), imaj->yol(),
                                                   QStringLiteral("--all-users"), QStringLiteral("--quiet")});
    };
    ASSERT_EQ(Disk::imajiBagla(imaj->yol(), ayarlar, false, o), std::nullopt);
    ASSERT_EQ(Disk::imajDurumu(), Disk::Baglanti::yazma);
    kilitle();
    EXPECT_FALSE(Disk::yazilabilirBagli(o));
    EXPECT_NE(Disk::tutulanSorunu(o), std::nullopt);
    EXPECT_EQ(Disk::imajiAyir(o), std::nullopt);
    EXPECT_FALSE(imaj->anahtarVar());

    ASSERT_EQ(Disk::imajiBagla(imaj->yol(), ayarlar, true, o), std::nullopt);
    ASSERT_EQ(Disk::imajDurumu(), Disk::Baglanti::okuma);
    kilitle();
    ASSERT_FALSE(imaj->anahtarVar());
    EXPECT_TRUE(QFileInfo(Yol::mnt()).isSymLink());
    EXPECT_EQ(Disk::imajDurumu(), Disk::Baglanti::yok);
    EXPECT_FALSE(Disk::yazilabilirBagli(o));
    EXPECT_EQ(Disk::imajiAyir(o), std::nullopt);
    ASSERT_EQ(Disk::imajiBagla(imaj->yol(), ayarlar, true, o), std::nullopt);
    EXPECT_EQ(Disk::imajDurumu(), Disk::Baglanti::okuma);
    EXPECT_EQ(Disk::saltKapat(o), std::nullopt);
    EXPECT_FALSE(QFileInfo(Yol::mnt()).isSymLink());
    EXPECT_TRUE(QFileInfo(Yol::mnt()).isDir());
}

// The volume under the image can be unmounted the moment a detach returns: the daemon, which holds
// the cipher files a little longer, is gone by then. Several rounds, since it often leaves in time.
OMBREL_TEST_GRUBU(GercekImajBirimTest, "root");
TEST(GercekImajBirimTest, VolumeIsFreeTheMomentTheDetachReturns) {
    if (auto n = LoopBirim::olmazsa()) GTEST_SKIP() << n->toStdString();
    GeciciOrtam ortam;
    LoopBirim birim;
    ASSERT_TRUE(birim.hazir()) << birim.hata().toStdString();
    TestImaji imaj(birim.baglamaNoktasi(), QStringLiteral("parola"));
    TEST_IMAJI_YOKSA_ATLA(imaj);
    ortam.ayarla("OMBREL_TEST_PAROLA", QStringLiteral("parola"));
    std::unique_ptr<ImajAraci> arac = ImajAraclari::sistem(sistemCalistiricisi());
    KayitParolaDeposu depo;
    Disk::ImajOrtami o{*arac, depo, sistemCalistiricisi(), Disk::imajDurumu, 5, [] {}};
    Ayarlar ayarlar;
    for (int tur = 0; tur < 8; ++tur) {
        SCOPED_TRACE(tur);
        ASSERT_EQ(Disk::imajiBagla(imaj.yol(), ayarlar, tur % 2 == 1, o), std::nullopt);
        if (tur % 2 == 0) {
            QFile f(Yol::mnt() + QStringLiteral("/dosya-%1").arg(tur));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(4 << 20, 'x'));
        }
        ASSERT_EQ(Disk::imajiAyir(o), std::nullopt);
        EXPECT_EQ(imaj.daemonPid(), -1);
        ASSERT_TRUE(birim.ayir()) << "the volume is still busy";
        ASSERT_TRUE(birim.bagla());
    }
}

// A keyring that gives no password says why, in the user's words: the item is missing, the keyring
// is locked, or no keyring service answers at all. A real keyring in a session bus of the test.
TEST(DiskImajAnahtarlikTest, AKeyringThatGivesNoPasswordSaysWhy) {
    GeciciOrtam ortam;
    AnahtarlikOturumu anahtarlik;
    ANAHTARLIK_YOKSA_ATLA(anahtarlik);
    KayitImajAraci arac;
    std::unique_ptr<ParolaDeposu> depo = ParolaDepolari::sistem(sistemCalistiricisi(), 20);
    Disk::ImajOrtami o{arac, *depo, sistemCalistiricisi(), [] { return Disk::Baglanti::yok; }};
    Ayarlar ayarlar;
    ayarlar.anahtar = QStringLiteral("com.dravik.ombrel.anahtarlik-deneme");
    const auto bagla = [&] {
        return Disk::imajiBagla(ortam.yol("birim/Ombrel.gocryptfs"), ayarlar, false, o);
    };

    EXPECT_EQ(bagla(), "The backup password is not in the keyring. Choose the backup disk again in Settings "
                       "and type its password.");

    // The item is there, the keyring locked.
    ASSERT_EQ(depo->kaydet(ayarlar.anahtar, ParolaDepolari::hesapAdi(), "Dravik Ombrel", "parola").kod, 0);
    const QString gonder = QStringLiteral("/usr/bin/dbus-send");
    const QStringList servis{"--session", "--print-reply", "--dest=org.freedesktop.secrets",
                             "/org/freedesktop/secrets"};
    const Sonuc takma =
        komut(gonder, servis + QStringList{"org.freedesktop.Secret.Service.ReadAlias", "string:default"});
    ASSERT_EQ(takma.kod, 0) << takma.cikti.toStdString();
    const QString koleksiyon = QRegularExpression("object path \"([^\"]+)\"").match(takma.cikti).captured(1);
    ASSERT_FALSE(koleksiyon.isEmpty()) << takma.cikti.toStdString();
    const Sonuc kilit = komut(
        gonder, servis + QStringList{"org.freedesktop.Secret.Service.Lock", "array:objpath:" + koleksiyon});
    ASSERT_EQ(kilit.kod, 0) << kilit.cikti.toStdString();
    EXPECT_EQ(bagla(),
              "The keyring is locked, so the backup password cannot be read. Unlock it (log in to the "
              "desktop again, or open Passwords and Keys) and try again.");
    EXPECT_TRUE(Disk::anahtarlikSorunu(*bagla()));

    // No keyring service on the bus, and no bus at all.
    // Put back before the keyring session ends, which puts back what was there before it.
    struct Geri {
        QByteArray adres = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        ~Geri() { qputenv("DBUS_SESSION_BUS_ADDRESS", adres); }
    } geri;
    qputenv("DBUS_SESSION_BUS_ADDRESS",
            QFile::encodeName("unix:path=" + ortam.yol("yok-boyle-bir-veri-yolu")));
    EXPECT_EQ(bagla(),
              "No keyring service answers, so the backup password cannot be read. Start the desktop's "
              "keyring (GNOME Keyring, or KWallet with its Secret Service) and try again.");
    EXPECT_TRUE(arac.kayit.isEmpty()) << "nothing was tried on the disk";
}
