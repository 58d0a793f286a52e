// Dated copy names, statistics and history, the retention rule, deleting a copy and making room.

#include "core/Kopyalar.h"

#include "core/Json.h"
#include "core/Yol.h"
#include "tests/support/GeciciOrtam.h"
#include "tests/support/Program.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QDateTime yerel(int y, int a, int g, int s, int d, int sn) {
    return QDateTime(QDate(y, a, g), QTime(s, d, sn), Qt::LocalTime);
}

// A folder named like a copy in Yol::yedekler(), holding one file.
QString kopyaYap(const QString& ad, const QByteArray& icerik = "veri") {
    const QString yol = Yol::yedekler() + QLatin1Char('/') + ad;
    QDir().mkpath(yol + QStringLiteral("/Belgeler"));
    QFile f(yol + QStringLiteral("/Belgeler/dosya.txt"));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(icerik);
    return yol;
}

QByteArray dosyaOku(const QString& yol) {
    QFile f(yol);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<yok>");
}

QStringList adlar(const QSet<QString>& s) {
    QStringList l(s.begin(), s.end());
    l.sort();
    return l;
}

// Bytes in use below a folder, each inode counted once, as the file system would free them.
double kullanilan(const QString& klasor) {
    std::set<std::pair<dev_t, ino_t>> gorulen;
    double t = 0;
    QDirIterator it(klasor, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        struct stat st {};
        if (::lstat(it.next().toLocal8Bit().constData(), &st) == 0 &&
            gorulen.insert({st.st_dev, st.st_ino}).second)
            t += static_cast<double>(st.st_blocks) * 512.0;
    }
    return t;
}

// A copy as the computer with tag `makine` makes it, its record naming that computer (none: a copy of
// an older version, which records no computer).
QString kopyasiniYap(const QString& ad, const char* makine, const QByteArray& icerik = "veri") {
    const QString yol = kopyaYap(ad, icerik);
    KopyaBilgisi b{ad};
    if (makine) {
        b.makine = QString::fromLatin1(makine);
        b.bilgisayar = QStringLiteral("dizustu-") + QString::fromLatin1(makine).left(1);
    }
    Kopyalar::bilgiYaz(b);
    return yol;
}

} // namespace

TEST(KopyalarTest, ListingKeepsOnlyDatedNamesOldestFirst) {
    GeciciOrtam o;
    kopyaYap(QStringLiteral("2024-03-05_150000"));
    kopyaYap(QStringLiteral("2023-12-31_235959"));
    kopyaYap(QStringLiteral("2024-03-05_143000"));
    QDir().mkpath(Yol::devam());
    o.dosya(QStringLiteral("durum/imaj/yedekler/notlar.txt"), "x");
    o.dosya(QStringLiteral("durum/imaj/yedekler/2024-03-05_1400"), "x");
    o.dosya(QStringLiteral("durum/imaj/yedekler/2024-13-05_140000"), "x");

    EXPECT_EQ(Kopyalar::liste(),
              (QStringList{"2023-12-31_235959", "2024-03-05_143000", "2024-03-05_150000"}));
    EXPECT_EQ(Kopyalar::son(), std::optional<QString>("2024-03-05_150000"));

    EXPECT_TRUE(Kopyalar::liste(o.yol(QStringLiteral("yok"))).isEmpty());
    EXPECT_EQ(Kopyalar::son(o.yol(QStringLiteral("yok"))), std::nullopt);
}

// Two computers' copies alternate on one disk: each source links to the newest copy that holds it,
// not to the newest copy of all. A link in a copy counts as held; an unfinished copy and a name no
// copy holds give nothing.
TEST(KopyalarTest, EachSourceLinksToTheNewestCopyThatHoldsIt) {
    GeciciOrtam o;
    const QString y = QStringLiteral("durum/imaj/yedekler/");
    o.dosya(y + "2024-03-01_100000/Belgeler/a.txt", "a");
    o.dosya(y + "2024-03-01_100000/Resimler/r.txt", "r");
    o.dosya(y + "2024-03-02_100000/Belgeler/a.txt", "a");
    o.dosya(y + "2024-03-03_100000/Muzik/m.txt", "m");
    o.dosya(y + ".devam/Resimler/r.txt", "r");
    o.dosya(y + ".devam/Yeni/y.txt", "y");
    ASSERT_TRUE(QDir().mkpath(Yol::yedekler() + "/2024-03-04_100000"));
    ASSERT_EQ(::symlink("/yok", QFile::encodeName(Yol::yedekler() + "/2024-03-04_100000/Bag").constData()),
              0);
    const std::vector<KaynakAdi> kaynaklar{
        {"Belgeler", "/ev/Belgeler"}, {"Resimler", "/ev/Resimler"}, {"Bag", "/ev/Bag"}, {"Yeni", "/ev/Yeni"}};
    EXPECT_EQ(Kopyalar::tabanlar(kaynaklar), (Kopyalar::Tabanlar{{"Belgeler", "2024-03-02_100000"},
                                                                 {"Resimler", "2024-03-01_100000"},
                                                                 {"Bag", "2024-03-04_100000"}}));
    EXPECT_TRUE(Kopyalar::tabanlar(kaynaklar, o.yol(QStringLiteral("yok"))).empty());
}

// Each copy holds the folders of the computer that made it, whatever they are named: the copies are
// told apart by the computer their records name. Copies that record none are this computer's up to
// its first recorded copy (a disk one computer used before copies recorded it) and another computer's
// after it (one that runs an older version).
TEST(KopyalarTest, CopiesBelongToTheComputerTheirRecordsName) {
    GeciciOrtam o;
    kopyasiniYap(QStringLiteral("2024-03-01_100000"), nullptr);
    kopyasiniYap(QStringLiteral("2024-03-02_100000"), "bbbb");
    kopyasiniYap(QStringLiteral("2024-03-03_100000"), "aaaa");
    kopyasiniYap(QStringLiteral("2024-03-04_100000"), nullptr);
    kopyasiniYap(QStringLiteral("2024-03-05_100000"), "bbbb");
    o.ayarla("OMBREL_TEST_MAKINE", QStringLiteral("aaaa"));

    const std::vector<Kopyalar::Yazan> a = Kopyalar::yazanlar();
    ASSERT_EQ(a.size(), 3u);
    EXPECT_TRUE(a[0].bu);
    EXPECT_EQ(a[0].makine, std::optional<QString>("aaaa"));
    EXPECT_EQ(a[0].ad, "dizustu-a");
    EXPECT_EQ(a[0].kopyalar, (QStringList{"2024-03-01_100000", "2024-03-03_100000"}));
    EXPECT_FALSE(a[1].bu);
    EXPECT_EQ(a[1].makine, std::optional<QString>("bbbb"));
    EXPECT_EQ(a[1].ad, "dizustu-b");
    EXPECT_EQ(a[1].kopyalar, (QStringList{"2024-03-02_100000", "2024-03-05_100000"}));
    EXPECT_EQ(a[2].makine, std::nullopt);
    EXPECT_EQ(a[2].kopyalar, QStringList{"2024-03-04_100000"});
    // The same folder name in every copy: this computer's sources link to its own newest copy.
    EXPECT_EQ(Kopyalar::tabanlar({{"Belgeler", "/ev/Belgeler"}}),
              (Kopyalar::Tabanlar{{"Belgeler", "2024-03-03_100000"}}));
    EXPECT_EQ(Kopyalar::kendiListesi(Yol::yedekler()), a[0].kopyalar);

    // The other computer sees the same disk from its side.
    o.ayarla("OMBREL_TEST_MAKINE", QStringLiteral("bbbb"));
    EXPECT_EQ(Kopyalar::kendiListesi(),
              (QStringList{"2024-03-01_100000", "2024-03-02_100000", "2024-03-05_100000"}));
    EXPECT_EQ(Kopyalar::tabanlar({{"Belgeler", "/ev/Belgeler"}}),
              (Kopyalar::Tabanlar{{"Belgeler", "2024-03-05_100000"}}));

    // A computer new to the disk owns no copy but those that record no computer.
    o.ayarla("OMBREL_TEST_MAKINE", QStringLiteral("cccc"));
    EXPECT_EQ(Kopyalar::kendiListesi(), (QStringList{"2024-03-01_100000", "2024-03-04_100000"}));
}

// The last copy a computer finished by an older version is recorded as its own, with the figures its
// record held: the copies after it that record no computer are then another computer's.
TEST(KopyalarTest, TheLastCopyThisComputerFinishedIsRecordedAsItsOwn) {
    GeciciOrtam o;
    o.ayarla("OMBREL_TEST_MAKINE", QStringLiteral("aaaa"));
    kopyasiniYap(QStringLiteral("2024-03-01_100000"), nullptr);
    kopyasiniYap(QStringLiteral("2024-03-02_100000"), nullptr);
    KopyaBilgisi eski{QStringLiteral("2024-03-02_100000")};
    eski.yeni = 5;
    Kopyalar::bilgiYaz(eski);
    kopyasiniYap(QStringLiteral("2024-03-03_100000"), nullptr);
    kopyaYap(QStringLiteral("2024-03-04_100000"));
    o.dosya("durum/imaj/meta/2024-03-04_100000.json", "{bozuk");

    Kopyalar::kendineYaz(QStringLiteral("2024-03-02_100000"));
    const std::vector<KopyaBilgisi> b = Kopyalar::bilgiler();
    ASSERT_EQ(b.size(), 4u);
    EXPECT_EQ(b[1].makine, std::optional<QString>("aaaa"));
    EXPECT_EQ(b[1].yeni, std::optional<qint64>(5));
    EXPECT_EQ(Kopyalar::kendiListesi(), (QStringList{"2024-03-01_100000", "2024-03-02_100000"}));

    // A damaged record, a name that is no copy there, and a copy recorded already stay as they are.
    Kopyalar::kendineYaz(QStringLiteral("2024-03-04_100000"));
    EXPECT_EQ(dosyaOku(Kopyalar::metaKlasoru() + "/2024-03-04_100000.json"), "{bozuk");
    Kopyalar::kendineYaz(QStringLiteral("2024-03-09_100000"));
    EXPECT_FALSE(QFile::exists(Kopyalar::metaKlasoru() + "/2024-03-09_100000.json"));
    o.ayarla("OMBREL_TEST_MAKINE", QStringLiteral("bbbb"));
    Kopyalar::kendineYaz(QStringLiteral("2024-03-02_100000"));
    EXPECT_EQ(Kopyalar::bilgiler()[1].makine, std::optional<QString>("aaaa"));
}

TEST(KopyalarTest, DateOfNameTable) {
    struct Durum {
        const char* ad;
        std::optional<QDateTime> tarih;
    } const durumlar[] = {
        {"2024-03-05_143015", yerel(2024, 3, 5, 14, 30, 15)},
        {"2024-02-29_000000", yerel(2024, 2, 29, 0, 0, 0)},
        {".devam", std::nullopt},
        {"2024-03-05_14301", std::nullopt},   // 16 characters
        {"2024-03-05_1430150", std::nullopt}, // 18 characters
        {"2024-13-05_143015", std::nullopt},  // month 13
        {"2024-02-30_120000", std::nullopt},  // 30 February
        {"2023-02-29_120000", std::nullopt},  // not a leap year
        {"2024-03-05_243015", std::nullopt},
        {"2024-03-05_146015", std::nullopt},
        {"2024-03-05 143015", std::nullopt},
        {"2024-03-05_14301x", std::nullopt},
        {"+024-03-05_143015", std::nullopt},
        {"2024-03-31_023000", std::nullopt}, // inside the spring-forward gap in Berlin
    };
    for (const Durum& d : durumlar) {
        const QString ad = QString::fromLatin1(d.ad);
        EXPECT_EQ(Kopyalar::tarih(ad), d.tarih) << d.ad;
        KopyaBilgisi k{ad};
        EXPECT_EQ(k.tarih(), d.tarih.value_or(QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC))) << d.ad;
    }
}

TEST(KopyalarTest, NewNameRoundTripsToWholeSeconds) {
    const QDateTime an = yerel(2024, 3, 5, 14, 30, 15).addMSecs(789);
    EXPECT_EQ(Kopyalar::yeniAd(an), "2024-03-05_143015");
    EXPECT_EQ(Kopyalar::tarih(Kopyalar::yeniAd(an)), an.addMSecs(-789));
    // A moment given in UTC is named by its local wall-clock time.
    EXPECT_EQ(Kopyalar::yeniAd(QDateTime(QDate(2024, 7, 1), QTime(10, 0), Qt::UTC)), "2024-07-01_120000");
    // When daylight-saving time ends, two moments an hour apart share one name.
    const QDateTime ilk(QDate(2024, 10, 27), QTime(0, 30), Qt::UTC);
    EXPECT_EQ(Kopyalar::yeniAd(ilk), "2024-10-27_023000");
    EXPECT_EQ(Kopyalar::yeniAd(ilk.addSecs(3600)), "2024-10-27_023000");
}

TEST(KopyalarTest, NextNameSortsAfterTheNewestCopy) {
    GeciciOrtam o;
    const QDateTime an(QDate(2024, 10, 27), QTime(1, 10), Qt::UTC); // 02:10 in the repeated hour
    EXPECT_EQ(Kopyalar::siradakiAd(an), "2024-10-27_021000");
    kopyaYap(QStringLiteral("2024-10-27_025000")); // made in the first pass of that hour
    EXPECT_EQ(Kopyalar::siradakiAd(an), "2024-10-27_025001");
    kopyaYap(QStringLiteral("2024-10-27_031000"));
    EXPECT_EQ(Kopyalar::siradakiAd(yerel(2024, 10, 27, 3, 10, 0)), "2024-10-27_031001"); // same second
    EXPECT_EQ(Kopyalar::siradakiAd(yerel(2024, 10, 27, 4, 0, 0)), "2024-10-27_040000");
}

TEST(KopyalarTest, DisplayTextOfNames) {
    EXPECT_EQ(Kopyalar::goster(QStringLiteral("notlar")), "notlar");
    EXPECT_EQ(Kopyalar::goster(QStringLiteral(".devam")), ".devam");
    EXPECT_EQ(Kopyalar::goster(QStringLiteral("2024-13-05_143015")), "2024-13-05_143015");
    const QString metin = Kopyalar::goster(QStringLiteral("2024-03-05_143015"));
    EXPECT_NE(metin, "2024-03-05_143015");
    EXPECT_TRUE(metin.contains(QStringLiteral("2024"))) << metin.toStdString();
    EXPECT_TRUE(metin.contains(QStringLiteral("30"))) << metin.toStdString();
}

TEST(KopyaBilgisiTest, JsonDecodingTable) {
    KopyaBilgisi tam{
        QStringLiteral("2024-03-05_143015"),
        1500.5,
        12,
        3,
        4,
        5,
        2048,
        61.25,
        1e9,
        4000,
        std::map<QString, double>{{QStringLiteral("Belgeler"), 7e8}, {QStringLiteral("Resimler"), 3e8}}};
    KopyaBilgisi yalin{QStringLiteral("x")};
    KopyaBilgisi sayili{QStringLiteral("x")};
    sayili.kopyalanan = 3;
    sayili.aktarilan = 1000;
    tam.makine = QStringLiteral("0123456789abcdef");
    tam.bilgisayar = QStringLiteral("dizustu");
    KopyaBilgisi yazanli{QStringLiteral("x")};
    yazanli.makine = QStringLiteral("0123456789abcdef");

    struct Durum {
        const char* ad;
        QByteArray json;
        std::optional<KopyaBilgisi> beklenen;
    } const durumlar[] = {
        {"name only", R"({"ad":"x"})", yalin},
        {"null keys absent", R"({"ad":"x","sure":null,"kaynaklar":null,"kopyalanan":null})", yalin},
        {"whole numbers", R"({"ad":"x","kopyalanan":3.0,"aktarilan":1000})", sayili},
        {"unknown key ignored", R"({"ad":"x","baska":true})", yalin},
        {"no name", R"({"kopyalanan":3})", std::nullopt},
        {"null name", R"({"ad":null})", std::nullopt},
        {"number as name", R"({"ad":3})", std::nullopt},
        {"fraction for a whole number", R"({"ad":"x","kopyalanan":1.5})", std::nullopt},
        {"text for a whole number", R"({"ad":"x","dosyaSayisi":"3"})", std::nullopt},
        {"text for a number", R"({"ad":"x","aktarilan":"3"})", std::nullopt},
        {"sources not an object", R"({"ad":"x","kaynaklar":[1]})", std::nullopt},
        {"source size a text", R"({"ad":"x","kaynaklar":{"a":"b"}})", std::nullopt},
        {"not an object", R"(["x"])", std::nullopt},
        {"the computer's tag", R"({"ad":"x","makine":"0123456789abcdef","bilgisayar":null})", yazanli},
        {"a tag that is no text", R"({"ad":"x","makine":7})", std::nullopt},
    };
    for (const Durum& d : durumlar) {
        const QJsonDocument belge = QJsonDocument::fromJson(d.json);
        EXPECT_EQ(
            KopyaBilgisi::fromJson(belge.isArray() ? QJsonValue(belge.array()) : QJsonValue(belge.object())),
            d.beklenen)
            << d.ad;
    }

    EXPECT_EQ(KopyaBilgisi::fromJson(tam.toJson()), tam);
    EXPECT_EQ(yalin.toJson().toObject().keys(), QStringList{"ad"});
    EXPECT_EQ(sayili.toJson().toObject().keys(), (QStringList{"ad", "aktarilan", "kopyalanan"}));
}

TEST(KopyalarTest, RecordsOnePerCopyNamedByTheCopy) {
    GeciciOrtam o;
    kopyaYap(QStringLiteral("2024-03-05_140000"));
    kopyaYap(QStringLiteral("2024-03-05_143000"));
    kopyaYap(QStringLiteral("2024-03-05_150000"));
    KopyaBilgisi ilk{QStringLiteral("2024-03-05_140000")};
    ilk.kopyalanan = 7;
    ilk.sure = 3.5;
    Kopyalar::bilgiYaz(ilk);
    // A statistics file copied from another copy, still naming that one.
    KopyaBilgisi bayat{QStringLiteral("2024-03-05_140000")};
    bayat.kopyalanan = 9;
    ASSERT_FALSE(jsonYaz(bayat, Kopyalar::metaKlasoru() + QStringLiteral("/2024-03-05_150000.json")));
    o.dosya(QStringLiteral("durum/imaj/meta/2024-03-05_143000.json"), "{ bozuk");
    KopyaBilgisi sahipsiz{QStringLiteral("2023-01-01_000000")};
    Kopyalar::bilgiYaz(sahipsiz);
    // A name that would put the file outside the meta folder writes nothing.
    Kopyalar::bilgiYaz(KopyaBilgisi{QStringLiteral("../kacak")});
    EXPECT_FALSE(QFile::exists(Yol::mnt() + QStringLiteral("/kacak.json")));

    EXPECT_TRUE(QFile::exists(Yol::mnt() + QStringLiteral("/meta/2024-03-05_140000.json")));
    KopyaBilgisi ortadaki{QStringLiteral("2024-03-05_143000")};
    KopyaBilgisi sonuncu = bayat;
    sonuncu.ad = QStringLiteral("2024-03-05_150000");
    EXPECT_EQ(Kopyalar::bilgiler(), (std::vector<KopyaBilgisi>{ilk, ortadaki, sonuncu}));
}

TEST(KopyalarTest, HistoryIsLeftAloneWithoutTheImage) {
    GeciciOrtam o;
    EXPECT_TRUE(Kopyalar::gecmis().empty());
    kopyaYap(QStringLiteral("2024-03-05_140000"));
    EXPECT_EQ(Kopyalar::gecmisYolu(), o.durum() + QStringLiteral("/gecmis.json"));
    o.dosya(QStringLiteral("durum/gecmis.json"), R"([{"ad":"2020-01-01_000000","yeni":4}])");
    const QByteArray once = dosyaOku(Kopyalar::gecmisYolu());
    Kopyalar::gecmisEsitle();
    EXPECT_EQ(dosyaOku(Kopyalar::gecmisYolu()), once);
    KopyaBilgisi eski{QStringLiteral("2020-01-01_000000")};
    eski.yeni = 4;
    EXPECT_EQ(Kopyalar::gecmis(), std::vector<KopyaBilgisi>{eski});
    o.dosya(QStringLiteral("durum/gecmis.json"), R"([{"ad":"2020-01-01_000000"},{"yeni":4}])");
    EXPECT_TRUE(Kopyalar::gecmis().empty());
}

TEST(KopyalarTest, HistoryIsRewrittenFromAReadOnlyImage) {
    if (::geteuid() != 0) GTEST_SKIP() << "bind-mounting onto the image's mount point needs root";
    GeciciOrtam o;
    // The image's content lives elsewhere and shows at Yol::mnt() through a read-only bind mount.
    const QString icerik = o.yol(QStringLiteral("icerik"));
    QDir().mkpath(icerik + QStringLiteral("/yedekler/2024-03-05_140000"));
    QDir().mkpath(icerik + QStringLiteral("/yedekler/2024-03-05_150000"));
    KopyaBilgisi ilk{QStringLiteral("2024-03-05_140000")};
    ilk.dosyaSayisi = 12;
    ASSERT_FALSE(jsonYaz(ilk, icerik + QStringLiteral("/meta/2024-03-05_140000.json")));
    QDir().mkpath(Yol::mnt());
    o.dosya(QStringLiteral("durum/gecmis.json"), R"([{"ad":"2020-01-01_000000"}])");

    ProgramSonucu bag = programCalistir({QStringLiteral("/usr/bin/mount"), {"--bind", icerik, Yol::mnt()}});
    if (bag.kod != 0) GTEST_SKIP() << "mount --bind failed: " << bag.hata.toStdString();
    struct Ayir {
        QString yol;
        ~Ayir() { programCalistir({QStringLiteral("/usr/bin/umount"), {yol}}); }
    } ayir{Yol::mnt()};
    ASSERT_EQ(programCalistir({QStringLiteral("/usr/bin/mount"), {"-o", "remount,bind,ro", Yol::mnt()}}).kod,
              0);
    ASSERT_EQ(Disk::imajDurumu(), Disk::Baglanti::okuma);

    Kopyalar::gecmisEsitle();
    EXPECT_EQ(Kopyalar::gecmis(),
              (std::vector<KopyaBilgisi>{ilk, KopyaBilgisi{QStringLiteral("2024-03-05_150000")}}));

    // A copy whose record cannot be read keeps the figures the history holds for it.
    KopyaBilgisi sonraki{QStringLiteral("2024-03-05_150000")};
    sonraki.dosyaSayisi = 30;
    ASSERT_FALSE(jsonDegerYaz(QJsonArray{ilk.toJson(), sonraki.toJson()}, Kopyalar::gecmisYolu()));
    Kopyalar::gecmisEsitle();
    EXPECT_EQ(Kopyalar::gecmis(), (std::vector<KopyaBilgisi>{ilk, sonraki}));
}

TEST(KopyalarTest, RetentionTable) {
    const QStringList uc{"2024-03-05_140000", "2024-03-05_143000", "2024-03-05_150000"};
    // 31 days with a copy, eleven days apart, across 2024.
    QStringList otuzBir;
    for (int i = 0; i < 31; ++i)
        otuzBir << Kopyalar::yeniAd(yerel(2024, 1, 2, 9, 0, 0).addDays(11 * i));
    const QStringList otuzBirTutulan = otuzBir.mid(1);

    struct Durum {
        const char* ad;
        QStringList adlar;
        Saklama saklama;
        QStringList tutulan;
    } const durumlar[] = {
        {"one of everything keeps the newest", uc, {1, 1, 1, 1, 1}, {"2024-03-05_150000"}},
        {"two hours keep the newest of hour 14",
         uc,
         {2, 1, 1, 1, 1},
         {"2024-03-05_143000", "2024-03-05_150000"}},
        {"no limits keep each hour's newest",
         uc,
         {0, 0, 0, 0, 0},
         {"2024-03-05_143000", "2024-03-05_150000"}},
        {"a negative count is no limit", uc, {-1, 1, 1, 1, 1}, {"2024-03-05_143000", "2024-03-05_150000"}},
        {"a single copy is kept", {"2024-03-05_140000"}, {1, 1, 1, 1, 1}, {"2024-03-05_140000"}},
        {"order of the input does not matter",
         {"2024-03-05_150000", "2024-03-05_140000"},
         {1, 1, 1, 1, 1},
         {"2024-03-05_150000"}},
        {"Sunday and Monday are different ISO weeks",
         {"2024-03-10_120000", "2024-03-11_120000"},
         {1, 1, 2, 1, 1},
         {"2024-03-10_120000", "2024-03-11_120000"}},
        {"30 December 2024 lies in week 1 of 2025",
         {"2024-12-30_120000", "2025-01-01_120000"},
         {1, 1, 2, 1, 1},
         {"2025-01-01_120000"}},
        {"months count months that hold a copy",
         {"2023-06-01_120000", "2024-01-15_120000", "2024-01-20_120000", "2024-03-01_120000"},
         {1, 1, 1, 3, 1},
         {"2023-06-01_120000", "2024-01-20_120000", "2024-03-01_120000"}},
        {"years without limit keep each year's newest",
         {"2022-05-01_120000", "2022-06-01_120000", "2023-01-01_120000", "2024-01-01_120000"},
         {1, 1, 1, 1, 0},
         {"2022-06-01_120000", "2023-01-01_120000", "2024-01-01_120000"}},
        {"30 days with a copy however far apart", otuzBir, {1, 30, 1, 1, 1}, otuzBirTutulan},
        {"names without a date are never kept",
         {"notes.txt", ".devam", "2024-03-05_140000", "2024-13-01_000000"},
         {0, 0, 0, 0, 0},
         {"2024-03-05_140000"}},
        {"nothing dated keeps nothing", {"notes.txt", ".devam"}, {1, 1, 1, 1, 1}, {}},
        {"an empty list keeps nothing", {}, {1, 1, 1, 1, 1}, {}},
    };
    for (const Durum& d : durumlar)
        EXPECT_EQ(adlar(Kopyalar::tutulacaklar(d.adlar, d.saklama)), d.tutulan) << d.ad;
}

TEST(KopyalarTest, ThinningDeletesWhatTheRuleDropsAndKeepsTheNewCopy) {
    GeciciOrtam o;
    EXPECT_TRUE(Kopyalar::buda(Saklama{}).isEmpty());
    EXPECT_FALSE(QFile::exists(Yol::gunluk()));

    for (const char* ad :
         {"2024-03-01_140000", "2024-03-02_143000", "2024-03-03_150000", "2024-03-05_151000"}) {
        kopyaYap(QString::fromLatin1(ad));
        Kopyalar::bilgiYaz(KopyaBilgisi{QString::fromLatin1(ad)});
    }
    // The copy just made, the 1st, sorts first, as after the clock went back.
    EXPECT_EQ(Kopyalar::buda(Saklama{1, 1, 1, 1, 1}, QStringLiteral("2024-03-01_140000")),
              (QStringList{"2024-03-02_143000", "2024-03-03_150000"}));
    EXPECT_EQ(Kopyalar::liste(), (QStringList{"2024-03-01_140000", "2024-03-05_151000"}));
    EXPECT_FALSE(QFile::exists(Kopyalar::metaKlasoru() + QStringLiteral("/2024-03-02_143000.json")));
    EXPECT_TRUE(QFile::exists(Kopyalar::metaKlasoru() + QStringLiteral("/2024-03-01_140000.json")));
}

// A second backup within the hour asked whether files deleted since the first may leave the new copy
// ("They stay in your older backups"): every copy of the last 24 hours before the newest stays, of the
// same hour too, and from 24 hours on the rule decides. `--gfs` gives the rule alone.
TEST(KopyalarTest, ThinningKeepsEveryCopyOfTheDayBeforeTheNewest) {
    GeciciOrtam o;
    const QStringList hepsi{"2024-03-04_151000", "2024-03-04_151001", "2024-03-05_143000",
                            "2024-03-05_150000", "2024-03-05_151000"};
    for (const QString& ad : hepsi)
        kopyaYap(ad);
    // The rule alone keeps the newest copy only.
    EXPECT_EQ(adlar(Kopyalar::tutulacaklar(hepsi, Saklama{1, 1, 1, 1, 1})), QStringList{"2024-03-05_151000"});
    // Exactly 24 hours before the newest is no longer within the day.
    EXPECT_EQ(Kopyalar::buda(Saklama{1, 1, 1, 1, 1}, QStringLiteral("2024-03-05_151000")),
              QStringList{"2024-03-04_151000"});
    EXPECT_EQ(Kopyalar::liste(), hepsi.mid(1));
}

// Two computers' copies alternate: a run thins its own computer's copies by its rule and leaves the
// other computer's alone, so neither loses its newest copy to the other's.
TEST(KopyalarTest, ThinningKeepsToThisComputersCopies) {
    GeciciOrtam o;
    o.ayarla("OMBREL_TEST_MAKINE", QStringLiteral("aaaa"));
    for (const char* ad : {"2024-03-01_100000", "2024-03-10_100000", "2024-03-20_100000"})
        kopyasiniYap(QString::fromLatin1(ad), "aaaa");
    for (const char* ad : {"2024-03-05_100000", "2024-03-15_100000", "2024-03-25_100000"})
        kopyasiniYap(QString::fromLatin1(ad), "bbbb");
    EXPECT_EQ(Kopyalar::buda(Saklama{1, 1, 1, 1, 1}, QStringLiteral("2024-03-20_100000")),
              (QStringList{"2024-03-01_100000", "2024-03-10_100000"}));
    EXPECT_EQ(Kopyalar::liste(), (QStringList{"2024-03-05_100000", "2024-03-15_100000", "2024-03-20_100000",
                                              "2024-03-25_100000"}));
}

TEST(KopyalarTest, DeletionRefusesAnythingButACopy) {
    GeciciOrtam o;
    const QString kok = Yol::yedekler();
    kopyaYap(QStringLiteral("2024-03-05_140000"));
    o.dosya(QStringLiteral("durum/imaj/notes"), "komşu");
    o.dosya(QStringLiteral("durum/imaj/yedekler/notes"), "kalmalı");
    o.dosya(QStringLiteral("durum/imaj/x"), "dışarıda");

    for (const char* ad : {"notes", "..", ".", "", "a/../..", "../x", "/etc", "2024-03-05_1400",
                           "2024-03-05_140000/..", "../yedekler/2024-03-05_140000", ".devam/.."}) {
        const QString a = QString::fromUtf8(ad);
        const std::optional<OmbrelHatasi> h = Kopyalar::sil(a, kok);
        ASSERT_TRUE(h) << ad;
        EXPECT_EQ(*h, (OmbrelHatasi{1, QStringLiteral("refused to delete ") + a, QStringLiteral("Ombrel")}))
            << ad;
    }
    EXPECT_EQ(Kopyalar::liste(kok), QStringList{"2024-03-05_140000"});
    EXPECT_EQ(dosyaOku(kok + QStringLiteral("/notes")), "kalmalı");
    EXPECT_EQ(dosyaOku(o.yol(QStringLiteral("durum/imaj/x"))), "dışarıda");

    QDir().mkpath(Yol::devam() + QStringLiteral("/Belgeler"));
    EXPECT_EQ(Kopyalar::sil(QStringLiteral(".devam"), kok), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(Yol::devam()));

    const std::optional<OmbrelHatasi> yok = Kopyalar::sil(QStringLiteral("2024-03-05_150000"), kok);
    ASSERT_TRUE(yok);
    EXPECT_EQ(yok->alan, "POSIX");
    EXPECT_EQ(yok->kod, ENOENT);
}

TEST(KopyalarTest, DeletionNeverFollowsSymbolicLinks) {
    GeciciOrtam o;
    const QString disari = o.yol(QStringLiteral("disari"));
    QDir().mkpath(disari + QStringLiteral("/ic"));
    o.dosya(QStringLiteral("disari/ic/degerli.txt"), "kalmalı");
    ASSERT_EQ(::chmod(disari.toLocal8Bit().constData(), 0555), 0);
    const QString kopya = kopyaYap(QStringLiteral("2024-03-05_140000"));
    ASSERT_TRUE(QFile::link(disari, kopya + QStringLiteral("/bag")));
    ASSERT_TRUE(QFile::link(disari, Yol::yedekler() + QStringLiteral("/2024-03-05_150000")));

    EXPECT_EQ(Kopyalar::sil(QStringLiteral("2024-03-05_140000")), std::nullopt);
    EXPECT_EQ(Kopyalar::sil(QStringLiteral("2024-03-05_150000")), std::nullopt);
    EXPECT_TRUE(Kopyalar::liste().isEmpty());
    EXPECT_EQ(dosyaOku(disari + QStringLiteral("/ic/degerli.txt")), "kalmalı");
    struct stat st {};
    ASSERT_EQ(::stat(disari.toLocal8Bit().constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0555u);
    ::chmod(disari.toLocal8Bit().constData(), 0755);
}

TEST(KopyalarTest, DeletesAReadOnlyTree) {
    // Run as root the permissions would not matter, so the deletion also runs as nobody on a tree
    // nobody owns, in a folder nobody can reach.
    QTemporaryDir dizin(QStringLiteral("/tmp/ombrel-salt-XXXXXX"));
    ASSERT_TRUE(dizin.isValid());
    GeciciOrtam o;
    const QString kok = dizin.path() + QStringLiteral("/yedekler");
    auto agacYap = [&](const QString& ad) {
        const QString kopya = kok + QLatin1Char('/') + ad;
        QDir().mkpath(kopya + QStringLiteral("/a/b/c"));
        QDir().mkpath(kopya + QStringLiteral("/kapali/ic"));
        for (const char* dosya : {"/a/1.txt", "/a/b/2.txt", "/a/b/c/3.txt", "/kapali/ic/4.txt", "/.gizli"}) {
            QFile f(kopya + QLatin1String(dosya));
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("x");
            f.close();
            ::chmod((kopya + QLatin1String(dosya)).toLocal8Bit().constData(), 0444);
        }
        for (const char* klasor : {"/a/b/c", "/a/b", "/a", "/kapali/ic", ""})
            ::chmod((kopya + QLatin1String(klasor)).toLocal8Bit().constData(), 0555);
        ::chmod((kopya + QStringLiteral("/kapali")).toLocal8Bit().constData(), 0000);
        return kopya;
    };

    agacYap(QStringLiteral("2024-03-05_140000"));
    Kopyalar::bilgiYaz(KopyaBilgisi{QStringLiteral("2024-03-05_140000")});
    EXPECT_EQ(Kopyalar::sil(QStringLiteral("2024-03-05_140000"), kok), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(kok + QStringLiteral("/2024-03-05_140000")));
    EXPECT_FALSE(QFile::exists(Kopyalar::metaKlasoru() + QStringLiteral("/2024-03-05_140000.json")));

    if (::geteuid() != 0) GTEST_SKIP() << "deleting as another user needs root";
    const QString kopya = agacYap(QStringLiteral("2024-03-05_150000"));
    ASSERT_EQ(::chmod(dizin.path().toLocal8Bit().constData(), 0755), 0);
    ASSERT_EQ(programCalistir({QStringLiteral("/usr/bin/chown"), {"-R", "-h", "65534:65534", kok}}).kod, 0);
    pid_t cocuk = ::fork();
    ASSERT_GE(cocuk, 0);
    if (cocuk == 0) {
        if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0) ::_exit(3);
        // As nobody, the tree is truly read-only until the deletion opens it up.
        if (::access((kopya + QStringLiteral("/a")).toLocal8Bit().constData(), W_OK) == 0) ::_exit(4);
        ::_exit(Kopyalar::sil(QStringLiteral("2024-03-05_150000"), kok) ? 1 : 0);
    }
    int durum = 0;
    ASSERT_EQ(::waitpid(cocuk, &durum, 0), cocuk);
    ASSERT_TRUE(WIFEXITED(durum));
    EXPECT_EQ(WEXITSTATUS(durum), 0);
    EXPECT_FALSE(QFileInfo::exists(kopya));
}

TEST(KopyalarTest, MakingRoom) {
    GeciciOrtam o;
    const QByteArray megabayt(1 << 20, 'x');
    // Free space as the image would report it: a fixed capacity minus what the copies hold.
    double kapasite = 0;
    const Kopyalar::BosYerOlcer olc = [&](const QString& yol) {
        EXPECT_EQ(yol, Yol::mnt());
        return kapasite - kullanilan(Yol::yedekler());
    };

    kopyaYap(QStringLiteral("2024-03-01_120000"), megabayt);
    kapasite = kullanilan(Yol::yedekler()) + 100;
    Kopyalar::YerAcSonucu r = Kopyalar::yerAc(1000, olc);
    EXPECT_TRUE(r.silinen.isEmpty());
    EXPECT_FALSE(r.yeterli);
    r = Kopyalar::yerAc(100, olc);
    EXPECT_TRUE(r.silinen.isEmpty());
    EXPECT_TRUE(r.yeterli);

    kopyaYap(QStringLiteral("2024-03-02_120000"), megabayt);
    kopyaYap(QStringLiteral("2024-03-03_120000"), megabayt);
    kopyaYap(QStringLiteral("2024-03-04_120000"), megabayt);
    kapasite = kullanilan(Yol::yedekler()) + 100;
    r = Kopyalar::yerAc(50, olc);
    EXPECT_TRUE(r.silinen.isEmpty());
    EXPECT_TRUE(r.yeterli);

    // Never reachable, even with every old copy gone: nothing is deleted.
    r = Kopyalar::yerAc(1e12, olc);
    EXPECT_TRUE(r.silinen.isEmpty());
    EXPECT_FALSE(r.yeterli);
    EXPECT_EQ(Kopyalar::liste().size(), 4);
    EXPECT_TRUE(dosyaOku(Yol::gunluk()).contains("NOTE: no old copy deleted"));

    r = Kopyalar::yerAc(100 + 1.5 * (1 << 20), olc);
    EXPECT_EQ(r.silinen, (QStringList{"2024-03-01_120000", "2024-03-02_120000"}));
    EXPECT_TRUE(r.yeterli);
    EXPECT_EQ(Kopyalar::liste(), (QStringList{"2024-03-03_120000", "2024-03-04_120000"}));
}

// Making room deletes the oldest copies of any computer but never a computer's newest one: another
// computer's only copy stays.
TEST(KopyalarTest, MakingRoomKeepsEveryComputersNewestCopy) {
    GeciciOrtam o;
    o.ayarla("OMBREL_TEST_MAKINE", QStringLiteral("aaaa"));
    const QByteArray megabayt(1 << 20, 'x');
    kopyasiniYap(QStringLiteral("2024-03-01_120000"), "aaaa", megabayt);
    kopyasiniYap(QStringLiteral("2024-03-02_120000"), "bbbb", megabayt);
    kopyasiniYap(QStringLiteral("2024-03-03_120000"), "aaaa", megabayt);
    kopyasiniYap(QStringLiteral("2024-03-04_120000"), "aaaa", megabayt);
    const double kapasite = kullanilan(Yol::yedekler()) + 100;
    const auto olc = [&](const QString&) { return kapasite - kullanilan(Yol::yedekler()); };
    const Kopyalar::YerAcSonucu r = Kopyalar::yerAc(100 + 1.5 * (1 << 20), olc);
    EXPECT_EQ(r.silinen, (QStringList{"2024-03-01_120000", "2024-03-03_120000"}));
    EXPECT_TRUE(r.yeterli);
    EXPECT_EQ(Kopyalar::liste(), (QStringList{"2024-03-02_120000", "2024-03-04_120000"}));
}

TEST(KopyalarTest, MakingRoomCountsHardLinksToTheNewestCopy) {
    GeciciOrtam o;
    // Every old copy shares its data with the newest one, as unchanged files do: deleting them
    // frees next to nothing, so the room can never be made and they must stay.
    const QString yeni = kopyaYap(QStringLiteral("2024-03-04_120000"), QByteArray(4 << 20, 'x'));
    for (const char* ad : {"2024-03-01_120000", "2024-03-02_120000", "2024-03-03_120000"}) {
        const QString kopya = Yol::yedekler() + QLatin1Char('/') + QLatin1String(ad);
        QDir().mkpath(kopya + QStringLiteral("/Belgeler"));
        ASSERT_EQ(::link((yeni + QStringLiteral("/Belgeler/dosya.txt")).toLocal8Bit().constData(),
                         (kopya + QStringLiteral("/Belgeler/dosya.txt")).toLocal8Bit().constData()),
                  0);
    }
    const double kapasite = kullanilan(Yol::yedekler()) + 100;
    const auto olc = [&](const QString&) { return kapasite - kullanilan(Yol::yedekler()); };
    Kopyalar::YerAcSonucu r = Kopyalar::yerAc(100 + 3 * (1 << 20), olc);
    EXPECT_TRUE(r.silinen.isEmpty());
    EXPECT_FALSE(r.yeterli);
    EXPECT_EQ(Kopyalar::liste().size(), 4);
}

TEST(KopyalarTest, AFailedDeletionIsLoggedAndTheCopyStays) {
    if (::geteuid() != 0) GTEST_SKIP() << "a read-only bind mount inside a copy needs root";
    GeciciOrtam o;
    const QByteArray megabayt(1 << 20, 'x');
    const QString takili = kopyaYap(QStringLiteral("2024-03-01_120000"), megabayt);
    o.dosya(QStringLiteral("durum/imaj/yedekler/2024-03-01_120000/ust.txt"), "gider");
    kopyaYap(QStringLiteral("2024-03-02_120000"));
    kopyaYap(QStringLiteral("2024-03-03_120000"));
    for (const QString& ad : Kopyalar::liste())
        Kopyalar::bilgiYaz(KopyaBilgisi{ad});

    // A folder of the oldest copy that the file system does not let go.
    const QString kilitli = takili + QStringLiteral("/Belgeler");
    ProgramSonucu bag = programCalistir({QStringLiteral("/usr/bin/mount"), {"--bind", kilitli, kilitli}});
    if (bag.kod != 0) GTEST_SKIP() << "mount --bind failed: " << bag.hata.toStdString();
    struct Ayir {
        QString yol;
        ~Ayir() { programCalistir({QStringLiteral("/usr/bin/umount"), {yol}}); }
    } ayir{kilitli};
    ASSERT_EQ(programCalistir({QStringLiteral("/usr/bin/mount"), {"-o", "remount,bind,ro", kilitli}}).kod, 0);

    const std::optional<OmbrelHatasi> h = Kopyalar::sil(QStringLiteral("2024-03-01_120000"));
    ASSERT_TRUE(h);
    EXPECT_EQ(h->alan, "POSIX");
    EXPECT_EQ(h->kod, EROFS);
    EXPECT_FALSE(QFile::exists(takili + QStringLiteral("/ust.txt"))); // removed as far as it could be
    EXPECT_TRUE(QFile::exists(Kopyalar::metaKlasoru() + QStringLiteral("/2024-03-01_120000.json")));

    // Thinning logs the failure with its text and goes on with the next copy.
    EXPECT_EQ(Kopyalar::buda(Saklama{1, 1, 1, 1, 1}), QStringList{"2024-03-02_120000"});
    const QString gunluk = QString::fromUtf8(dosyaOku(Yol::gunluk()));
    EXPECT_TRUE(gunluk.contains(QStringLiteral("HATA: kopya silinemedi 2024-03-01_120000: ") + h->mesaj))
        << gunluk.toStdString();

    // Making room logs the name alone and stops.
    const double kapasite = kullanilan(Yol::yedekler()) + 100;
    const auto olc = [&](const QString&) { return kapasite - kullanilan(Yol::yedekler()); };
    QFile::remove(Yol::gunluk());
    const Kopyalar::YerAcSonucu r = Kopyalar::yerAc(100 + (1 << 19), olc);
    EXPECT_TRUE(r.silinen.isEmpty());
    EXPECT_FALSE(r.yeterli);
    EXPECT_TRUE(dosyaOku(Yol::gunluk()).endsWith(" HATA: kopya silinemedi 2024-03-01_120000\n"))
        << dosyaOku(Yol::gunluk()).toStdString();
    EXPECT_EQ(Kopyalar::liste(), (QStringList{"2024-03-01_120000", "2024-03-03_120000"}));
}

TEST(KopyalarTest, DeletesATreeDeeperThanTheOpenFileLimit) {
    GeciciOrtam o;
    const QString kopya = kopyaYap(QStringLiteral("2024-03-05_140000"));
    QString yol = kopya;
    for (int i = 0; i < 400; ++i) {
        yol += QStringLiteral("/d");
        if (i % 50 == 0) {
            QDir().mkpath(yol);
            QFile f(yol + QStringLiteral("/dosya"));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            QDir().mkpath(yol + QStringLiteral("/yan/dal"));
        }
    }
    ASSERT_TRUE(QDir().mkpath(yol));
    ::chmod((kopya + QStringLiteral("/d/d/d")).toLocal8Bit().constData(), 0555);

    // In a child limited to 100 open files, far fewer than the tree's depth.
    pid_t cocuk = ::fork();
    ASSERT_GE(cocuk, 0);
    if (cocuk == 0) {
        struct rlimit sinir {
            100, 100
        };
        if (::setrlimit(RLIMIT_NOFILE, &sinir) != 0) ::_exit(3);
        ::_exit(Kopyalar::sil(QStringLiteral("2024-03-05_140000")) ? 1 : 0);
    }
    int durum = 0;
    ASSERT_EQ(::waitpid(cocuk, &durum, 0), cocuk);
    ASSERT_TRUE(WIFEXITED(durum));
    EXPECT_EQ(WEXITSTATUS(durum), 0);
    EXPECT_FALSE(QFileInfo::exists(kopya));
}
