// Reading a copy back for the extended attributes rsync was to keep, on real files.

#include "engine/Ozellikler.h"
#include "platform/Dagilim.h"
#include "platform/YolKodu.h"

#include "tests/support/GeciciOrtam.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <set>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

bool koy(const QString& yol, const char* ad, const QByteArray& deger) {
    return ::lsetxattr(QFile::encodeName(yol).constData(), ad, deger.constData(), deger.size(), 0) == 0;
}

QString dosya(const QString& yol) {
    QDir().mkpath(yol.section('/', 0, -2));
    QFile f(yol);
    f.open(QIODevice::WriteOnly);
    f.write("x");
    return yol;
}

} // namespace

TEST(OzelliklerTest, ListedItemsWhoseCopyLacksAnAttributeAreNamed) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString k = tmp.path() + "/kaynak", c = tmp.path() + "/kopya";
    struct Oge {
        const char* yol;
        std::vector<std::pair<const char*, const char*>> kaynakta, kopyada;
        bool kopyaVar = true;
    };
    const Oge ogeler[] = {
        {"ayni", {{"user.x", "1"}}, {{"user.x", "1"}}},
        {"eksik", {{"user.x", "1"}, {"user.y", "2"}}, {{"user.x", "1"}}},
        {"farkli", {{"user.x", "1"}}, {{"user.x", "2"}}},
        {"fazla", {}, {{"user.z", "1"}}}, // what only the copy has is no loss
        {"guvenilir", {{"trusted.t", "1"}}, {}},
        {"alt/", {{"user.d", "1"}}, {}},
        {"./", {{"user.r", "1"}}, {}},
        {"kopyasiz", {{"user.x", "1"}}, {}, false},
        {"listesiz", {{"user.x", "1"}}, {}},
    };
    for (const Oge& o : ogeler) {
        QString ad = QString::fromUtf8(o.yol);
        const bool klasor = ad.endsWith('/');
        ad.chop(klasor ? 1 : 0);
        const QString a = k + "/" + ad, b = c + "/" + ad;
        if (klasor) {
            QDir().mkpath(a);
            QDir().mkpath(b);
        } else {
            dosya(a);
            if (o.kopyaVar) dosya(b);
        }
        for (const auto& [n, v] : o.kaynakta)
            if (!koy(a, n, v)) GTEST_SKIP() << "no attributes here: " << n << " " << strerror(errno);
        for (const auto& [n, v] : o.kopyada)
            ASSERT_TRUE(koy(b, n, v));
    }
    ASSERT_EQ(::link(QFile::encodeName(k + "/eksik").constData(), QFile::encodeName(k + "/bag").constData()),
              0);
    ASSERT_EQ(::link(QFile::encodeName(c + "/eksik").constData(), QFile::encodeName(c + "/bag").constData()),
              0);
    dosya(tmp.path() + "/disari");
    ASSERT_TRUE(koy(tmp.path() + "/disari", "user.x", "1"));

    const QString liste = ">f+++++++++ ayni\n"
                          ">f+++++++++ eksik\n"
                          ".f........x farkli\n"
                          ">f+++++++++ fazla\n"
                          ">f+++++++++ guvenilir\n"
                          "cd+++++++++ alt/\n"
                          ".d..t...... ./\n"
                          ">f+++++++++ kopyasiz\n"
                          "*deleting   ayni\n"
                          ">f+++++++++ ../disari\n"
                          "hf+++++++++ bag => eksik\n"
                          "created directory /x\n";
    using E = Ozellikler::Eksik;
    const std::vector<E> yonetici{{k + "/eksik", {"user.y"}},
                                  {k + "/farkli", {"user.x"}},
                                  {k + "/guvenilir", {"trusted.t"}},
                                  {k + "/alt", {"user.d"}},
                                  {k, {"user.r"}},
                                  {k + "/bag", {"user.y"}}};
    EXPECT_EQ(Ozellikler::eksikler(liste, k, c, true), yonetici);
    std::vector<E> kullanici = yonetici;
    kullanici.erase(kullanici.begin() + 2); // rsync copies only user attributes for a user
    EXPECT_EQ(Ozellikler::eksikler(liste, k, c, false), kullanici);
    EXPECT_TRUE(Ozellikler::eksikler(QString(), k, c, true).empty());

    // The same list read from its file, with an item whose name is not UTF-8 as rsync -8 prints it:
    // that line names its item too, and the others are read as from the text.
    const QByteArray tuhaf = "\xff-ad";
    const QByteArray tuhafYol = QFile::encodeName(k) + "/" + tuhaf;
    const int fd = ::open(tuhafYol.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
    ASSERT_EQ(::lsetxattr(tuhafYol.constData(), "user.z", "1", 1, 0), 0);
    const int fd2 =
        ::open((QFile::encodeName(c) + "/" + tuhaf).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd2, 0);
    ::close(fd2);
    QFile f(tmp.path() + "/liste.txt");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(liste.toUtf8() + ">f+++++++++ " + tuhaf + "\n");
    f.close();
    std::vector<E> dosyadan = yonetici;
    dosyadan.push_back({k + "/" + YolKodu::metin(tuhaf), {"user.z"}});
    EXPECT_EQ(Ozellikler::dosyadakiEksikler(f.fileName(), k, c, true), dosyadan);
    EXPECT_TRUE(Ozellikler::dosyadakiEksikler(tmp.path() + "/yok.txt", k, c, true).empty());
}

TEST(OzelliklerTest, NamesRsyncCopies) {
    struct Durum {
        const char* ad;
        bool yonetici, kullanici;
    } const durumlar[] = {
        {"user.x", true, true},
        {"system.posix_acl_access", true, true},
        {"system.posix_acl_default", true, true},
        {"system.nfs4_acl", false, false},
        {"security.capability", true, false},
        {"trusted.t", true, false},
    };
    for (const Durum& d : durumlar) {
        EXPECT_EQ(Ozellikler::kopyalanirMi(d.ad, true), d.yonetici) << d.ad;
        EXPECT_EQ(Ozellikler::kopyalanirMi(d.ad, false), d.kullanici) << d.ad;
    }
}

// The attribute options a source needs, from a walk of the source: only what some item carries, and
// nothing from the places left out.
TEST(OzelliklerTest, OptionsFollowWhatTheSourceCarries) {
    struct Durum {
        std::vector<std::pair<const char*, const char*>> ozellikler; // item, attribute name
        bool yonetici;
        QStringList beklenen;
    } const durumlar[] = {
        {{}, true, {}},
        {{{"alt/derin/a", "user.x"}}, false, {"-X"}},
        {{{"alt/b", "system.posix_acl_access"}}, false, {"-A"}},
        {{{"alt", "system.posix_acl_default"}, {"c", "user.x"}}, true, {"-A", "-X"}},
        {{{"c", "trusted.t"}}, true, {"-X"}},
        {{{"c", "trusted.t"}}, false, {}},   // rsync copies only user attributes for a user
        {{{"bizim/d", "user.x"}}, true, {}}, // below a place left out
    };
    // An access list with a named user (one that says no more than the mode bits is not kept as such),
    // in the kernel's attribute form: version 2, then tag, permission and id per entry.
    const QByteArray liste = QByteArray::fromHex("02000000"
                                                 "01000600ffffffff"
                                                 "02000400d2040000"
                                                 "04000400ffffffff"
                                                 "10000400ffffffff"
                                                 "20000000ffffffff");
    for (const Durum& d : durumlar) {
        QTemporaryDir tmp;
        ASSERT_TRUE(tmp.isValid());
        const QString k = tmp.path() + "/kaynak";
        dosya(k + "/alt/derin/a");
        dosya(k + "/alt/b");
        dosya(k + "/c");
        dosya(k + "/bizim/d");
        ASSERT_TRUE(QFile::link(k + "/alt", k + "/bag"));
        for (const auto& [oge, ad] : d.ozellikler) {
            const QByteArray deger = QByteArray(ad).startsWith("system.") ? liste : QByteArray("1");
            if (!koy(k + "/" + oge, ad, deger))
                GTEST_SKIP() << "no attributes here: " << ad << " " << strerror(errno);
        }
        EXPECT_EQ(Ozellikler::secenekler(k, {k + "/bizim", tmp.path() + "/yok"}, d.yonetici), d.beklenen)
            << d.ozellikler.size() << " " << d.yonetici;
        // Through a link to the source, and with a trailing "/".
        EXPECT_EQ(Ozellikler::secenekler(k + "/", {k + "/bizim"}, d.yonetici), d.beklenen);
    }
    EXPECT_TRUE(Ozellikler::secenekler("/yok/boyle/bir/yer", {}, true).isEmpty());
}

// The attribute options are left out only when the last copy was made with the same attributes and
// no item the dry run lists carries any; the digest follows every attribute value.
TEST(OzelliklerTest, OptionsAreLeftOutOnlyForAttributesTheLastCopyHolds) {
    GeciciOrtam o;
    const QString k = o.yol("kaynak");
    dosya(k + "/notlu");
    dosya(k + "/duz");
    if (!koy(k + "/notlu", "user.x", "1")) GTEST_SKIP() << "no attributes here: " << strerror(errno);
    const Ozellikler::KaynakDurumu d = Ozellikler::durum(k, {}, false);
    EXPECT_EQ(d.secenekler, QStringList{"-X"});
    ASSERT_FALSE(d.ozet.isEmpty());
    const Ozellikler::KaynakKaydi ayni{d.ozet, {{k + "/notlu", {"security.capability"}}}};
    const Ozellikler::KaynakKaydi baska{"0", {}};
    struct Durum {
        std::optional<Ozellikler::KaynakKaydi> onceki;
        const char* prova;
        bool atlanir;
    } const durumlar[] = {
        {ayni, "", true},
        {ayni, ".d..t...... ./\n>f.st...... duz\n*deleting   notlu\n", true}, // items without attributes
        {ayni, ">f.st...... notlu\n", false},                                 // a changed item has some
        {ayni, ".d..t...... ../disari\n", false},                             // cannot be judged
        {baska, "", false},
        {std::nullopt, "", false},
    };
    for (const Durum& c : durumlar)
        EXPECT_EQ(Ozellikler::atlanabilir(d, c.onceki, c.prova, k), c.atlanir) << c.prova;
    // No attributes: nothing to leave out or to keep.
    EXPECT_TRUE(Ozellikler::atlanabilir(Ozellikler::KaynakDurumu{}, std::nullopt, ">f+++++++++ notlu\n", k));

    // The digest changes with a value, stays with the same tree.
    EXPECT_EQ(Ozellikler::durum(k, {}, false).ozet, d.ozet);
    ASSERT_TRUE(koy(k + "/notlu", "user.x", "2"));
    EXPECT_NE(Ozellikler::durum(k, {}, false).ozet, d.ozet);

    // The record of the last copy reads back as written.
    Ozellikler::KopyaKaydi kayit{"2026-01-02_030405", {{"kaynak", ayni}, {"bos", {"", {}}}}};
    Ozellikler::kayitYaz(kayit);
    const auto geri = Ozellikler::kayitOku();
    ASSERT_TRUE(geri);
    EXPECT_EQ(geri->kopya, kayit.kopya);
    ASSERT_EQ(geri->kaynaklar.size(), 2u);
    EXPECT_EQ(geri->kaynaklar.at("kaynak").ozet, ayni.ozet);
    EXPECT_EQ(geri->kaynaklar.at("kaynak").eksik, ayni.eksik);
    o.dosya("durum/kopya-ozellikleri.json", "{\"kopya\": 3}");
    EXPECT_FALSE(Ozellikler::kayitOku());
}

// A stopped run waits for the attribute walk as it ends: the walk asks the stop test before each
// item and ends at its first yes, whatever is left of the source.
TEST(OzelliklerTest, TheAttributeWalkEndsAtTheFirstStop) {
    GeciciOrtam o;
    const QString k = o.yol("kaynak");
    for (int i = 0; i < 200; ++i)
        dosya(k + QStringLiteral("/alt%1/dosya").arg(i % 10) + QString::number(i));
    if (!koy(k + "/alt0/dosya0", "user.x", "1")) GTEST_SKIP() << "no attributes here: " << strerror(errno);
    int soru = 0;
    const auto besincide = [&soru] { return ++soru >= 5; };
    (void)Ozellikler::durum(k, {}, false, besincide);
    EXPECT_EQ(soru, 5);

    // A stop test that never says yes walks the whole source, with the digest of a walk without one.
    int hepsi = 0;
    const Ozellikler::KaynakDurumu tam = Ozellikler::durum(k, {}, false, [&hepsi] { return ++hepsi < 0; });
    EXPECT_EQ(hepsi, 211); // the source, its 10 folders and 200 files
    EXPECT_EQ(tam.ozet, Ozellikler::durum(k, {}, false).ozet);
    EXPECT_EQ(tam.secenekler, QStringList{"-X"});
}

// The walk tells how the source's items fall below its top-level folders, and which of them a hard
// link ties together: not a link within one folder, nor a folder left out, nor a link to a folder.
TEST(OzelliklerTest, TheWalkCountsTheTopLevelFoldersAndTheHardLinksBetweenThem) {
    GeciciOrtam o;
    const QString k = o.yol("kaynak");
    dosya(k + "/a/1");
    dosya(k + "/a/ic/2");
    dosya(k + "/b/3");
    dosya(k + "/c/4");
    dosya(k + "/disari/5");
    dosya(k + "/ust.txt");
    const auto bagla = [&k](const char* a, const char* b) {
        return ::link(QFile::encodeName(k + a).constData(), QFile::encodeName(k + b).constData()) == 0;
    };
    ASSERT_TRUE(bagla("/a/1", "/a/ic/ayni"));  // within one folder: no tie
    ASSERT_TRUE(bagla("/a/ic/2", "/b/iki"));   // between two folders
    ASSERT_TRUE(bagla("/ust.txt", "/c/ust"));  // between a top-level file and a folder
    ASSERT_TRUE(bagla("/disari/5", "/b/bes")); // into a folder the walk leaves out: not seen
    ASSERT_EQ(::symlink("a", QFile::encodeName(k + "/bag").constData()), 0);

    const Dagilim d = Dagilimlar::oku(k, {k + "/disari"});
    const std::map<QByteArray, qint64> klasorler{{"a", 5}, {"b", 4}, {"c", 3}};
    EXPECT_EQ(d.klasorler, klasorler);
    std::vector<std::pair<QByteArray, QByteArray>> baglar = d.baglar;
    for (auto& [x, y] : baglar)
        if (y < x) std::swap(x, y);
    std::sort(baglar.begin(), baglar.end());
    const std::vector<std::pair<QByteArray, QByteArray>> beklenen{{"a", "b"}, {"c", "ust.txt"}};
    EXPECT_EQ(baglar, beklenen);
}

// The top-level entries are walked side by side: the counts, the closed folders and every hard link
// between entries are those of one walk over many more entries than threads, and a stop is asked one
// time at a once, never again once it said yes.
TEST(OzelliklerTest, TheWalkSideBySideFindsWhatOneWalkFinds) {
    GeciciOrtam o;
    const QString k = o.yol("kaynak");
    std::map<QByteArray, qint64> klasorler;
    for (int i = 0; i < 40; ++i) {
        const QString ad = QStringLiteral("k%1").arg(i, 2, 10, QLatin1Char('0'));
        for (int j = 0; j <= i % 4; ++j)
            dosya(k + "/" + ad + QStringLiteral("/alt/%1").arg(j));
        klasorler[QFile::encodeName(ad)] = 2 + i % 4 + 1;
    }
    dosya(k + "/ust.txt");
    // One file linked into every tenth folder: each later name pairs with the first folder's.
    for (int i = 10; i < 40; i += 10)
        ASSERT_EQ(::link(QFile::encodeName(k + "/k00/alt/0").constData(),
                         QFile::encodeName(k + QStringLiteral("/k%1/bag").arg(i)).constData()),
                  0);
    ++klasorler["k10"], ++klasorler["k20"], ++klasorler["k30"];
    ASSERT_EQ(::chmod(QFile::encodeName(k + "/k05").constData(), 0300), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(k + "/k07/alt").constData(), 0600), 0);

    const Dagilim d = Dagilimlar::oku(k);
    ::chmod(QFile::encodeName(k + "/k05").constData(), 0755);
    ::chmod(QFile::encodeName(k + "/k07/alt").constData(), 0755);
    EXPECT_EQ(d.klasorler, klasorler);
    // One walk pairs each later name with the folder it met first, in the order of the root.
    ASSERT_EQ(d.baglar.size(), 3u);
    std::set<QByteArray> adlar;
    for (const auto& [x, y] : d.baglar) {
        EXPECT_EQ(x, d.baglar[0].first);
        adlar.insert(x);
        adlar.insert(y);
    }
    EXPECT_EQ(adlar, (std::set<QByteArray>{"k00", "k10", "k20", "k30"}));
    const std::map<QByteArray, unsigned> kapali{{"k05", 0300}, {"k07/alt", 0600}};
    EXPECT_EQ(d.kapali, kapali);

    int soru = 0; // not atomic: asked by one walk at a time
    (void)Dagilimlar::oku(k, {}, [&soru] { return ++soru >= 5; });
    EXPECT_EQ(soru, 5);
}
