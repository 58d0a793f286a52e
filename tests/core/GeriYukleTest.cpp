/*
 * Runs restores, saves and undos on real files in a temporary folder per test, then checks the
 * disk, the restore records and the log. A typical test plants a version inside a dated copy and
 * an item in the source folder, restores one over the other, and passes the id of the returned
 * record to undo it or to trash the kept item. Many of the tested calls return an optional error,
 * so ASSERT_FALSE around them means success. The last tests lay out by hand what an interrupted
 * restore leaves and run the start-up recovery over it. The settings are handed to the calls that
 * need them, while records, log and copies are found through Yol.
 */
#include "core/GeriYukle.h"

#include "core/Dosya.h"
#include "core/Json.h"
#include "core/YarimGeriYukleme.h"
#include "core/Yol.h"
#include "platform/CopKutusu.h"
#include "platform/DosyaSistemi.h"
#include "platform/Klasor.h"
#include "platform/YolKodu.h"
#include "core/KlasorKipleri.h"
#include "tests/support/GeciciOrtam.h"
#include "tests/support/DerinDosya.h"
#include "tests/support/KiraliDosya.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <cerrno>
#include <cstring>
#include <climits>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace {

// Oldest to newest. The fixed-width form makes the order of the names the order in time, and the
// expected version lists below depend on A, B and C being neighbours in that order.
const QString A = QStringLiteral("2024-03-01_100000");
const QString B = QStringLiteral("2024-03-02_100000");
const QString C = QStringLiteral("2024-03-03_100000");

// A file that cannot be opened gives a marker instead of an empty array, so a comparison tells a
// missing file from an empty one. A path beyond PATH_MAX would also end as the marker; such paths
// are read with baytOku.
QByteArray icerik(const QString& yol) {
    QFile f(yol);
    if (!f.open(QIODevice::ReadOnly)) return QByteArray("<missing>");
    return f.readAll();
}

// Uses lstat, so a symbolic link whose target is gone still counts as standing. A check that
// follows links would call such a name free.
bool duruyor(const QString& yol) {
    struct stat s {};
    return ::lstat(QFile::encodeName(yol).constData(), &s) == 0;
}

// Gives the same inode a second name, which is how an unchanged file appears in a later copy. On
// Linux link() does not follow a symbolic link, so a link given as the old name is itself
// hard-linked. The ASSERT leaves this helper but not the calling test, which runs on with the
// failure noted.
void bagla(const QString& eski, const QString& yeni) {
    Klasor::ac(QFileInfo(yeni).absolutePath(), true);
    ASSERT_EQ(::link(YolKodu::bayt(eski).constData(), YolKodu::bayt(yeni).constData()), 0)
        << yeni.toStdString();
}

// The target is stored as given and need not exist: a relative one is resolved from the link's own
// folder, and a dangling one is a case some tests want.
void sembolik(const QString& hedef, const QString& yol) {
    QDir().mkpath(QFileInfo(yol).absolutePath());
    ASSERT_EQ(::symlink(QFile::encodeName(hedef).constData(), QFile::encodeName(yol).constData()), 0);
}

// Writes a file at any depth and with any bytes in its name, creating its folders one at a time.
void baytYaz(const QString& yol, const QByteArray& veri) {
    DerinDosya::yaz(yol, veri);
}

// The contents of a file at any depth, or "<missing>".
QByteArray baytOku(const QString& yol) {
    return DerinDosya::oku(yol);
}

// A state folder with a "mounted image" (a plain folder at Yol::mnt()), one source folder stored as
// "Documents", and the Trash redirected into a folder of the test.
class GeriYukleTest : public ::testing::Test {
protected:
    // The Trash variable is set before anything is restored, so that undo and trash calls put
    // their items where coptekiler looks. The source folder's last name, Documents, is the first
    // part of each relative path that can be restored here.
    void SetUp() override {
        o.ayarla("OMBREL_COP", o.yol("cop"));
        belgeler = o.yol("ev/Documents");
        QDir().mkpath(belgeler);
        QDir().mkpath(Yol::yedekler());
        ayarlar.kaynaklar = {belgeler};
    }

    // Joins the parts unchecked, so that a test can also plant files in folders that are not dated
    // copies, such as .devam.
    QString kopyada(const QString& kopya, const QString& rel) const {
        return Yol::yedekler() + QLatin1Char('/') + kopya + QLatin1Char('/') + rel;
    }
    // o.dosya takes a path relative to the test's root, so the root and its slash are cut off:
    // with a root of 6 characters, mid(7) starts at the first name below it. This holds as long as
    // the copies lie under that root. The full path comes back, ready for bagla.
    QString yedekDosya(const QString& kopya, const QString& rel, const QByteArray& veri) const {
        return o.dosya(kopyada(kopya, rel).mid(o.kok().size() + 1), veri);
    }
    // Hidden entries are listed too, because tests compare the count. A Trash folder that was not
    // created yet gives an empty list.
    QStringList coptekiler() const {
        return QDir(o.yol("cop")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }
    // A log that does not exist yet reads as empty text, so a search in it fails as a plain
    // mismatch.
    QString gunluk() const { return Dosya::oku(Yol::gunluk()).value_or(QString()); }

    // For restores that must succeed. ADD_FAILURE does not stop the test, and the empty record
    // returned then has no kept path, which is why callers assert damgali before they dereference
    // it.
    GeriYukleme yerineKoy(const QString& kopya, const QString& rel) {
        auto r = GeriYukle::yerineKoy(kopya, rel, std::nullopt, ayarlar);
        if (auto* s = std::get_if<GeriYukle::Sorun>(&r)) {
            ADD_FAILURE() << s->mesaj().toStdString();
            return {};
        }
        return std::get<GeriYukleme>(r);
    }
    // The counterpart for restores that must be refused: a success becomes nullopt, so the
    // caller's ASSERT_TRUE catches it before the error is read.
    std::optional<GeriYukle::Sorun> hatasi(const std::variant<GeriYukleme, GeriYukle::Sorun>& r) {
        if (auto* s = std::get_if<GeriYukle::Sorun>(&r)) return *s;
        return std::nullopt;
    }

    // The test framework builds a new fixture for each test, so no records, log or files carry
    // over. As a member it outlives the locals of the test body, which the test with the mounted
    // volume needs in order to unmount first.
    GeciciOrtam o;
    QString belgeler;
    Ayarlar ayarlar;
};

using Hata = GeriYukle::Hata;

} // namespace

// A version is a run of neighbouring copies holding the same inode, and the list starts with the
// newest run. The cases differ in what ends a run: a new inode, a gap, a folder, or a path that
// leads through a link.
TEST_F(GeriYukleTest, VersionsFollowTheInodeChainAcrossCopies) {
    // A-B-C unchanged; changed in C; missing in B and back with the same inode; a folder; a symbolic
    // link to a folder (its own inode, hard-linked like any file); an item behind a linked folder.
    const QString ayni = yedekDosya(A, "Documents/ayni.txt", "1");
    bagla(ayni, kopyada(B, "Documents/ayni.txt"));
    bagla(ayni, kopyada(C, "Documents/ayni.txt"));
    // A and B share one inode and C gets a file of its own, so the list is C alone, then the run
    // from A to B.
    const QString degisen = yedekDosya(A, "Documents/degisen.txt", "eski");
    bagla(degisen, kopyada(B, "Documents/degisen.txt"));
    yedekDosya(C, "Documents/degisen.txt", "yeni ve uzun");
    // C holds the same inode as A, yet the gap in B splits the run: two versions are expected, not
    // one from A to C.
    const QString bosluk = yedekDosya(A, "Documents/bosluk.txt", "x");
    bagla(bosluk, kopyada(C, "Documents/bosluk.txt"));
    // Folders cannot be hard-linked, so each copy has a folder with its own inode, and each counts
    // as a version of its own.
    for (const QString& k : {A, B, C})
        QDir().mkpath(kopyada(k, "Documents/Reports"));
    // The link in B is the same inode as in A. The one in C has the same target but is a new
    // inode, so it starts a new version; comparing targets would wrongly join the three.
    sembolik(QStringLiteral("Reports"), kopyada(A, "Documents/bag"));
    bagla(kopyada(A, "Documents/bag"), kopyada(B, "Documents/bag"));
    sembolik(QStringLiteral("Reports"), kopyada(C, "Documents/bag"));
    o.dosya("disari/gizli.txt", "outside");
    // In B the folder on the way is a link to a place outside the copies that does hold gizli.txt.
    // Following it would list a second version with foreign contents; expected is the one from A.
    yedekDosya(A, "Documents/arada/gizli.txt", "inside");
    sembolik(o.yol("disari"), kopyada(B, "Documents/arada"));
    // Neither the unfinished copy nor a stray folder is a dated copy.
    yedekDosya(".devam", "Documents/ayni.txt", "devam");
    yedekDosya("baska", "Documents/ayni.txt", "baska");

    // kopya is the oldest copy of the run and sonKopya the newest. A version found in a single
    // copy has the same name in both.
    struct Beklenen {
        QString kopya, sonKopya;
        bool klasor;
    };
    struct Durum {
        const char* rel;
        std::vector<Beklenen> surumler;
    } const durumlar[] = {
        {"Documents/ayni.txt", {{A, C, false}}},
        {"Documents/degisen.txt", {{C, C, false}, {A, B, false}}},
        {"Documents/bosluk.txt", {{C, C, false}, {A, A, false}}},
        {"Documents/Reports", {{C, C, true}, {B, B, true}, {A, A, true}}},
        {"Documents/bag", {{C, C, false}, {A, B, false}}},
        {"Documents/arada/gizli.txt", {{A, A, false}}},
        {"Documents/yok.txt", {}},
        {"../../disari/gizli.txt", {}},
    };
    for (const Durum& d : durumlar) {
        const QList<Surum> s = GeriYukle::surumler(QString::fromUtf8(d.rel));
        // An assertion rather than an expectation, because the loop below indexes the result by
        // the expected count.
        ASSERT_EQ(s.size(), static_cast<qsizetype>(d.surumler.size())) << d.rel;
        for (size_t i = 0; i < d.surumler.size(); ++i) {
            EXPECT_EQ(s[i].kopya, d.surumler[i].kopya) << d.rel << " #" << i;
            EXPECT_EQ(s[i].sonKopya, d.surumler[i].sonKopya) << d.rel << " #" << i;
            EXPECT_EQ(s[i].klasor, d.surumler[i].klasor) << d.rel << " #" << i;
        }
    }
    // Size and time are those of the version's first copy.
    const QList<Surum> s = GeriYukle::surumler(QStringLiteral("Documents/degisen.txt"));
    // 12 is the length of "yeni ve uzun" and 4 that of "eski", which shows that the newest version
    // comes first. The time is compared in whole seconds.
    EXPECT_EQ(s[0].boy, 12);
    EXPECT_EQ(s[1].boy, 4);
    EXPECT_EQ(s[1].zaman, static_cast<double>(QFileInfo(degisen).lastModified().toSecsSinceEpoch()));
    EXPECT_EQ(Surum::fromJson(s[0].toJson()), s[0]);

    // With the image's folder gone, the search gives an empty list and reports no error.
    QDir(Yol::mnt()).removeRecursively();
    EXPECT_TRUE(GeriYukle::surumler(QStringLiteral("Documents/ayni.txt")).isEmpty());
}

// macYolu maps a stored path to this computer: the first part selects a source by its folder name
// and the rest is appended. The source itself is no valid item, and neither is a path with a dot
// part.
TEST_F(GeriYukleTest, PathsNeverLeaveTheirFolder) {
    o.dosya("disari/x.txt", "x");
    // A link inside the source that leads out of it. As the last part of a path it is an item like
    // any other; as a folder on the way to x.txt it is refused.
    sembolik(o.yol("disari"), belgeler + "/disari");
    struct Durum {
        const char* rel;
        std::optional<QString> mac;
    } const durumlar[] = {
        {"Documents", std::nullopt},
        {"Documents/", std::nullopt},
        {"Documents/Reports/q1.pdf", belgeler + "/Reports/q1.pdf"},
        {"//Documents/Reports//q1.pdf", belgeler + "/Reports/q1.pdf"},
        {"Documents/../x", std::nullopt},
        {"Documents/.", std::nullopt},
        {"Documents/x/..", std::nullopt},
        {"Documents//etc", std::nullopt},
        {"Other/q1.pdf", std::nullopt},
        {"Documents/disari/x.txt", std::nullopt},
        {"Documents/disari", belgeler + "/disari"},
    };
    // Extra slashes are dropped at the front and between deeper parts, but "Documents//etc" leaves
    // "/etc" after the source's name, which looks absolute and gives no path.
    for (const Durum& d : durumlar)
        EXPECT_EQ(GeriYukle::macYolu(QString::fromUtf8(d.rel), ayarlar), d.mac) << d.rel;

    // The answer comes without the copy existing: nothing was created for A in this test. An empty
    // relative path stands for the copy's own folder.
    EXPECT_EQ(GeriYukle::kopyaYolu(A, "Documents/q1.pdf"), Yol::yedekler() + "/" + A + "/Documents/q1.pdf");
    EXPECT_EQ(GeriYukle::kopyaYolu(A, ""), Yol::yedekler() + "/" + A);
    // The copy's name must have the full date and time form. The unfinished copy, a bare date and
    // a name with a path in front are refused, whatever the relative path is.
    EXPECT_EQ(GeriYukle::kopyaYolu(".devam", "Documents/q1.pdf"), std::nullopt);
    EXPECT_EQ(GeriYukle::kopyaYolu("2024-03-01", "Documents/q1.pdf"), std::nullopt);
    EXPECT_EQ(GeriYukle::kopyaYolu("../2024-03-01_100000", "Documents"), std::nullopt);
    EXPECT_EQ(GeriYukle::kopyaYolu(A, "../../x"), std::nullopt);
    EXPECT_EQ(GeriYukle::kopyaYolu(A, "/etc/passwd"), std::nullopt);
}

TEST_F(GeriYukleTest, RecordsFileDecodesAsAWholeAndIsKeptAsideWhenBad) {
    const QByteArray iyi =
        R"([{"id":"1","zaman":1.5,"rel":"Documents/a","kopya":"k","hedef":"/h","durum":"duruyor"}])";
    // The record has no "damgali", the form of a restore that replaced nothing. It must decode to
    // nullopt, and on writing the key is left out again.
    o.dosya("durum/geri-yuklemeler.json", iyi);
    QList<GeriYukleme> l = GeriYukle::kayitlar();
    ASSERT_EQ(l.size(), 1);
    EXPECT_EQ(l[0].damgali, std::nullopt);
    EXPECT_EQ(l[0].zaman, 1.5);
    EXPECT_FALSE(GeriYukleme::listeJson(l).toArray()[0].toObject().contains("damgali"));

    // An unknown id writes nothing.
    ASSERT_FALSE(GeriYukle::degistir("2", GeriYukleme::geriAlindi));
    // Compared byte for byte, so even rewriting the same records in another layout would show. The
    // unknown id is not reported as an error either.
    EXPECT_EQ(icerik(Yol::geriYuklemeler()), iyi);
    ASSERT_FALSE(GeriYukle::degistir("1", GeriYukleme::geriAlindi));
    EXPECT_EQ(GeriYukle::kayitlar()[0].durum, GeriYukleme::geriAlindi);

    // One element without "durum" spoils the list; the next write keeps the old file aside.
    const QByteArray bozuk =
        R"([{"id":"1","zaman":1,"rel":"a","kopya":"k","hedef":"/h","durum":"duruyor"},{"id":"2","zaman":1,"rel":"a","kopya":"k","hedef":"/h"}])";
    o.dosya("durum/geri-yuklemeler.json", bozuk);
    // The first element is sound, yet the list reads as empty: a partly read list, once saved,
    // would silently drop the records that failed to decode.
    EXPECT_TRUE(GeriYukle::kayitlar().isEmpty());
    GeriYukleme yeni;
    yeni.id = "3";
    yeni.damgali = "/h (replaced)";
    ASSERT_FALSE(GeriYukle::kaydet({yeni}));
    // The new list holds just the record handed in. What the unreadable file held is not merged
    // in; it survives in the file set aside, with its bytes unchanged.
    ASSERT_EQ(GeriYukle::kayitlar(), QList<GeriYukleme>{yeni});
    const QStringList kenarda = QDir(Yol::durum()).entryList({"geri-yuklemeler.json.bozuk-*"});
    ASSERT_EQ(kenarda.size(), 1);
    EXPECT_EQ(icerik(Yol::durum() + "/" + kenarda[0]), bozuk);
    EXPECT_TRUE(gunluk().contains("WARNING: restore records could not be read"));
}

// damgaliAd picks the first free name in the item's folder. The item itself need not exist, since
// only the candidate names are looked up; here q1.pdf is never created.
TEST(GeriYukleAdTest, KeptNameTakesMinuteThenSecondsThenANumber) {
    GeciciOrtam o;
    // A fixed moment makes the names predictable, where a clock read inside the call could pass
    // into the next minute between two checks.
    const QDateTime an(QDate(2024, 3, 5), QTime(14, 30, 12), Qt::LocalTime);
    const QString klasor = o.yol("k");
    QDir().mkpath(klasor);
    EXPECT_EQ(GeriYukle::damgaliAd(klasor + "/q1.pdf", false, an),
              klasor + "/q1 (replaced 2024-03-05 14.30).pdf");
    // Each file planted from here on occupies the name just returned, pushing the next call one
    // form further: minute, then seconds, then seconds with a number that starts at 2.
    o.dosya("k/q1 (replaced 2024-03-05 14.30).pdf", "");
    EXPECT_EQ(GeriYukle::damgaliAd(klasor + "/q1.pdf", false, an),
              klasor + "/q1 (replaced 2024-03-05 14.30.12).pdf");
    // A dangling symbolic link stands in the way as well.
    sembolik("nowhere", klasor + "/q1 (replaced 2024-03-05 14.30.12).pdf");
    EXPECT_EQ(GeriYukle::damgaliAd(klasor + "/q1.pdf", false, an),
              klasor + "/q1 (replaced 2024-03-05 14.30.12 2).pdf");
    o.dosya("k/q1 (replaced 2024-03-05 14.30.12 2).pdf", "");
    EXPECT_EQ(GeriYukle::damgaliAd(klasor + "/q1.pdf", false, an),
              klasor + "/q1 (replaced 2024-03-05 14.30.12 3).pdf");

    // What counts as an extension: nothing for a folder, even with a dot in its name, nothing for
    // a name whose only dot is the first character, and just the last part of a.tar.gz. The rest
    // stays in front of the added text.
    EXPECT_EQ(GeriYukle::damgaliAd(klasor + "/Reports.v2", true, an),
              klasor + "/Reports.v2 (replaced 2024-03-05 14.30)");
    EXPECT_EQ(GeriYukle::damgaliAd(klasor + "/.zshrc", false, an),
              klasor + "/.zshrc (replaced 2024-03-05 14.30)");
    EXPECT_EQ(GeriYukle::damgaliAd(klasor + "/a.tar.gz", false, an),
              klasor + "/a.tar (replaced 2024-03-05 14.30).gz");

    // A name near the limit keeps its kept part and extension whole; its base is shortened to fit.
    const QString uzun = QString(251, 'x');
    // The added text with the minute is 28 characters. With ".pdf" that makes 32, so the base
    // keeps 255 - 32 = 223 of its 251. Taken as a folder, the same name loses ".pdf" as part of
    // its base, which keeps 255 - 28 = 227.
    struct Durum {
        QString ad;
        bool klasor;
        QString beklenen;
    } const durumlar[] = {
        {uzun + ".pdf", false, QString(255 - 32, 'x') + " (replaced 2024-03-05 14.30).pdf"},
        {uzun + ".pdf", true, QString(255 - 28, 'x') + " (replaced 2024-03-05 14.30)"},
        {QString(255, 'x'), false, QString(255 - 28, 'x') + " (replaced 2024-03-05 14.30)"},
    };
    for (const Durum& d : durumlar) {
        EXPECT_EQ(GeriYukle::damgaliAd(klasor + "/" + d.ad, d.klasor, an), klasor + "/" + d.beklenen);
        EXPECT_EQ(d.beklenen.size(), 255);
    }
    // The later forms fit as well.
    o.dosya("k/" + QString(255 - 32, 'x') + " (replaced 2024-03-05 14.30).pdf", "");
    // The minute form is taken, so the seconds add 3 characters and the base is cut anew, to 255 -
    // 35 = 220. Reusing the base of 223 would give a name of 258.
    EXPECT_EQ(GeriYukle::damgaliAd(klasor + "/" + uzun + ".pdf", false, an),
              klasor + "/" + QString(255 - 35, 'x') + " (replaced 2024-03-05 14.30.12).pdf");
}

// Two restores over the same item leave two kept items and two records, which are then closed in
// different ways: the older by undo, the newer by trashing its kept item.
TEST_F(GeriYukleTest, RestoreInPlaceKeepsTheReplacedItemAndUndoPutsItBack) {
    yedekDosya(A, "Documents/q1.pdf", "A");
    yedekDosya(B, "Documents/q1.pdf", "B");
    o.dosya("ev/Documents/q1.pdf", "current");
    const QString hedef = belgeler + "/q1.pdf";

    const GeriYukleme ilk = yerineKoy(A, "Documents/q1.pdf");
    EXPECT_EQ(icerik(hedef), "A");
    ASSERT_TRUE(ilk.damgali);
    // The seconds are optional in the pattern because the name takes them only when the minute
    // form is already in use.
    EXPECT_TRUE(QRegularExpression(R"(/q1 \(replaced \d{4}-\d\d-\d\d \d\d\.\d\d(\.\d\d)?\)\.pdf$)")
                    .match(*ilk.damgali)
                    .hasMatch())
        << ilk.damgali->toStdString();
    EXPECT_EQ(icerik(*ilk.damgali), "current");
    EXPECT_EQ(ilk.hedef, hedef);
    EXPECT_EQ(ilk.durum, GeriYukleme::duruyor);
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$")
                    .match(ilk.id)
                    .hasMatch());
    // Seconds since 1970 with a fraction; the wide margin allows for a slow machine.
    EXPECT_NEAR(ilk.zaman, QDateTime::currentMSecsSinceEpoch() / 1000.0, 60);
    EXPECT_TRUE(gunluk().contains("Restored Documents/q1.pdf from " + A + " → " +
                                  QFileInfo(*ilk.damgali).fileName()));

    // Again at once (the same minute, most likely the same second): a second kept item, never over
    // the first one.
    const GeriYukleme ikinci = yerineKoy(B, "Documents/q1.pdf");
    ASSERT_TRUE(ikinci.damgali);
    EXPECT_NE(*ikinci.damgali, *ilk.damgali);
    // The second restore sets aside what stood there at that moment, the "A" of the first restore.
    // The user's "current" stays under the first kept name.
    EXPECT_EQ(icerik(*ikinci.damgali), "A");
    EXPECT_EQ(icerik(*ilk.damgali), "current");
    EXPECT_EQ(icerik(hedef), "B");
    ASSERT_EQ(GeriYukle::kayitlar(), (QList<GeriYukleme>{ilk, ikinci}));

    // Undoing the older restore trashes what stands now and puts the older kept item back; the newer
    // record stays as it was.
    ASSERT_FALSE(GeriYukle::geriAl(ilk.id));
    EXPECT_EQ(icerik(hedef), "current");
    // The kept item was moved back rather than copied, so its dated name is free again.
    EXPECT_FALSE(duruyor(*ilk.damgali));
    ASSERT_EQ(coptekiler().size(), 1);
    // In the test's Trash folder an item gets eight hexadecimal digits in front of its name, so
    // equal names do not collide.
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{8}-q1\\.pdf$").match(coptekiler()[0]).hasMatch());
    EXPECT_EQ(icerik(o.yol("cop/") + coptekiler()[0]), "B");
    QList<GeriYukleme> l = GeriYukle::kayitlar();
    EXPECT_EQ(l[0].durum, GeriYukleme::geriAlindi);
    EXPECT_EQ(l[1], ikinci);
    EXPECT_TRUE(gunluk().contains("Undid restore of Documents/q1.pdf"));
    // A record can be undone once. A second try is refused with the same error as an id that does
    // not exist.
    EXPECT_EQ(GeriYukle::geriAl(ilk.id), GeriYukle::Sorun{Hata::yol});
    EXPECT_EQ(GeriYukle::geriAl("no such id"), GeriYukle::Sorun{Hata::yol});

    // The newer record's kept item goes to the Trash.
    ASSERT_FALSE(GeriYukle::copeAt(ikinci.id));
    EXPECT_FALSE(duruyor(*ikinci.damgali));
    EXPECT_EQ(coptekiler().size(), 2);
    EXPECT_EQ(GeriYukle::kayitlar()[1].durum, GeriYukleme::copeAtildi);
    EXPECT_TRUE(gunluk().contains("Moved to Trash: " + QFileInfo(*ikinci.damgali).fileName()));
    // The state blocks a second trashing in the same way, so a closed record cannot act on an item
    // that later takes the same name.
    EXPECT_EQ(GeriYukle::copeAt(ikinci.id), GeriYukle::Sorun{Hata::yol});
}

TEST_F(GeriYukleTest, RecordStatesDecideUndoAndTrash) {
    yedekDosya(A, "Documents/Sub/new.txt", "A");
    yedekDosya(A, "Documents/q1.pdf", "A");
    // Nothing stood there: parents made, nothing kept, a log line without an arrow.
    const GeriYukleme yeni = yerineKoy(A, "Documents/Sub/new.txt");
    EXPECT_EQ(icerik(belgeler + "/Sub/new.txt"), "A");
    EXPECT_EQ(yeni.damgali, std::nullopt);
    // The line break right after the copy's name proves that no arrow and kept name follow.
    EXPECT_TRUE(gunluk().contains("Restored Documents/Sub/new.txt from " + A + "\n"));
    // With nothing kept there is nothing to trash, so the call is refused. Undo still works on
    // such a record: it takes the restored file away and leaves the name empty.
    EXPECT_EQ(GeriYukle::copeAt(yeni.id), GeriYukle::Sorun{Hata::yol});
    ASSERT_FALSE(GeriYukle::geriAl(yeni.id));
    EXPECT_FALSE(duruyor(belgeler + "/Sub/new.txt"));
    EXPECT_EQ(GeriYukle::kayitlar()[0].durum, GeriYukleme::geriAlindi);

    // A kept item deleted by hand: undo refuses, trash still closes the record.
    o.dosya("ev/Documents/q1.pdf", "current");
    const GeriYukleme r = yerineKoy(A, "Documents/q1.pdf");
    ASSERT_TRUE(r.damgali);
    // Deletes the kept item behind the program's back. Undo has to notice this before it touches
    // the restored file, otherwise the user would be left with neither; the contents "A" checked
    // below prove that order.
    QFile::remove(*r.damgali);
    const auto s = GeriYukle::geriAl(r.id);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->hata, Hata::yok);
    EXPECT_EQ(s->mesaj(), "This version is not in the backup.");
    EXPECT_EQ(icerik(belgeler + "/q1.pdf"), "A");
    // The kept item is already gone, which is the result asked for, so this is a success and the
    // record is closed.
    ASSERT_FALSE(GeriYukle::copeAt(r.id));
    EXPECT_EQ(GeriYukle::kayitlar()[1].durum, GeriYukleme::copeAtildi);
}

// Where both sides have an entry, the backup's wins; entries found just in the current folder are
// brought over at each depth, hidden ones and links included. The replaced folder is kept
// complete, so an added file ends up in both places.
TEST_F(GeriYukleTest, FolderRestoreCarriesOverWhatWasAddedLater) {
    yedekDosya(A, "Documents/Reports/both.txt", "backup");
    yedekDosya(A, "Documents/Reports/Sub/old.txt", "backup");
    o.dosya("ev/Documents/Reports/both.txt", "current");
    o.dosya("ev/Documents/Reports/new.txt", "added");
    o.dosya("ev/Documents/Reports/.hidden", "added");
    o.dosya("ev/Documents/Reports/Sub/later.txt", "added");
    sembolik("new.txt", belgeler + "/Reports/link");

    const GeriYukleme r = yerineKoy(A, "Documents/Reports");
    const QString R = belgeler + "/Reports";
    EXPECT_EQ(icerik(R + "/both.txt"), "backup");
    EXPECT_EQ(icerik(R + "/Sub/old.txt"), "backup");
    EXPECT_EQ(icerik(R + "/new.txt"), "added");
    EXPECT_EQ(icerik(R + "/.hidden"), "added");
    EXPECT_EQ(icerik(R + "/Sub/later.txt"), "added");
    EXPECT_TRUE(GeriYukle::isSymlink(R + "/link"));
    ASSERT_TRUE(r.damgali);
    // Ends with the bracket because a folder's name has no extension to put after it.
    EXPECT_TRUE(r.damgali->endsWith(")")) << r.damgali->toStdString();
    EXPECT_EQ(icerik(*r.damgali + "/both.txt"), "current");
    EXPECT_EQ(icerik(*r.damgali + "/new.txt"), "added");
    EXPECT_TRUE(GeriYukle::isDirectory(*r.damgali));
    EXPECT_FALSE(GeriYukle::isDirectory(R + "/link"));
}

// A copy keeps open for its owner the folders its source closed to him; its record keeps their modes,
// and a restore, in place or elsewhere, gives them back, deepest first, once the carried-over entries
// are in. A record's path that leads out of the restored folder is passed over.
TEST_F(GeriYukleTest, FoldersComeBackWithTheModesTheCopysRecordKeeps) {
    yedekDosya(A, "Documents/Reports/Sub/old.txt", "backup");
    QDir().mkpath(kopyada(A, "Documents/Reports/Kapali"));
    o.dosya("ev/Documents/Reports/new.txt", "added");
    // The modes are octal: 0 closes a folder completely, and 0300 lets its owner enter and write
    // but not list it. The last path climbs from the restored Reports up to "ev", which must keep
    // its mode.
    ASSERT_FALSE(KlasorKipleri::yaz(A, {{"Documents/Reports", 0750},
                                        {"Documents/Reports/Kapali", 0},
                                        {"Documents/Reports/Sub", 0300},
                                        {"Documents/Reports/../..", 0}}));
    // Gives the permission bits with the special bits, or -1 if nothing stands there, a value no
    // mode can equal.
    const auto kip = [](const QString& yol) {
        struct stat st {};
        return ::lstat(QFile::encodeName(yol).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    };
    // Taken before the restore, so that a mode applied through the climbing path would show as a
    // change.
    const int ev = kip(o.yol("ev"));

    yerineKoy(A, "Documents/Reports");
    const QString R = belgeler + "/Reports";
    EXPECT_EQ(kip(R), 0750);
    EXPECT_EQ(kip(R + "/Kapali"), 0);
    EXPECT_EQ(kip(R + "/Sub"), 0300);
    // Opening a file by its known name needs just the right to enter the folder, so this works
    // although Sub cannot be listed. The file also had to be in place before the modes were set.
    EXPECT_EQ(icerik(R + "/Sub/old.txt"), "backup");
    EXPECT_EQ(icerik(R + "/new.txt"), "added");
    EXPECT_EQ(kip(o.yol("ev")), ev);

    const QString secilen = o.yol("secilen");
    QDir().mkpath(secilen);
    // The record is keyed by the path in the copy, so the mode of Documents/Reports/Sub has to be
    // carried over to the folder now called Sub in the chosen place.
    auto r = GeriYukle::farkliKaydet(A, "Documents/Reports/Sub", secilen);
    ASSERT_TRUE(std::holds_alternative<QString>(r));
    EXPECT_EQ(kip(secilen + "/Sub"), 0300);
    // A copy without a record keeps the modes its folders have in it.
    yedekDosya(B, "Documents/Reports/x.txt", "b");
    // Set directly on the folder in the copy. No record is written for B, so the folder's own mode
    // is the one source for the result.
    ASSERT_EQ(::chmod(QFile::encodeName(kopyada(B, "Documents/Reports")).constData(), 0710), 0);
    r = GeriYukle::farkliKaydet(B, "Documents/Reports", secilen);
    ASSERT_TRUE(std::holds_alternative<QString>(r));
    EXPECT_EQ(kip(std::get<QString>(r)), 0710);
}

// Two kinds of refusal: yol for a path or copy name that is not acceptable, yok for a sound one
// with nothing behind it. B has the form of a dated copy but does not exist here, so it gives yok.
// The file behind the link does exist and is still refused as yol.
TEST_F(GeriYukleTest, RestoreRefusesBadPathsAndMissingVersions) {
    yedekDosya(A, "Documents/q1.pdf", "A");
    o.dosya("disari/x.txt", "x");
    sembolik(o.yol("disari"), kopyada(A, "Documents/arada"));
    struct Durum {
        QString kopya;
        const char* rel;
        Hata hata;
    } const durumlar[] = {
        {A, "Documents", Hata::yol},
        {"baska", "Documents/q1.pdf", Hata::yol},
        {".devam", "Documents/q1.pdf", Hata::yol},
        {A, "Documents/yok.pdf", Hata::yok},
        {B, "Documents/q1.pdf", Hata::yok},
        {A, "Documents/arada/x.txt", Hata::yol},
    };
    for (const Durum& d : durumlar) {
        auto s = hatasi(GeriYukle::yerineKoy(d.kopya, d.rel, std::nullopt, ayarlar));
        ASSERT_TRUE(s) << d.rel;
        EXPECT_EQ(s->hata, d.hata) << d.rel;
    }
    EXPECT_EQ(GeriYukle::Sorun{Hata::yol}.mesaj(), "This item cannot be restored (invalid path).");
    EXPECT_EQ((GeriYukle::Sorun{Hata::rafta, "Permission denied"}.mesaj()),
              "Could not move the current item aside: Permission denied");
    // A refusal comes before any change: there is no record, and the source folder is still empty.
    EXPECT_TRUE(GeriYukle::kayitlar().isEmpty());
    EXPECT_TRUE(QDir(belgeler).isEmpty());
}

TEST_F(GeriYukleTest, FailedCopyLeavesTheCurrentItemUntouched) {
    // A small file system fills up during the copy: the partial copy beside the item is removed, the
    // current item never left its place, nothing is recorded or left under way.
    const QString hacim = o.yol("hacim");
    QDir().mkpath(hacim);
    // The mount comes before the files are written, since files written earlier would be hidden
    // beneath it. Mounting needs privileges, so the test is skipped where they are lacking.
    if (::mount("tmpfs", QFile::encodeName(hacim).constData(), "tmpfs", 0, "size=256k") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs root): " << std::strerror(errno);
    // Unmounts when the test body ends, also when an assertion leaves it early. As a local it goes
    // before the fixture, so the volume is released before the temporary folder is cleaned up.
    struct Ayir {
        QByteArray yol;
        ~Ayir() { ::umount(yol.constData()); }
    } ayir{QFile::encodeName(hacim)};
    o.ayarla("OMBREL_COP", hacim + "/cop");
    ayarlar.kaynaklar = {hacim + "/Documents"};
    o.dosya("hacim/Documents/big.bin", "current");
    // 1 MiB against a volume of 256 KiB, so the copy must run out of space. The version itself
    // lies in the copies' folder, outside that volume.
    yedekDosya(A, "Documents/big.bin", QByteArray(1024 * 1024, 'x'));

    auto s = hatasi(GeriYukle::yerineKoy(A, "Documents/big.bin", std::nullopt, ayarlar));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->hata, Hata::kopyalama);
    // The copier's words name the item by its path on this computer.
    EXPECT_TRUE(s->mesaj().startsWith("Copy failed: " + hacim + "/Documents/big.bin: "))
        << s->mesaj().toStdString();
    EXPECT_TRUE(s->mesaj().contains("No space left on device")) << s->mesaj().toStdString();
    EXPECT_FALSE(s->metin.endsWith('\n'));
    EXPECT_EQ(icerik(hacim + "/Documents/big.bin"), "current");
    // Hidden files are listed because the partial copy has a name that starts with a dot; without
    // that filter a leftover would go unseen.
    EXPECT_EQ(QDir(hacim + "/Documents").entryList(QDir::Files | QDir::Hidden), QStringList{"big.bin"});
    EXPECT_TRUE(QDir(hacim + "/cop").entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(GeriYukle::kayitlar().isEmpty());
    EXPECT_TRUE(QDir(Yol::yarimGeriYuklemeler()).entryList(QDir::Files).isEmpty());
}

TEST_F(GeriYukleTest, SaveElsewhereNeverOverwrites) {
    yedekDosya("2024-03-05_143000", "Documents/q1.pdf", "backup");
    yedekDosya("2024-03-05_143000", "Documents/.zshrc", "backup");
    const QString secilen = o.yol("secilen");
    QDir().mkpath(secilen);
    const QString kopya = "2024-03-05_143000";
    auto kaydet = [&](const char* rel) { return GeriYukle::farkliKaydet(kopya, rel, secilen); };
    // Turns either result into one string, so a case compares a path or an error text alike, and a
    // failed check prints the reason.
    auto yolu = [](const std::variant<QString, GeriYukle::Sorun>& r) {
        if (auto* s = std::get_if<GeriYukle::Sorun>(&r)) return "error: " + s->mesaj();
        return std::get<QString>(r);
    };

    // The order matters: each save occupies a name and so forces the next form. First the plain
    // name, then the copy's date and time, then the same with a number from 2.
    EXPECT_EQ(yolu(kaydet("Documents/q1.pdf")), secilen + "/q1.pdf");
    EXPECT_EQ(yolu(kaydet("Documents/q1.pdf")), secilen + "/q1 (2024-03-05 143000).pdf");
    EXPECT_EQ(yolu(kaydet("Documents/q1.pdf")), secilen + "/q1 (2024-03-05 143000 2).pdf");
    EXPECT_EQ(icerik(secilen + "/q1 (2024-03-05 143000 2).pdf"), "backup");
    o.dosya("secilen/.zshrc", "mine");
    // The user's own file holds the plain name. The leading dot starts no extension, so the date
    // goes at the end.
    EXPECT_EQ(yolu(kaydet("Documents/.zshrc")), secilen + "/.zshrc (2024-03-05 143000)");
    EXPECT_EQ(icerik(secilen + "/.zshrc"), "mine");
    // The standardized last component: "Documents/x/.." is the folder Documents itself.
    EXPECT_EQ(yolu(kaydet("Documents/x/..")), secilen + "/Documents");
    EXPECT_EQ(icerik(secilen + "/Documents/q1.pdf"), "backup");

    const QString gecersiz = "error: This item cannot be restored (invalid path).";
    // Paths that come to nothing, to the copy's root or to a place outside it. Saving the whole of
    // Documents is allowed here, unlike a restore in place, but not saving the copy itself.
    for (const char* rel : {"", ".", "Documents/..", "../../x", "/etc/passwd"})
        EXPECT_EQ(yolu(kaydet(rel)), gecersiz) << rel;
    o.dosya("disari/x.txt", "x");
    sembolik(o.yol("disari"), kopyada(kopya, "Documents/arada"));
    EXPECT_EQ(yolu(kaydet("Documents/arada/x.txt")), gecersiz);
    EXPECT_EQ(yolu(kaydet("Documents/yok.pdf")), "error: This version is not in the backup.");
    EXPECT_TRUE(GeriYukle::kayitlar().isEmpty());
}

// A save into a folder that others can write, whose hidden copy is swapped for a folder of theirs
// before it gets its name: refused, and the swapped-in folder never stands under the item's name.
TEST_F(GeriYukleTest, ASaveWhoseHiddenCopyWasSwappedPutsNothingInPlace) {
    for (int i = 0; i < 20; ++i)
        yedekDosya("2024-03-05_143000", QStringLiteral("Documents/klasor/f%1").arg(i), "backup");
    // A lease on one file inside the folder makes the copier wait when it opens that file, which
    // stops the copy halfway at a known point, with the hidden folder already made.
    KiraliDosya kira(yedekDosya("2024-03-05_143000", "Documents/klasor/kilitli", "backup"));
    if (!kira.tutuluyor()) GTEST_SKIP() << "this file system grants no file lease to hold the copy midway";
    const QString secilen = o.yol("ortak");
    QDir().mkpath(secilen);
    // Empty until the thread has stored its result, and read only after join, so no lock is
    // needed.
    std::optional<std::variant<QString, GeriYukle::Sorun>> sonuc;
    std::thread kaydet(
        [&] { sonuc = GeriYukle::farkliKaydet("2024-03-05_143000", "Documents/klasor", secilen); });
    // An expectation, not an assertion: returning while the thread is still joinable would end the
    // whole test program. The later check on the hidden folder uses a plain if for the same
    // reason.
    EXPECT_TRUE(kira.acilisiBekle()) << "the copier never opened the leased file";
    const QStringList gizli = QDir(secilen).entryList({".klasor.ombrel-*"}, QDir::Dirs | QDir::Hidden);
    EXPECT_EQ(gizli.size(), 1) << gizli.join(' ').toStdString();
    if (gizli.size() == 1) {
        // Moves the half-made copy away and puts another folder under its name, with a file that
        // would give it away if it were put in place.
        EXPECT_TRUE(QDir(secilen).rename(gizli[0], "alinan"));
        EXPECT_TRUE(QDir(secilen).mkdir(gizli[0]));
        o.dosya("ortak/" + gizli[0] + "/baskasinin", "theirs");
    }
    // Has to come before join, because the copier is still waiting on the leased file.
    kira.birak();
    kaydet.join();

    ASSERT_TRUE(sonuc);
    const auto* s = std::get_if<GeriYukle::Sorun>(&*sonuc);
    ASSERT_TRUE(s) << "the swapped-in folder was put in place as the saved one";
    EXPECT_TRUE(s->metin.contains("another item was put in the place of the copy")) << s->metin.toStdString();
    // The item's name must not exist at all, neither with the foreign folder nor with a partial
    // copy under it.
    EXPECT_FALSE(QFileInfo::exists(secilen + "/klasor"));
    EXPECT_TRUE(GeriYukle::kayitlar().isEmpty());
}

// Runs without the redirected Trash, so items land under the test's home folder: the item in
// "files", and in "info" a text file naming where it came from.
TEST(CopKutusuTest, TheTrashTakesItWithItsFormerPath) {
    GeciciOrtam o;
    // The space and the percent sign are there to test the encoding of the path: they become %20
    // and %25, while the slashes stay as they are.
    const QString yol = o.dosya("ev/a b%.txt", "1");
    ASSERT_FALSE(CopKutusu::tasi(yol));
    const QString cop = o.ev() + "/.local/share/Trash";
    EXPECT_FALSE(duruyor(yol));
    EXPECT_EQ(icerik(cop + "/files/a b%.txt"), "1");
    const QString bilgi = QString::fromUtf8(icerik(cop + "/info/a b%.txt.trashinfo"));
    EXPECT_TRUE(bilgi.startsWith(
        "[Trash Info]\nPath=" + QString::fromLatin1(QUrl::toPercentEncoding(yol, "/")) + "\n"))
        << bilgi.toStdString();
    EXPECT_TRUE(bilgi.contains("%20"));
    EXPECT_TRUE(
        QRegularExpression(R"(\nDeletionDate=\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\n$)").match(bilgi).hasMatch());

    // The same name again gets a number; a symbolic link goes itself, not what it points to.
    o.dosya("ev/a b%.txt", "2");
    ASSERT_FALSE(CopKutusu::tasi(yol));
    // The number goes in front of the extension, and the info file takes the same name, which is
    // what ties the two together.
    EXPECT_EQ(icerik(cop + "/files/a b%.2.txt"), "2");
    EXPECT_TRUE(duruyor(cop + "/info/a b%.2.txt.trashinfo"));
    // The link points at a file already in the Trash. Had the move followed it, that file would
    // have changed its name, and the last check on its contents would fail.
    sembolik(cop + "/files/a b%.txt", o.ev() + "/bag");
    ASSERT_FALSE(CopKutusu::tasi(o.ev() + "/bag"));
    EXPECT_TRUE(GeriYukle::isSymlink(cop + "/files/bag"));
    EXPECT_EQ(icerik(cop + "/files/a b%.txt"), "1");

    // A name of the full length takes a shorter name in the Trash, so that its info file fits.
    const QString uzun = QString(251, 'u') + ".txt";
    o.dosya("ev/" + uzun, "4");
    ASSERT_FALSE(CopKutusu::tasi(o.ev() + "/" + uzun));
    // ".trashinfo" adds 10 characters, so the item's name may have 245: 241 letters and ".txt".
    // The full original name is still found in the info file.
    const QString kisa = QString(255 - 10 - 4, 'u') + ".txt";
    EXPECT_EQ(icerik(cop + "/files/" + kisa), "4");
    EXPECT_TRUE(QString::fromUtf8(icerik(cop + "/info/" + kisa + ".trashinfo")).contains(uzun));

    EXPECT_TRUE(CopKutusu::tasi(o.ev() + "/yok"));
    // Without the test folder, GeriYukle::copeTasi uses the Trash.
    o.ayarla("OMBREL_COP", std::nullopt);
    // With the variable unset, copeTasi takes the same way as CopKutusu::tasi, so the file keeps
    // its plain name without the digits in front.
    const QString ucuncu = o.dosya("ev/c.txt", "3");
    ASSERT_FALSE(GeriYukle::copeTasi(ucuncu));
    EXPECT_EQ(icerik(cop + "/files/c.txt"), "3");
}

TEST(DosyaSistemiTest, RenameNeverReplacesAFileOrAnEmptyFolder) {
    GeciciOrtam o;
    const QString a = o.dosya("a", "a"), b = o.dosya("b", "b");
    QDir().mkpath(o.yol("bos"));
    // A plain rename would replace b without a word. The call returns the system's text for
    // "exists", and both files keep their contents.
    EXPECT_EQ(DosyaSistemi::tasi(a, b), QString::fromLocal8Bit(std::strerror(EEXIST)));
    EXPECT_TRUE(DosyaSistemi::tasi(a, o.yol("bos")));
    EXPECT_EQ(icerik(a), "a");
    EXPECT_EQ(icerik(b), "b");
    ASSERT_FALSE(DosyaSistemi::tasi(a, o.yol("c")));
    EXPECT_EQ(icerik(o.yol("c")), "a");
    EXPECT_FALSE(duruyor(a));
}

TEST_F(GeriYukleTest, NamesThatAreNotUtf8AreListedRestoredAndSavedByteForByte) {
    // Latin-1 names, as an old archive or another system leaves them.
    const QString klasor = YolKodu::metin("D\xfcz");
    // These bytes are not valid UTF-8, so an ordinary conversion to text would lose them.
    // YolKodu::metin makes a text that YolKodu::bayt turns back into the same bytes.
    const QString ad = YolKodu::metin("caf\xe9 \xff.txt");
    const QString rel = "Documents/" + klasor + "/" + ad;
    baytYaz(kopyada(A, rel), "A");
    bagla(kopyada(A, rel), kopyada(B, rel));
    baytYaz(kopyada(C, rel), "C");
    const QList<Surum> surumler = GeriYukle::surumler(rel);
    ASSERT_EQ(surumler.size(), 2);
    EXPECT_EQ(surumler[1].kopya, A);
    EXPECT_EQ(surumler[1].sonKopya, B);

    const QString hedef = belgeler + "/" + klasor + "/" + ad;
    baytYaz(hedef, "current");
    const GeriYukleme r = yerineKoy(A, rel);
    EXPECT_EQ(baytOku(hedef), "A");
    ASSERT_TRUE(r.damgali);
    // Compared as bytes, because two texts can look alike while the name on disk has changed.
    EXPECT_TRUE(
        YolKodu::bayt(*r.damgali).startsWith(YolKodu::bayt(belgeler) + "/D\xfcz/caf\xe9 \xff (replaced "))
        << YolKodu::bayt(*r.damgali).toStdString();
    EXPECT_EQ(baytOku(*r.damgali), "current");
    // The records keep the bytes through their JSON file.
    ASSERT_EQ(GeriYukle::kayitlar(), QList<GeriYukleme>{r});
    ASSERT_FALSE(GeriYukle::geriAl(r.id));
    EXPECT_EQ(baytOku(hedef), "current");

    const QString secilen = o.yol("secilen");
    QDir().mkpath(secilen);
    // The same save twice: first the plain name is free, then the date of copy C is added before
    // the extension, with the odd bytes around it unchanged.
    for (const QString& beklenen :
         {secilen + "/" + ad, secilen + "/" + YolKodu::metin("caf\xe9 \xff (2024-03-03 100000).txt")}) {
        auto k = GeriYukle::farkliKaydet(C, rel, secilen);
        ASSERT_TRUE(std::holds_alternative<QString>(k))
            << std::get<GeriYukle::Sorun>(k).mesaj().toStdString();
        EXPECT_EQ(YolKodu::bayt(std::get<QString>(k)), YolKodu::bayt(beklenen));
        EXPECT_EQ(baytOku(beklenen), "C");
    }

    // A folder restore carries over an entry added later whose name is not UTF-8 either.
    baytYaz(belgeler + "/" + klasor + "/" + YolKodu::metin("sonra \xfe"), "later");
    const GeriYukleme f = yerineKoy(C, "Documents/" + klasor);
    EXPECT_EQ(baytOku(hedef), "C");
    EXPECT_EQ(baytOku(belgeler + "/" + klasor + "/" + YolKodu::metin("sonra \xfe")), "later");
    ASSERT_TRUE(f.damgali);
    EXPECT_EQ(baytOku(*f.damgali + "/" + ad), "current");
}

TEST_F(GeriYukleTest, ItemsBeyondTheWholePathLimitAreListedRestoredAndUndone) {
    // Twenty-one folders of 200 bytes: the item's path passes PATH_MAX in the copy and on this computer.
    QStringList parcalar;
    // Each part is well within the limit for one name, but 21 parts of 201 bytes with their
    // slashes make 4221, above the 4096 of PATH_MAX. A system call given the whole path would
    // fail, so the folders must be entered step by step.
    for (int i = 0; i < 21; ++i)
        parcalar << QString(200, QLatin1Char('a' + i));
    const QString rel = "Documents/" + parcalar.join('/') + "/q1.pdf";
    baytYaz(kopyada(A, rel), "A");
    const QString hedef = belgeler + "/" + parcalar.join('/') + "/q1.pdf";
    // Guards the test itself: if the path were shorter, everything below would pass without
    // testing the limit.
    ASSERT_GT(YolKodu::bayt(hedef).size(), PATH_MAX);
    baytYaz(hedef, "current");

    const QList<Surum> surumler = GeriYukle::surumler(rel);
    ASSERT_EQ(surumler.size(), 1);
    EXPECT_EQ(surumler[0].boy, 1);
    EXPECT_EQ(GeriYukle::macYolu(rel, ayarlar), hedef);

    const GeriYukleme r = yerineKoy(A, rel);
    EXPECT_EQ(baytOku(hedef), "A");
    ASSERT_TRUE(r.damgali);
    EXPECT_EQ(baytOku(*r.damgali), "current");
    ASSERT_FALSE(GeriYukle::geriAl(r.id));
    EXPECT_EQ(baytOku(hedef), "current");
    EXPECT_EQ(baytOku(*r.damgali), "<missing>");
    ASSERT_EQ(coptekiler().size(), 1);

    // Into a folder still missing at that depth, and saved elsewhere.
    const QString yeniRel = "Documents/" + parcalar.join('/') + "/yeni/alt/n.txt";
    baytYaz(kopyada(A, yeniRel), "new");
    // Two folders, yeni and alt, are missing below the deep path and have to be made there.
    // Nothing stood at the name, so nothing is kept.
    const GeriYukleme yeni = yerineKoy(A, yeniRel);
    EXPECT_FALSE(yeni.damgali);
    EXPECT_EQ(baytOku(belgeler + "/" + parcalar.join('/') + "/yeni/alt/n.txt"), "new");
    auto k = GeriYukle::farkliKaydet(A, rel, o.yol("ev"));
    ASSERT_TRUE(std::holds_alternative<QString>(k)) << std::get<GeriYukle::Sorun>(k).mesaj().toStdString();
    EXPECT_EQ(baytOku(o.yol("ev/q1.pdf")), "A");
}

// The limit counts bytes, not characters. The added text and ".pdf" take 32 bytes and leave 223
// for the base, so 111 characters of two bytes fit; cutting at exactly 223 would split the next
// one.
TEST_F(GeriYukleTest, ANameOfTheFullLengthIsRestoredBesideAShortenedKeptName) {
    // 125 two-byte characters and ".pdf": 254 bytes, and the kept name must not pass 255.
    const QString ad = QString(125, QChar(0x015F)) + ".pdf";
    ASSERT_EQ(YolKodu::bayt(ad).size(), 254);
    baytYaz(kopyada(A, "Documents/" + ad), "A");
    baytYaz(belgeler + "/" + ad, "current");
    const GeriYukleme r = yerineKoy(A, "Documents/" + ad);
    EXPECT_EQ(baytOku(belgeler + "/" + ad), "A");
    ASSERT_TRUE(r.damgali);
    const QString kept = r.damgali->mid(belgeler.size() + 1);
    EXPECT_LE(YolKodu::bayt(kept).size(), 255);
    EXPECT_TRUE(QRegularExpression(R"(^ş+ \(replaced \d{4}-\d\d-\d\d \d\d\.\d\d(\.\d\d)?\)\.pdf$)")
                    .match(kept)
                    .hasMatch())
        << kept.toStdString();
    // Half a character would not survive the way through UTF-8 and back, so the comparison shows a
    // bad cut.
    EXPECT_EQ(QString::fromUtf8(YolKodu::bayt(kept)), kept) << "a character was cut";
    EXPECT_EQ(baytOku(*r.damgali), "current");
    // Undo sends the restored item to the Trash under a name that fits too, and the kept one back.
    ASSERT_FALSE(GeriYukle::geriAl(r.id));
    EXPECT_EQ(baytOku(belgeler + "/" + ad), "current");
    ASSERT_EQ(coptekiler().size(), 1);
    // The digits and dash in front add 9 bytes to a name of 254, too many for 255, so the name is
    // shortened there as well, and its extension must survive.
    EXPECT_TRUE(coptekiler()[0].endsWith(".pdf"));
}

// What a process killed among the renames of a restore leaves, at each point between them: the next
// start completes the restore and records it; where the user took the name meanwhile, the user's
// items stay and only the copy goes.
TEST_F(GeriYukleTest, AnInterruptedSwapIsFinishedAtTheNextStart) {
    // The three names a swap deals with, all in one folder: the hidden copy, the item's own name
    // and the name for the replaced item. The current item goes to the third, then the hidden copy
    // to the second.
    const QString hedef = belgeler + "/q1.pdf", gecici = belgeler + "/.q1.pdf.ombrel-12345678",
                  damgali = belgeler + "/q1 (replaced 2024-03-05 14.30).pdf";
    struct Durum {
        const char* ad;
        // nullopt means that nothing stands at that name. A free damgali shows that the first
        // rename has not happened; if all three are taken, someone has used the item's name since.
        std::optional<QByteArray> gecici, hedef, damgali; // what stands at each name after the kill
        bool biter;
    } const durumlar[] = {
        {"before the first rename", "restored", "current", std::nullopt, true},
        {"between the renames", "restored", std::nullopt, "current", true},
        {"after both", std::nullopt, "restored", "current", true},
        {"the name taken again meanwhile", "restored", "new", "current", false},
    };
    for (const Durum& d : durumlar) {
        SCOPED_TRACE(d.ad);
        // Each round starts without files, records or log, so a line or record from the round
        // before cannot satisfy a check.
        QDir(belgeler).removeRecursively();
        QDir().mkpath(belgeler);
        QFile::remove(Yol::geriYuklemeler());
        QFile::remove(Yol::gunluk());
        for (const auto& [yol, veri] : {std::pair{gecici, d.gecici}, {hedef, d.hedef}, {damgali, d.damgali}})
            if (veri) o.dosya(yol.mid(o.kok().size() + 1), *veri);
        YarimGeriYukleme y;
        y.kayit = {"A1B2C3D4-0000-0000-0000-000000000000",
                   1.5e9,
                   "Documents/q1.pdf",
                   "2024-03-05_143000",
                   hedef,
                   damgali,
                   GeriYukleme::duruyor};
        y.gecici = gecici;
        // Marks the copy as complete and the swap as begun, which is why recovery goes forward
        // from here. In the last test the entry has not reached this stage, and its copy is thrown
        // away instead.
        y.asama = YarimGeriYukleme::yerlesiyor;
        ASSERT_EQ(jsonYaz(y, Yol::yarimGeriYuklemeler() + "/" + y.kayit.id + ".json"), std::nullopt);

        GeriYukle::yarimKalanlariBitir();

        EXPECT_FALSE(QFile::exists(gecici));
        // In each of the four cases the replaced item ends under its kept name, including the
        // first, where recovery itself has to move it there.
        EXPECT_EQ(icerik(damgali), "current");
        EXPECT_TRUE(QDir(Yol::yarimGeriYuklemeler()).entryList(QDir::Files).isEmpty());
        if (d.biter) {
            EXPECT_EQ(icerik(hedef), "restored");
            // The record is the one from the entry, with its id and time unchanged, so the
            // finished restore can be undone like any other.
            EXPECT_EQ(GeriYukle::kayitlar(), QList<GeriYukleme>{y.kayit});
            EXPECT_TRUE(gunluk().contains("Restored Documents/q1.pdf from 2024-03-05_143000 → q1 (replaced "
                                          "2024-03-05 14.30).pdf (finished after an interruption)"))
                << gunluk().toStdString();
        } else {
            // The hidden copy is gone but the new file is not overwritten. No record is made,
            // since no restore took place.
            EXPECT_EQ(icerik(hedef), "new");
            EXPECT_TRUE(GeriYukle::kayitlar().isEmpty());
            EXPECT_TRUE(gunluk().contains("ERROR: the interrupted restore of Documents/q1.pdf could not be "
                                          "finished"))
                << gunluk().toStdString();
        }
    }
}

// A copy under way in a live process is no leftover: its entry and copy stay until that process is
// gone (here: drops its lock, as the system does at its end).
TEST_F(GeriYukleTest, ACopyUnderWayIsLeftAloneWhileItsProcessLives) {
    yedekDosya("2024-03-05_143000", "Documents/q1.pdf", "backup");
    const Klasor kaynak = Klasor::ac(kopyada("2024-03-05_143000", "Documents"));
    const Klasor ust = Klasor::ac(belgeler);
    YarimGeriYukleme y;
    y.kayit = {"B1B2C3D4-0000-0000-0000-000000000000",
               1.5e9,
               "Documents/q1.pdf",
               "2024-03-05_143000",
               belgeler + "/q1.pdf",
               std::nullopt,
               GeriYukleme::duruyor};
    GeriYukle::Suren is;
    // Does just the first half of a restore: it writes the entry and the hidden copy and takes the
    // lock kept in "is", but renames nothing. Recovery can therefore be run while the copy counts
    // as under way.
    ASSERT_EQ(GeriYukle::geciciyeKopyala(is, y, kaynak, "q1.pdf", ust, "q1.pdf"), std::nullopt);
    EXPECT_TRUE(is.yarim.gecici.startsWith(belgeler + "/.q1.pdf.ombrel-"));
    EXPECT_EQ(icerik(is.yarim.gecici), "backup");

    GeriYukle::yarimKalanlariBitir();
    // Recovery runs in the same process here and still leaves the copy alone, so a held lock
    // counts even when the caller's own process holds it.
    EXPECT_EQ(icerik(is.yarim.gecici), "backup");
    EXPECT_EQ(QDir(Yol::yarimGeriYuklemeler()).entryList({"*.json"}, QDir::Files).size(), 1);

    // Stands in for the end of the process. The entry and the copy are the same as before, so the
    // lock alone decides what the second run does.
    is.kilit.birak();
    GeriYukle::yarimKalanlariBitir();
    EXPECT_FALSE(QFile::exists(is.yarim.gecici));
    // A copy not yet marked as ready to be put in place may be incomplete, so it is removed and
    // the item's name stays empty.
    EXPECT_FALSE(QFile::exists(belgeler + "/q1.pdf"));
    EXPECT_TRUE(QDir(Yol::yarimGeriYuklemeler()).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(gunluk().contains("Restoring Documents/q1.pdf from 2024-03-05_143000 was interrupted before "
                                  "anything was replaced; its partial copy was removed."));
}
