// The change summary: its JSON form and how it is built from the dry-run lists.

#include "engine/Ozet.h"

#include "core/Ayarlar.h"
#include "core/Json.h"
#include "core/Yol.h"
#include "engine/Yedekleme.h"
#include "platform/YolKodu.h"
#include "tests/support/GeciciOrtam.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <QJsonArray>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Hand-written rsync dry-run lists and small real files go into Yedekleme::ozetCikar, and the Ozet
// that comes out is checked field by field; other tests take an Ozet through JSON and through its
// file. OzetOrtami holds the temporary environment, the settings and the paths that a test shares
// with the code under test. The list and the files it names must be on disk before ozetCikar runs,
// because sizes and times are read from there. The second argument pairs a source's name with its
// last copy; without a pair, deleted files have no size.
void zamanKoy(const QString& yol, qint64 saniye) {
    timespec t[2] = {{saniye, 0}, {saniye, 0}};
    // Both times get the same whole second, so a test can compare with an exact number. A link is
    // stamped itself, not its target.
    utimensat(AT_FDCWD, QFile::encodeName(yol).constData(), t, AT_SYMLINK_NOFOLLOW);
}

// A summary of one source "Belgeler" compared with copy "2024-01-01-000000".
struct OzetOrtami {
    // Must stay the first member: members are initialised in declaration order, and kaynak is
    // built from it.
    GeciciOrtam o;
    Ayarlar a;
    QString kaynak = o.yol("kaynak/Belgeler");
    // Lies below o.kok(). The tests cut that root and its slash off with mid(), since o.dosya()
    // takes a path relative to the root.
    QString son = Yol::yedekler() + "/2024-01-01-000000/Belgeler";
    OzetOrtami() {
        a.kaynaklar = {kaynak};
        QDir().mkpath(kaynak);
    }
    // Replaces an earlier list of the same number, so one test can try several lists in turn.
    void liste(const QByteArray& metin, int k = 0) {
        o.dosya(QStringLiteral("durum/is/prova-%1.txt").arg(k), metin);
    }
};

} // namespace

TEST(OzetTest, JsonRoundTripLeavesAbsentOptionalsOut) {
    Ozet z({SilinenDosya{0, "B/a", 3, 1700000000}}, {"B/k"}, 3, 2, 1, 10, std::nullopt, 4, {EnCok{"B", 1, 3}},
           false, std::nullopt, true);
    const QJsonObject o = z.toJson().toObject();
    // An absent optional is a missing key, not a null value.
    EXPECT_FALSE(o.contains("hazirBayt"));
    EXPECT_FALSE(o.contains("sonYedek"));
    EXPECT_EQ(Ozet::fromJson(o), z);
    z.hazirBayt = 5;
    z.sonYedek = "2024-01-01-000000";
    EXPECT_EQ(Ozet::fromJson(z.toJson()), z);
    EXPECT_EQ(Ozet::fromJson(Ozet().toJson()), Ozet());

    // Each round starts from the complete object, so the refusal comes from the one key taken out.
    for (const char* anahtar : {"silinen", "silinenKlasor", "yeni", "enCok", "esik", "elle"}) {
        QJsonObject eksik = o;
        eksik.remove(anahtar);
        EXPECT_FALSE(Ozet::fromJson(eksik)) << anahtar;
    }
    QJsonObject yanlis = o;
    yanlis["silinen"] = QJsonArray{QJsonObject{{"i", 0}, {"yol", "x"}, {"boy", 1}}}; // "zaman" missing
    EXPECT_FALSE(Ozet::fromJson(yanlis));
    // Starts again from the valid object; otherwise the broken "silinen" would still cause the
    // refusal and hide what 1.5 does.
    yanlis = o;
    yanlis["yeni"] = 1.5;
    EXPECT_FALSE(Ozet::fromJson(yanlis));
}

TEST(OzetTest, WrittenSummaryReadsBackFromTheWorkFolder) {
    GeciciOrtam o;
    EXPECT_EQ(Ozet::yol(), o.durum() + "/is/ozet.json");
    EXPECT_FALSE(Ozet::oku());
    Ozet z({SilinenDosya{0, "B/a", 3, 1700000000}}, {"B/k"}, 3, 2, 1, 10, 5, 4, {EnCok{"B", 1, 3}}, true,
           "2024-01-01-000000", false);
    // yaz() gives a value that tests false when the write succeeded.
    ASSERT_FALSE(z.yaz());
    EXPECT_EQ(Ozet::oku(), z);
    // Valid JSON without the other required keys reads as no summary, not as a partly filled one.
    o.dosya("durum/is/ozet.json", R"({"silinen":[]})");
    EXPECT_FALSE(Ozet::oku());
}

TEST(OzetTest, DeletionsCountsAndBytes) {
    OzetOrtami t;
    // The last copy keeps the deleted files; the source holds the new and changed ones.
    t.o.dosya(t.son.mid(t.o.kok().size() + 1) + "/giden dosya", "12345");
    zamanKoy(t.son + "/giden dosya", 1600000000);
    // The literal is split because a hex escape takes in every hex digit after it, and the "b" and
    // "e" of "ber" would be read as part of \x88.
    t.o.dosya(t.son.mid(t.o.kok().size() + 1) + QString::fromUtf8("/u\xcc\x88"
                                                                  "ber"),
              "1"); // decomposed ü
    t.o.dosya(t.son.mid(t.o.kok().size() + 1) + "/a/b/c/d/e/f/derin", "123");
    t.o.dosya("kaynak/Belgeler/yeni ad", "1234567");
    t.o.dosya("kaynak/Belgeler/degisen", "12");
    t.o.dosya("kaynak/Belgeler/devamda", "abc");
    zamanKoy(t.kaynak + "/devamda", 1650000000);
    // Same size and time as the source's file but other content: these 3 bytes count as ready, so
    // the match does not rest on content.
    t.o.dosya(Yol::devam().mid(t.o.kok().size() + 1) + "/Belgeler/devamda", "xyz");
    zamanKoy(Yol::devam() + "/Belgeler/devamda", 1650000000);
    // The heading, the blank line and the totals are passed over. A trailing slash marks a deleted
    // folder, and \#303\#274 is the octal form of the two bytes of the composed ü.
    t.liste("sending incremental file list\n"
            "*deleting   giden dosya\n"
            "*deleting   silinen-klasor/\n"
            "*deleting   \\#303\\#274ber\n" // composed ü, not in the copy
            "*deleting   u\xcc\x88"
            "ber\n"
            "*deleting   a/b/c/d/e/f/derin\n"
            "*deleting   ../../kacak\n"
            ">f+++++++++ yeni ad\n"
            ">f.st...... degisen\n"
            ">f+++++++++ devamda\n"
            ">f+++++++++ yok artik\n"
            "cd+++++++++ klasor/\n"
            "cL+++++++++ bag -> hedef\n"
            "\n"
            "sent 10 bytes  received 20 bytes\n");
    Ozet z = Yedekleme::ozetCikar(t.a, {{QStringLiteral("Belgeler"), QStringLiteral("2024-01-01-000000")}});
    EXPECT_EQ(z.silinenKlasor, QStringList{"Belgeler/silinen-klasor"});
    ASSERT_EQ(z.silinen.size(), 5u);
    // In the browser's order with canonically equal forms equal, in the order found.
    EXPECT_EQ(z.silinen[0], (SilinenDosya{0, "Belgeler/../../kacak", 0, 0})); // leaves the copy: not read
    // This file's time was not set by the test, so the expected value borrows it and the line
    // checks the other fields.
    EXPECT_EQ(z.silinen[1], (SilinenDosya{1, "Belgeler/a/b/c/d/e/f/derin", 3, z.silinen[1].zaman}));
    EXPECT_EQ(z.silinen[2], (SilinenDosya{2, "Belgeler/giden dosya", 5, 1600000000}));
    EXPECT_EQ(z.silinen[3].yol, QString::fromUtf8("Belgeler/\xc3\xbc"
                                                  "ber"));
    // The two spellings sort as equal but are looked up by their own bytes: the composed one finds
    // no file and has size 0, the decomposed one finds its 1 byte.
    EXPECT_EQ(z.silinen[3].boy, 0);
    EXPECT_EQ(z.silinen[4].yol, QString::fromUtf8("Belgeler/u\xcc\x88"
                                                  "ber"));
    EXPECT_EQ(z.silinen[4].boy, 1);
    // 5 for "giden dosya", 3 for "derin" and 1 for the decomposed name.
    EXPECT_EQ(z.silinenBayt, 9);
    // "yok artik" counts as new although the source no longer has it; it adds no bytes.
    EXPECT_EQ(z.yeni, 3);
    EXPECT_EQ(z.degisen, 1);
    // Four files, one folder and one link; deletions are not among them.
    EXPECT_EQ(z.oge, 6);
    // 7 for "yeni ad" and 2 for "degisen". The 3 bytes of "devamda" are in hazirBayt instead.
    EXPECT_EQ(z.aktarilacakBayt, 9);
    EXPECT_EQ(z.hazirBayt, 3.0);
    EXPECT_EQ(z.sonYedek, "2024-01-01-000000");
    EXPECT_FALSE(z.elle);
    EXPECT_FALSE(z.esik);
    // Folder keys: the source's name and at most three folders below it.
    std::vector<EnCok> beklenen = {{"Belgeler", 3, 6}, {"Belgeler/a/b/c", 1, 3}, {"Belgeler/../..", 1, 0}};
    // "Belgeler" holds three files of 5, 0 and 1 bytes. The other two keys tie at one file, and
    // the bytes, 3 against 0, decide their order.
    EXPECT_EQ(z.enCok, beklenen);

    // Without a last copy nothing is read from one.
    z = Yedekleme::ozetCikar(t.a, {});
    EXPECT_EQ(z.silinenBayt, 0);
    for (const SilinenDosya& d : z.silinen)
        EXPECT_EQ(d.zaman, 0) << d.yol.toStdString();
    EXPECT_FALSE(z.sonYedek);
}

TEST(OzetTest, ThresholdsAreStrictAndFoldersDoNotCount) {
    OzetOrtami t;
    // Spreads n files over the folders d0 to d6 and adds lines for deleted folders, which end in a
    // slash.
    auto silinenler = [](int n, int klasor) {
        QByteArray m;
        for (int i = 0; i < n; ++i)
            m += "*deleting   d" + QByteArray::number(i % 7) + "/f" + QByteArray::number(i) + "\n";
        for (int i = 0; i < klasor; ++i)
            m += "*deleting   k" + QByteArray::number(i) + "/\n";
        return m;
    };
    t.liste(silinenler(500, 100));
    // No last copy is given, so the deleted bytes are 0 and the file count alone can pass a
    // threshold.
    Ozet z = Yedekleme::ozetCikar(t.a, {});
    EXPECT_EQ(z.silinen.size(), 500u);
    EXPECT_FALSE(z.esik);
    // Seven folder keys give five, the fuller first.
    ASSERT_EQ(z.enCok.size(), 5u);
    // 500 is 7 times 71 plus 3, so d0, d1 and d2 hold 72 files and the others 71.
    EXPECT_EQ(z.enCok[0].adet, 72);
    t.liste(silinenler(501, 0));
    EXPECT_TRUE(Yedekleme::ozetCikar(t.a, {}).esik);

    // The byte threshold from the settings.
    t.a.silmeEsigiBayt = 4;
    t.o.dosya(t.son.mid(t.o.kok().size() + 1) + "/buyuk", "12345");
    t.liste("*deleting   buyuk\n");
    EXPECT_TRUE(
        Yedekleme::ozetCikar(t.a, {{QStringLiteral("Belgeler"), QStringLiteral("2024-01-01-000000")}}).esik);
    // The file has 5 bytes: more than 4, but not more than 5.
    t.a.silmeEsigiBayt = 5;
    EXPECT_FALSE(
        Yedekleme::ozetCikar(t.a, {{QStringLiteral("Belgeler"), QStringLiteral("2024-01-01-000000")}}).esik);
    EXPECT_TRUE(Ozet::esigiGecer(2, 0, 1, 100));
    // Both values equal their limits, and neither passes.
    EXPECT_FALSE(Ozet::esigiGecer(1, 100, 1, 100));
}

// The deleted files read in the restore browser's order: runs of digits by their value, case aside.
TEST(OzetTest, DeletedFilesAreListedInNaturalOrder) {
    OzetOrtami t;
    t.liste("*deleting   note_10\n"
            "*deleting   Note_2\n"
            "*deleting   note_1\n"
            "*deleting   dir/note_9\n"
            "\n");
    const Ozet z =
        Yedekleme::ozetCikar(t.a, {{QStringLiteral("Belgeler"), QStringLiteral("2024-01-01-000000")}});
    QStringList yollar;
    for (const SilinenDosya& d : z.silinen) {
        // The number is the place after sorting, not in the list: "dir/note_9" is printed fourth
        // and gets 0.
        EXPECT_EQ(d.i, yollar.size());
        yollar << d.yol;
    }
    EXPECT_EQ(yollar,
              (QStringList{"Belgeler/dir/note_9", "Belgeler/note_1", "Belgeler/Note_2", "Belgeler/note_10"}));
}

// "az" comes first both in the list and by name, so "cok" can lead only through its 6 bytes
// against 1.
TEST(OzetTest, EqualCountsAreOrderedByBytes) {
    OzetOrtami t;
    t.o.dosya(t.son.mid(t.o.kok().size() + 1) + "/az/x", "1");
    t.o.dosya(t.son.mid(t.o.kok().size() + 1) + "/cok/x", "123456");
    t.liste("*deleting   az/x\n*deleting   cok/x\n");
    Ozet z = Yedekleme::ozetCikar(t.a, {{QStringLiteral("Belgeler"), QStringLiteral("2024-01-01-000000")}});
    ASSERT_EQ(z.enCok.size(), 2u);
    EXPECT_EQ(z.enCok[0].klasor, "Belgeler/cok");
    EXPECT_EQ(z.enCok[1].klasor, "Belgeler/az");
}

TEST(OzetTest, ADeletedNameThatIsNotUtf8IsListedWithItsBytes) {
    OzetOrtami t;
    // rsync -8 prints such bytes as they are, and control characters as "\#ooo".
    const QString ad = YolKodu::metin("caf\xe9");
    const QString yol = t.son + "/" + ad;
    QDir().mkpath(t.son);
    // Created from the raw bytes, so the name on disk holds the single byte E9, which is not valid
    // UTF-8.
    const int fd = ::open(YolKodu::bayt(yol).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "1234", 4), 4);
    ::close(fd);
    // The escaped newline \#012 has to be decoded after the list is split into lines, or one name
    // would become two.
    t.liste("*deleting   caf\xe9\n"
            "*deleting   iki\\#012sat\xc4\xb1r\n"
            "*deleting   \\#377\\#376\n");
    const Ozet z =
        Yedekleme::ozetCikar(t.a, {{QStringLiteral("Belgeler"), QStringLiteral("2024-01-01-000000")}});
    ASSERT_EQ(z.silinen.size(), 3u);
    QList<QByteArray> yollar;
    for (const SilinenDosya& d : z.silinen)
        yollar << YolKodu::bayt(d.yol);
    EXPECT_TRUE(yollar.contains("Belgeler/caf\xe9"));
    EXPECT_TRUE(yollar.contains("Belgeler/iki\nsat\xc4\xb1r"));
    EXPECT_TRUE(yollar.contains("Belgeler/\xff\xfe"));
    // Only the first name exists in the copy, with 4 bytes.
    EXPECT_EQ(z.silinenBayt, 4);
    // Its JSON keeps the bytes.
    EXPECT_EQ(Ozet::fromJson(z.toJson()), z);
}

// The copy keeps a sparse file's holes, so the room it needs is the data's, not the length: a 64 MiB
// file holding a few bytes does not count as 64 MiB.
TEST(OzetTest, ASparseFileCountsItsDataNotItsLength) {
    OzetOrtami t;
    const qint64 boy = 64 << 20;
    const int fd = ::open(QFile::encodeName(t.kaynak + "/seyrek.img").constData(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    // Writing 3 bytes at the very end leaves everything before them a hole where the file system
    // supports it.
    ASSERT_EQ(::pwrite(fd, "son", 3, boy - 3), 3);
    ::close(fd);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(t.kaynak + "/seyrek.img").constData(), &st), 0);
    // st_blocks counts units of 512 bytes; an allocation as large as the length means there is no
    // hole to test.
    if (st.st_blocks * 512 >= boy) GTEST_SKIP() << "this file system keeps no holes";
    t.o.dosya("kaynak/Belgeler/dolu", QByteArray(10000, 'x'));
    t.liste(">f+++++++++ seyrek.img\n>f+++++++++ dolu\n");
    const Ozet z = Yedekleme::ozetCikar(t.a, {});
    EXPECT_EQ(z.yeni, 2);
    EXPECT_GE(z.aktarilacakBayt, 10000);
    // The dense file sets the lower bound of 10000. The upper one, 1 MiB, leaves room for block
    // rounding yet is far below 64 MiB.
    EXPECT_LT(z.aktarilacakBayt, 1 << 20);
}
