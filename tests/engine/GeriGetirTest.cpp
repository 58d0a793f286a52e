// Bringing marked deleted files back from the last copy to their source folders.

#include "engine/GeriGetir.h"

#include "core/Yol.h"
#include "tests/support/GeciciOrtam.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kopyaAdi = QStringLiteral("2024-01-02_030405");

// A last copy holding the source "Docs", the source folder itself, and a folder outside both that
// nothing may ever write to.
class GeriGetirTest : public ::testing::Test {
public:
    GeciciOrtam o;
    QString kopya = Yol::yedekler() + QLatin1Char('/') + kopyaAdi;
    QString kaynak = o.yol(QStringLiteral("ev/Docs"));
    QString disari = o.yol(QStringLiteral("disari"));
    Ayarlar ayarlar;

    void SetUp() override {
        ASSERT_TRUE(QDir().mkpath(kaynak));
        ASSERT_TRUE(QDir().mkpath(disari));
        ayarlar.kaynaklar = {kaynak};
    }

    // A kept file in the copy, with a given mode and modification time.
    void sakla(const QString& yol, const QByteArray& icerik, mode_t kip = 0644, time_t zaman = 1600000000) {
        const QString tam = kopya + QLatin1Char('/') + yol;
        QDir().mkpath(QFileInfo(tam).path());
        QFile f(tam);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(icerik);
        f.close();
        ASSERT_EQ(::chmod(QFile::encodeName(tam).constData(), kip), 0);
        const struct timespec t[2] = {{zaman, 0}, {zaman, 500}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(tam).constData(), t, 0), 0);
    }

    static void bag(const QString& hedef, const QString& yol) {
        QDir().mkpath(QFileInfo(yol).path());
        ASSERT_EQ(::symlink(QFile::encodeName(hedef).constData(), QFile::encodeName(yol).constData()), 0);
    }

    Ozet ozet(std::vector<SilinenDosya> silinen) const {
        Ozet z;
        z.silinen = std::move(silinen);
        z.sonYedek = kopyaAdi;
        return z;
    }

    // Brought back and not brought back, as the run's log line counts them.
    static std::pair<int, int> sayilar(const Yedekleme::GeriGetirme& g) {
        return {g.getirilen, static_cast<int>(g.gelmeyen.size())};
    }

    static QByteArray oku(const QString& yol) {
        QFile f(yol);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    }

    // Every entry below a folder, hidden ones included, as sorted relative paths; links not followed.
    static QStringList hepsi(const QString& klasor) {
        QStringList r;
        std::function<void(const QString&)> gez = [&](const QString& onek) {
            const QDir d(klasor + QLatin1Char('/') + onek);
            for (const QFileInfo& i : d.entryInfoList(
                     QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name)) {
                r << onek + i.fileName();
                if (i.isDir() && !i.isSymLink()) gez(onek + i.fileName() + QLatin1Char('/'));
            }
        };
        gez(QString());
        return r;
    }
};

TEST_F(GeriGetirTest, MarkedFilesComeBackWithModeTimesAndLinks) {
    sakla("Docs/a.txt", "alpha", 0640, 1600000000);
    sakla("Docs/alt/derin/b.txt", "beta", 0600, 1500000000);
    sakla("Docs/c.txt", "not chosen");
    ASSERT_EQ(::chmod(QFile::encodeName(kopya + "/Docs/alt").constData(), 0750), 0);
    bag(QStringLiteral("../nowhere"), kopya + "/Docs/bag");

    const Ozet z = ozet({{0, "Docs/a.txt", 5, 0},
                         {1, "Docs/alt/derin/b.txt", 4, 0},
                         {2, "Docs/bag", 0, 0},
                         {3, "Docs/c.txt", 10, 0}});
    // Repeats bring a file back once; a number without an entry counts nowhere.
    EXPECT_EQ(sayilar(Yedekleme::geriGetir(z, Karar{KararIslemi::yedekle, {2, 0, 1, 0, 99}}, ayarlar)),
              std::make_pair(3, 0));

    EXPECT_EQ(hepsi(kaynak), (QStringList{"a.txt", "alt", "alt/derin", "alt/derin/b.txt", "bag"}));
    EXPECT_EQ(oku(kaynak + "/a.txt"), "alpha");
    EXPECT_EQ(oku(kaynak + "/alt/derin/b.txt"), "beta");
    struct stat s {};
    ASSERT_EQ(::lstat(QFile::encodeName(kaynak + "/a.txt").constData(), &s), 0);
    EXPECT_EQ(s.st_mode & 07777, 0640u);
    EXPECT_EQ(s.st_mtim.tv_sec, 1600000000);
    EXPECT_EQ(s.st_mtim.tv_nsec, 500);
    ASSERT_EQ(::lstat(QFile::encodeName(kaynak + "/alt").constData(), &s), 0);
    EXPECT_EQ(s.st_mode & 07777, 0750u) << "a folder made again takes the kept folder's mode";
    char hedef[64] = {};
    ASSERT_GT(::readlink(QFile::encodeName(kaynak + "/bag").constData(), hedef, sizeof(hedef) - 1), 0);
    EXPECT_STREQ(hedef, "../nowhere") << "the link comes back as the same text, not its target";

    // A second run finds everything in place and changes nothing.
    const Yedekleme::GeriGetirme ikinci =
        Yedekleme::geriGetir(z, Karar{KararIslemi::yedekle, {0, 1, 2}}, ayarlar);
    EXPECT_EQ(sayilar(ikinci), std::make_pair(0, 3));
    EXPECT_EQ(ikinci.varolan(), 3);
    EXPECT_EQ(oku(kaynak + "/a.txt"), "alpha");
}

TEST_F(GeriGetirTest, NoLastCopyOrNoSelectionTouchesNothing) {
    sakla("Docs/a.txt", "alpha");
    Ozet ilk = ozet({{0, "Docs/a.txt", 5, 0}});
    ilk.sonYedek.reset();
    EXPECT_EQ(Yedekleme::geriGetir(ilk, Karar{KararIslemi::yedekle, {0}}, ayarlar), Yedekleme::GeriGetirme{});
    EXPECT_EQ(Yedekleme::geriGetir(ozet({{0, "Docs/a.txt", 5, 0}}), Karar{KararIslemi::yedekle, {}}, ayarlar),
              Yedekleme::GeriGetirme{});
    EXPECT_TRUE(hepsi(kaynak).isEmpty());
}

// Each case marks one entry that must not come back: it counts as not brought back for its own
// reason, and neither the source folder nor the folder outside changes beyond what the case set up.
TEST_F(GeriGetirTest, RefusedEntriesCountAsNotBroughtBackAndWriteNothing) {
    using Yedekleme::GeriGelmedi;
    struct Durum {
        const char* ad;
        QString yol;
        std::function<void(GeriGetirTest&)> hazirla;
        GeriGelmedi neden;
    };
    const std::vector<Durum> durumlar = {
        {"a file of that name exists", "Docs/a.txt",
         [](GeriGetirTest& t) {
             QFile f(t.kaynak + "/a.txt");
             (void)f.open(QIODevice::WriteOnly);
             f.write("mine");
         },
         GeriGelmedi::varolan},
        {"a dangling link at the target points outside", "Docs/a.txt",
         [](GeriGetirTest& t) { bag(t.disari + "/kurban.txt", t.kaynak + "/a.txt"); }, GeriGelmedi::varolan},
        {"a folder below the source is a link to outside", "Docs/alt/b.txt",
         [](GeriGetirTest& t) { bag(t.disari, t.kaynak + "/alt"); }, GeriGelmedi::yolGecersiz},
        {"a folder below the source is a link within the source", "Docs/alt/b.txt",
         [](GeriGetirTest& t) {
             QDir().mkpath(t.kaynak + "/gercek");
             bag(QStringLiteral("gercek"), t.kaynak + "/alt");
         },
         GeriGelmedi::yolGecersiz},
        {"a file stands where a folder should be", "Docs/alt/b.txt",
         [](GeriGetirTest& t) {
             QFile f(t.kaynak + "/alt");
             (void)f.open(QIODevice::WriteOnly);
         },
         GeriGelmedi::yolGecersiz},
        {"the path climbs out with ..", "Docs/../../../../disari/kacak.txt", [](GeriGetirTest&) {},
         GeriGelmedi::yolGecersiz},
        {"the path climbs into another source", "Docs/../Diger/x.txt", [](GeriGetirTest&) {},
         GeriGelmedi::yolGecersiz},
        {"the source was removed from the settings", "Eski/x.txt",
         [](GeriGetirTest& t) { t.sakla("Eski/x.txt", "old source"); }, GeriGelmedi::kaynakYok},
        {"the kept file is missing", "Docs/yok.txt", [](GeriGetirTest&) {}, GeriGelmedi::saklananYok},
        {"the kept item is a folder", "Docs/alt", [](GeriGetirTest&) {}, GeriGelmedi::saklananYok},
        {"a folder in the copy is a link", "Docs/copbag/sir.txt",
         [](GeriGetirTest& t) {
             QFile f(t.disari + "/sir.txt");
             (void)f.open(QIODevice::WriteOnly);
             bag(t.disari, t.kopya + "/Docs/copbag");
         },
         GeriGelmedi::yolGecersiz},
        {"no path below the source", "Docs", [](GeriGetirTest&) {}, GeriGelmedi::yolGecersiz},
        {"no source name", "/Docs/a.txt", [](GeriGetirTest&) {}, GeriGelmedi::yolGecersiz},
    };
    for (const Durum& d : durumlar) {
        SCOPED_TRACE(d.ad);
        QDir(kaynak).removeRecursively();
        QDir(disari).removeRecursively();
        QDir(Yol::mnt()).removeRecursively();
        QDir().mkpath(kaynak);
        QDir().mkpath(disari);
        sakla("Docs/a.txt", "alpha");
        sakla("Docs/alt/b.txt", "beta");
        sakla("Diger/x.txt", "other");
        d.hazirla(*this);
        const QStringList kaynakOnce = hepsi(kaynak);
        const QStringList disariOnce = hepsi(disari);
        const QByteArray aOnce = oku(kaynak + "/a.txt");

        const Yedekleme::GeriGetirme g =
            Yedekleme::geriGetir(ozet({{7, d.yol, 1, 0}}), Karar{KararIslemi::yedekle, {7}}, ayarlar);
        EXPECT_EQ(g.getirilen, 0);
        EXPECT_EQ(g.gelmeyen, (std::vector<std::pair<QString, GeriGelmedi>>{{d.yol, d.neden}}));
        EXPECT_EQ(hepsi(kaynak), kaynakOnce);
        EXPECT_EQ(hepsi(disari), disariOnce);
        EXPECT_EQ(oku(kaynak + "/a.txt"), aOnce);
        EXPECT_FALSE(QFileInfo::exists(o.yol("disari/kacak.txt")));
    }
}

TEST_F(GeriGetirTest, MissingSourceFolderIsNotCreatedAgain) {
    sakla("Docs/a.txt", "alpha");
    ASSERT_TRUE(QDir(kaynak).removeRecursively());
    EXPECT_EQ(Yedekleme::geriGetir(ozet({{0, "Docs/a.txt", 5, 0}}), Karar{KararIslemi::yedekle, {0}}, ayarlar)
                  .gelmeyen,
              (std::vector<std::pair<QString, Yedekleme::GeriGelmedi>>{
                  {"Docs/a.txt", Yedekleme::GeriGelmedi::kaynakYok}}));
    EXPECT_FALSE(QFileInfo::exists(kaynak));
}

TEST_F(GeriGetirTest, SourcesWithTheSameLastNameMapByTheirCopyNames) {
    const QString ikinci = o.yol(QStringLiteral("diger/Docs"));
    ASSERT_TRUE(QDir().mkpath(ikinci));
    ayarlar.kaynaklar = {kaynak, ikinci};
    sakla("Docs 2/x.txt", "second");
    EXPECT_EQ(sayilar(Yedekleme::geriGetir(ozet({{0, "Docs 2/x.txt", 6, 0}}),
                                           Karar{KararIslemi::yedekle, {0}}, ayarlar)),
              std::make_pair(1, 0));
    EXPECT_EQ(oku(ikinci + "/x.txt"), "second");
    EXPECT_TRUE(hepsi(kaynak).isEmpty());
}

// Each source's deleted files are kept in the copy its dry run compared with, which need not be the
// newest copy: a source left out of the newest copy comes back from the older copy that holds it, and a
// source no copy held has nothing to bring back.
TEST_F(GeriGetirTest, EachFileComesBackFromTheCopyItsSourceWasComparedWith) {
    const QString fotolar = o.yol(QStringLiteral("ev/Fotolar"));
    const QString yeni = Yol::yedekler() + QStringLiteral("/2024-01-03_030405");
    ASSERT_TRUE(QDir().mkpath(fotolar));
    ayarlar.kaynaklar = {kaynak, fotolar, o.yol(QStringLiteral("ev/Yeni"))};
    sakla("Docs/a.txt", "from the older copy");
    QDir().mkpath(yeni + QStringLiteral("/Fotolar"));
    QFile f(yeni + QStringLiteral("/Fotolar/r.jpg"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("from the newer copy");
    f.close();

    Ozet z = ozet({{0, "Docs/a.txt", 19, 0}, {1, "Fotolar/r.jpg", 19, 0}, {2, "Yeni/x.txt", 1, 0}});
    z.sonYedek = QStringLiteral("2024-01-03_030405");
    z.tabanlar = {{"Docs", kopyaAdi}, {"Fotolar", QStringLiteral("2024-01-03_030405")}};
    const Yedekleme::GeriGetirme g = Yedekleme::geriGetir(z, Karar{KararIslemi::yedekle, {0, 1, 2}}, ayarlar);
    EXPECT_EQ(g.getirilen, 2);
    EXPECT_EQ(g.gelmeyen, (std::vector<std::pair<QString, Yedekleme::GeriGelmedi>>{
                              {"Yeni/x.txt", Yedekleme::GeriGelmedi::saklananYok}}));
    EXPECT_EQ(g.varolan(), 0);
    EXPECT_EQ(oku(kaynak + "/a.txt"), "from the older copy");
    EXPECT_EQ(oku(fotolar + "/r.jpg"), "from the newer copy");
}

} // namespace
