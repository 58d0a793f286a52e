// The large-file copier on real files in a temporary state folder: selection from hand-written
// dry-run lists, copies in chunks with their checksums, links to the last copy, stops, errors, and
// links left in the unfinished copy.

#include "engine/BuyukDosyalar.h"

#include "core/Ayarlar.h"
#include "core/Gunluk.h"
#include "core/Json.h"
#include "core/Yol.h"
#include "tests/support/GeciciOrtam.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>
#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace BuyukDosyalar;

namespace {

const QString sonAd = QStringLiteral("2024-01-01_000000");

QByteArray rastgele(qsizetype boy, quint32 tohum) {
    std::vector<quint32> k(size_t(boy / 4 + 1));
    QRandomGenerator(tohum).fillRange(k.data(), qsizetype(k.size()));
    return QByteArray(reinterpret_cast<const char*>(k.data()), boy);
}

QString sha(const QByteArray& b) {
    return QString::fromLatin1(QCryptographicHash::hash(b, QCryptographicHash::Sha256).toHex());
}

struct stat durum(const QString& yol) {
    struct stat st {};
    EXPECT_EQ(::lstat(QFile::encodeName(yol).constData(), &st), 0) << yol.toStdString();
    return st;
}

void zamanKoy(const QString& yol, qint64 sn, long nsn = 0) {
    const timespec t[2] = {{sn, nsn}, {sn, nsn}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(yol).constData(), t, AT_SYMLINK_NOFOLLOW), 0);
}

QByteArray icerik(const QString& yol) {
    QFile f(yol);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString sistem(int no) {
    return QString::fromLocal8Bit(std::strerror(no));
}

// Every temporary ".ombrel-" file below a folder.
QStringList geciciler(const QString& kok) {
    QStringList l;
    QDirIterator it(kok, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString y = it.next();
        if (it.fileName().startsWith(QLatin1String(".ombrel-"))) l << y;
    }
    return l;
}

// One source "B" with the test threshold of 1000 bytes, and the last copy sonAd.
struct Ortam {
    GeciciOrtam o;
    Ayarlar a;
    QString kaynak = o.yol(QStringLiteral("kaynak/B"));
    Ortam() {
        o.ayarla("OMBREL_BUYUK_ESIK", QStringLiteral("1000"));
        a.kaynaklar = {kaynak};
        QDir().mkpath(kaynak);
        QDir().mkpath(Yol::devam());
    }
    QString dosya(const QString& rel, const QByteArray& b, qint64 sn = 1700000000, long nsn = 0) {
        const QString y = o.dosya(QStringLiteral("kaynak/B/") + rel, b);
        zamanKoy(y, sn, nsn);
        return y;
    }
    QString sonda(const QString& rel) const {
        return Yol::yedekler() + QLatin1Char('/') + sonAd + QStringLiteral("/B/") + rel;
    }
    QString devamda(const QString& rel) const { return Yol::devam() + QStringLiteral("/B/") + rel; }
    void liste(const QStringList& satirlar, int k = 0) {
        o.dosya(QStringLiteral("durum/is/prova-%1.txt").arg(k),
                satirlar.join(QLatin1Char('\n')).toUtf8() + "\n");
    }
    Sonuc calistir(
        const std::optional<QString>& son = std::nullopt, const DurduMu& durdu = [] { return false; }) {
        const auto c = adaylar(a, son ? std::map<QString, QString>{{QStringLiteral("B"), *son}}
                                      : std::map<QString, QString>{});
        bayatlariTemizle(c);
        return aktar(c, durdu);
    }
};

} // namespace

TEST(BuyukDosyalarTest, ThresholdIsInclusiveAndOnlyRegularFilesInsideTheSourceCount) {
    Ortam t;
    t.dosya("az", QByteArray(999, 'a'));
    t.dosya("tam", QByteArray(1000, 'b'));
    t.dosya("alt/cok", QByteArray(1001, 'c'));
    ASSERT_EQ(::symlink("tam", QFile::encodeName(t.kaynak + "/bag").constData()), 0);
    t.o.dosya("kaynak/disari", QByteArray(5000, 'd'));
    t.liste({"sending incremental file list", ">f+++++++++ az", ">f+++++++++ tam", "cd+++++++++ alt/",
             ">f+++++++++ alt/cok", ">f+++++++++ bag", "cL+++++++++ bag -> tam", ">f+++++++++ ../disari",
             ".f..t...... tam", "*deleting   eski"});

    const auto c = adaylar(t.a, {});
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c[0], (Aday{"B/tam", t.kaynak + "/tam", t.devamda("tam"), std::nullopt, false, 1000}));
    EXPECT_EQ(c[1],
              (Aday{"B/alt/cok", t.kaynak + "/alt/cok", t.devamda("alt/cok"), std::nullopt, false, 1001}));

    // The real threshold, 2^30, at and one byte below it (sparse files), without the test setting.
    t.o.ayarla("OMBREL_BUYUK_ESIK", std::nullopt);
    EXPECT_EQ(esik(), 1073741824.0);
    for (auto [ad, boy] : {std::pair{"seyrek-tam", 1073741824LL}, std::pair{"seyrek-eksik", 1073741823LL}}) {
        const QString y = t.dosya(ad, {});
        ASSERT_EQ(::truncate(QFile::encodeName(y).constData(), boy), 0);
    }
    t.liste({">f+++++++++ seyrek-tam", ">f+++++++++ seyrek-eksik", ">f+++++++++ tam"});
    const auto gercek = adaylar(t.a, {});
    ASSERT_EQ(gercek.size(), 1u);
    EXPECT_EQ(gercek[0].rel, "B/seyrek-tam");

    // The test setting counts only in test mode.
    t.o.ayarla("OMBREL_BUYUK_ESIK", QStringLiteral("1000"));
    EXPECT_EQ(esik(), 1000.0);
    t.o.ayarla("OMBREL_DURUM", std::nullopt);
    EXPECT_EQ(esik(), 1073741824.0);
}

TEST(BuyukDosyalarTest, NewFileIsCopiedInChunksWithItsBitsTimesAndChecksum) {
    Ortam t;
    const QByteArray b = rastgele(2 * parca + 123, 7);
    const QString k = t.dosya("alt/film.bin", b, 1700000000, 123456789);
    ASSERT_EQ(::chmod(QFile::encodeName(k).constData(), 0640), 0);
    t.liste({">f+++++++++ alt/film.bin"});

    int soruldu = 0;
    const Sonuc s = t.calistir(std::nullopt, [&] {
        ++soruldu;
        return false;
    });
    EXPECT_FALSE(s.hata) << s.hata->toStdString();
    EXPECT_EQ(s.kopyalanan, 1);
    EXPECT_EQ(s.bagli, 0);
    EXPECT_EQ(s.bayt, double(b.size()));
    EXPECT_GE(soruldu, 4); // before the file and before each of its three chunks

    const QString h = t.devamda("alt/film.bin");
    const struct stat st = durum(h); // before any read of the copy moves its access time
    EXPECT_EQ(st.st_atim.tv_sec, 1700000000);
    EXPECT_EQ(icerik(h), b);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_mtim.tv_sec, 1700000000);
    EXPECT_EQ(st.st_mtim.tv_nsec, 123456789);
    EXPECT_TRUE(geciciler(Yol::devam()).isEmpty());

    const BuyukKatalog kat = katalogOku();
    ASSERT_TRUE(kat.kayitlar.contains("B/alt/film.bin"));
    EXPECT_EQ(kat.kayitlar["B/alt/film.bin"],
              (BuyukKayit{double(b.size()), zaman(timespec{1700000000, 123456789}), sha(b)}));
    EXPECT_EQ(std::get<QString>(ozet(h, {})), sha(b));

    // A second run finds it in the unfinished copy and does nothing.
    const Sonuc ikinci = t.calistir();
    EXPECT_EQ(ikinci.kopyalanan, 0);
    EXPECT_EQ(durum(h).st_ino, st.st_ino);
}

// A dry run that saw only a new time: the file is linked to the last copy when its content, bits and
// owner are the same, and the link takes the new time (the last copy's entry with it: it is one file);
// otherwise it is copied and the last copy keeps its bits and time.
TEST(BuyukDosyalarTest, DateOnlyChangeLinksWithTheNewTimeWhenContentAndBitsAreTheSame) {
    struct Durum {
        const char* ad;
        bool ayniIcerik;
        qint64 kaynakZamani; // the last copy's file is at 1600000000
        mode_t kaynakKipi;   // the last copy's file has 0644
        bool bagli;
    } const durumlar[] = {
        {"unchanged content, bits and time", true, 1600000000, 0644, true},
        {"same content, new time", true, 1700000000, 0644, true},
        {"same content, new bits", true, 1600000000, 0600, false},
        {"new content of the same size, new time", false, 1700000000, 0644, false},
    };
    for (const Durum& d : durumlar) {
        SCOPED_TRACE(d.ad);
        Ortam t;
        const QByteArray eski = rastgele(3000, 1);
        const QString once = t.o.dosya(t.sonda("f.bin").mid(t.o.kok().size() + 1), eski);
        ASSERT_EQ(::chmod(QFile::encodeName(once).constData(), 0644), 0);
        zamanKoy(once, 1600000000);
        const QByteArray yeni = d.ayniIcerik ? eski : rastgele(3000, 2);
        const QString k = t.dosya("f.bin", yeni, d.kaynakZamani);
        ASSERT_EQ(::chmod(QFile::encodeName(k).constData(), d.kaynakKipi), 0);
        t.liste({">f..t...... f.bin"});

        const auto c = adaylar(t.a, {{QStringLiteral("B"), sonAd}});
        ASSERT_EQ(c.size(), 1u);
        EXPECT_EQ(c[0].onceki, once);
        EXPECT_TRUE(c[0].yalnizTarih);
        const struct stat onceOnce = durum(once);
        const Sonuc s = aktar(c, [] { return false; });
        EXPECT_FALSE(s.hata);
        EXPECT_EQ(s.bagli, d.bagli ? 1 : 0);
        EXPECT_EQ(s.kopyalanan, d.bagli ? 0 : 1);
        EXPECT_EQ(s.bayt, d.bagli ? 0.0 : 3000.0);

        const struct stat h = durum(t.devamda("f.bin"));
        const struct stat onceSonra = durum(once);
        EXPECT_EQ(h.st_ino == onceSonra.st_ino, d.bagli);
        EXPECT_EQ(h.st_mtim.tv_sec, d.kaynakZamani);
        EXPECT_EQ(h.st_mode & 07777, d.kaynakKipi);
        EXPECT_EQ(icerik(t.devamda("f.bin")), yeni);
        // The older copy's file keeps its bits, and its time unless it is the linked file.
        EXPECT_EQ(onceSonra.st_mode, onceOnce.st_mode);
        if (d.bagli) {
            EXPECT_EQ(onceSonra.st_mtim.tv_sec, d.kaynakZamani);
        } else {
            EXPECT_EQ(onceSonra.st_mtim.tv_sec, onceOnce.st_mtim.tv_sec);
            EXPECT_EQ(onceSonra.st_mtim.tv_nsec, onceOnce.st_mtim.tv_nsec);
        }
        EXPECT_EQ(icerik(once), eski);
        EXPECT_EQ(katalogOku().kayitlar.value("B/f.bin").sha256, sha(yeni));
    }
}

TEST(BuyukDosyalarTest, CatalogKnowsThePreviousChecksumSoTheLastCopyIsNotReadAgain) {
    Ortam t;
    const QByteArray b = rastgele(3000, 3);
    const QString once = t.o.dosya(t.sonda("f.bin").mid(t.o.kok().size() + 1), b);
    zamanKoy(once, 1600000000, 5);
    t.dosya("f.bin", b, 1600000000, 5);
    ASSERT_EQ(::chmod(QFile::encodeName(once).constData(), 0644), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(t.kaynak + "/f.bin").constData(), 0644), 0);
    t.liste({">f..t...... f.bin"});
    // The catalog claims another content for the previous file at this size and time: it is believed,
    // so the file is copied rather than linked.
    BuyukKatalog kat;
    kat.kayitlar.insert("B/f.bin", BuyukKayit{3000, 1600000000.000000005, QString(64, QLatin1Char('0'))});
    ASSERT_FALSE(katalogYaz(kat));
    const Sonuc s = t.calistir(sonAd);
    EXPECT_EQ(s.kopyalanan, 1);
    EXPECT_EQ(s.bagli, 0);
    EXPECT_EQ(katalogOku().kayitlar.value("B/f.bin").sha256, sha(b));
}

TEST(BuyukDosyalarTest, StopInTheMiddleLeavesNoTemporaryFileAndNoEntryAndTheNextRunResumes) {
    Ortam t;
    const QByteArray b1 = rastgele(parca + 10, 4), b2 = rastgele(2 * parca + 10, 5);
    t.dosya("bir.bin", b1);
    t.dosya("iki.bin", b2);
    t.liste({">f+++++++++ bir.bin", ">f+++++++++ iki.bin"});

    // Stop as soon as the second file's temporary copy holds its first chunk.
    const QString gecici = geciciAd(t.devamda("iki.bin"));
    EXPECT_EQ(gecici, Yol::devam() + "/B/.ombrel-iki.bin");
    const Sonuc s = t.calistir(std::nullopt, [&] {
        struct stat st {};
        return ::lstat(QFile::encodeName(gecici).constData(), &st) == 0 && st.st_size > 0;
    });
    EXPECT_FALSE(s.hata);
    EXPECT_EQ(s.kopyalanan, 1);
    EXPECT_EQ(icerik(t.devamda("bir.bin")), b1);
    EXPECT_FALSE(QFileInfo::exists(t.devamda("iki.bin")));
    EXPECT_TRUE(geciciler(Yol::devam()).isEmpty());
    EXPECT_EQ(katalogOku().kayitlar.keys(), QStringList{"B/bir.bin"});

    const Sonuc ikinci = t.calistir();
    EXPECT_FALSE(ikinci.hata);
    EXPECT_EQ(ikinci.kopyalanan, 1);
    EXPECT_EQ(ikinci.bayt, double(b2.size()));
    EXPECT_EQ(icerik(t.devamda("iki.bin")), b2);
    EXPECT_EQ(katalogOku().kayitlar.keys(), (QStringList{"B/bir.bin", "B/iki.bin"}));
}

TEST(BuyukDosyalarTest, AnErrorOnTheThirdOfFiveEndsTheTransferThere) {
    // Root ignores permission bits, so the failures come from a file standing where a folder belongs.
    struct Durum {
        const char* ad;
        bool kaynakta; // the source's folder, else the unfinished copy's folder, becomes a file
    } const durumlar[] = {{"source folder replaced by a file", true}, {"copy's folder is a file", false}};
    for (const Durum& d : durumlar) {
        SCOPED_TRACE(d.ad);
        Ortam t;
        QStringList satirlar;
        for (int i = 1; i <= 5; ++i) {
            t.dosya(QStringLiteral("k%1/f").arg(i), rastgele(1500, quint32(i)));
            satirlar << QStringLiteral(">f+++++++++ k%1/f").arg(i);
        }
        t.liste(satirlar);
        const auto c = adaylar(t.a, {});
        ASSERT_EQ(c.size(), 5u);
        QString beklenen;
        if (d.kaynakta) {
            ASSERT_TRUE(QDir(t.kaynak + "/k3").removeRecursively());
            t.dosya("k3", "x");
            beklenen = "B/k3/f: open " + t.kaynak + "/k3/f: " + sistem(ENOTDIR);
        } else {
            t.o.dosya(t.devamda("k3").mid(t.o.kok().size() + 1), "x");
            beklenen = "B/k3/f: mkdir " + t.devamda("k3") + ": " + sistem(ENOTDIR);
        }
        bayatlariTemizle(c);
        const Sonuc s = aktar(c, [] { return false; });
        EXPECT_EQ(s.hata, beklenen);
        EXPECT_EQ(s.kopyalanan, 2);
        EXPECT_EQ(s.bayt, 3000.0);
        EXPECT_TRUE(QFileInfo::exists(t.devamda("k1/f")));
        EXPECT_TRUE(QFileInfo::exists(t.devamda("k2/f")));
        EXPECT_FALSE(QFileInfo::exists(t.devamda("k4")));
        EXPECT_FALSE(QFileInfo::exists(t.devamda("k5")));
        EXPECT_EQ(katalogOku().kayitlar.keys(), (QStringList{"B/k1/f", "B/k2/f"}));
        EXPECT_TRUE(geciciler(Yol::devam()).isEmpty());
    }
}

TEST(BuyukDosyalarTest, LinkedFolderInTheUnfinishedCopyIsNeverFollowed) {
    Ortam t;
    // An earlier run copied "alt" as a link to a folder outside; the source now has a real folder.
    const QString disari = t.o.yol("disari");
    const QString disFile = t.o.dosya("disari/f.bin", QByteArray(2000, 'x'));
    const QString disGecici = t.o.dosya("disari/.ombrel-f.bin", "gecici");
    QDir().mkpath(Yol::devam() + "/B");
    ASSERT_EQ(
        ::symlink(QFile::encodeName(disari).constData(), QFile::encodeName(t.devamda("alt")).constData()), 0);
    const QByteArray b = rastgele(2000, 6);
    t.dosya("alt/f.bin", b);
    t.liste({">f+++++++++ alt/f.bin"});

    const Sonuc s = t.calistir();
    EXPECT_FALSE(s.hata);
    EXPECT_EQ(s.kopyalanan, 1);
    EXPECT_EQ(icerik(disFile), QByteArray(2000, 'x'));
    EXPECT_EQ(icerik(disGecici), "gecici");
    EXPECT_TRUE(S_ISDIR(durum(t.devamda("alt")).st_mode));
    EXPECT_EQ(icerik(t.devamda("alt/f.bin")), b);

    // Creating folders below a base refuses a link on the way and creates nothing at its target.
    ASSERT_EQ(
        ::symlink(QFile::encodeName(disari).constData(), QFile::encodeName(t.devamda("bag")).constData()), 0);
    const auto h = klasorAc(t.devamda("bag/yeni"), Yol::devam());
    ASSERT_TRUE(h);
    EXPECT_EQ(h->mesaj.toStdString(), ("mkdir " + t.devamda("bag") + ": " + sistem(ENOTDIR)).toStdString());
    EXPECT_FALSE(QFileInfo::exists(disari + "/yeni"));
    EXPECT_FALSE(klasorAc(t.devamda("x/y/z"), Yol::devam()));
    EXPECT_TRUE(QFileInfo(t.devamda("x/y/z")).isDir());
}

TEST(BuyukDosyalarTest, SourceTurnedIntoALinkAfterSelectionIsLeftToRsync) {
    Ortam t;
    t.dosya("f.bin", QByteArray(1500, 'f'));
    t.o.dosya("gizli", QByteArray(1500, 'g'));
    t.liste({">f+++++++++ f.bin"});
    const auto c = adaylar(t.a, {});
    ASSERT_EQ(c.size(), 1u);
    ASSERT_TRUE(QFile::remove(t.kaynak + "/f.bin"));
    ASSERT_EQ(::symlink(QFile::encodeName(t.o.yol("gizli")).constData(),
                        QFile::encodeName(t.kaynak + "/f.bin").constData()),
              0);
    const Sonuc s = aktar(c, [] { return false; });
    EXPECT_FALSE(s.hata);
    EXPECT_EQ(s.kopyalanan, 0);
    EXPECT_FALSE(QFileInfo::exists(t.devamda("f.bin")));
    EXPECT_TRUE(katalogOku().kayitlar.isEmpty());
}

TEST(BuyukDosyalarTest, CatalogWithAnIncompleteEntryReadsAsEmpty) {
    Ortam t;
    ASSERT_FALSE(
        jsonDegerYaz(QJsonObject{{"B/eski", QJsonObject{{"boyut", 1}, {"mtime", 2}}},
                                 {"B/iyi", QJsonObject{{"boyut", 1}, {"mtime", 2}, {"sha256", sha("a")}}}},
                     katalogYolu()));
    EXPECT_TRUE(katalogOku().kayitlar.isEmpty());
    t.dosya("yeni", QByteArray(1200, 'y'));
    t.liste({">f+++++++++ yeni"});
    EXPECT_EQ(t.calistir().kopyalanan, 1);
    EXPECT_EQ(katalogOku().kayitlar.keys(), QStringList{"B/yeni"});
    EXPECT_FALSE(BuyukKayit::fromJson(QJsonObject{{"boyut", 1}, {"mtime", 2}, {"sha256", "ABC"}}));
}

TEST(BuyukDosyalarTest, ErrorsNameTheStepAndTheSystemText) {
    GeciciOrtam o;
    const QString yok = o.yol("yok");
    auto r = ozet(yok, {});
    ASSERT_TRUE(std::holds_alternative<Hata>(r));
    EXPECT_EQ(std::get<Hata>(r), (Hata{2, "open " + yok + ": " + sistem(ENOENT), "Ombrel"}));
    // Only a regular file has a checksum: a folder or a device is refused before anything is read
    // (a device such as /dev/zero would never end).
    for (const QString& ozel : {o.kok(), QStringLiteral("/dev/null"), QStringLiteral("/dev/zero")})
        EXPECT_EQ(std::get<Hata>(ozet(ozel, {})).mesaj, "open " + ozel + ": not a regular file")
            << ozel.toStdString();
    const QString k = o.dosya("k", "abc");
    EXPECT_EQ(std::get<Hata>(akit(k, o.yol("yok/h"), {})).mesaj, "create: " + sistem(ENOENT));
    EXPECT_EQ(std::get<QString>(akit(k, o.yol("h"), {})), sha("abc"));
    EXPECT_EQ(icerik(o.yol("h")), "abc");
    const auto h = klasorAc(k + "/alt");
    ASSERT_TRUE(h);
    EXPECT_EQ(h->mesaj, "mkdir " + k + "/alt: " + sistem(ENOTDIR));
    EXPECT_EQ(hataYap("x"), (Hata{2, "x", "Ombrel"}));
    EXPECT_EQ(geciciAd("/a/b/film.mov"), "/a/b/.ombrel-film.mov");

    // kopyala replaces an existing destination only once the copy is complete.
    const QString hedef = o.dosya("hedef", "eski");
    const struct stat st = durum(k);
    EXPECT_EQ(std::get<QString>(kopyala(k, hedef, st, [] { return false; })), sha("abc"));
    EXPECT_EQ(icerik(hedef), "abc");
    EXPECT_EQ(std::get<QString>(kopyala(o.dosya("k2", "yeni"), hedef, st, [] { return true; })), QString());
    EXPECT_EQ(icerik(hedef), "abc");
    EXPECT_FALSE(QFileInfo::exists(geciciAd(hedef)));
}

// A sparse source (a disk image) keeps its holes in the copy, wherever they lie, and the copy reads
// back byte for byte with the same checksum.
TEST(BuyukDosyalarTest, HolesOfASparseFileStayHoles) {
    GeciciOrtam o;
    struct Durum {
        const char* ad;
        std::vector<std::pair<qint64, qint64>> veri; // offset, length of the written parts
        qint64 boy;
    };
    const qint64 p = parca;
    const Durum durumlar[] = {
        {"hole in the middle", {{0, 1000}, {5 * p + 7, 1000}}, 5 * p + 1007},
        {"hole at the start", {{3 * p, 10}}, 3 * p + 10},
        {"hole at the end", {{0, 10}}, 4 * p + 3},
        {"only a hole", {}, 3 * p},
        {"no hole", {{0, p + 5}}, p + 5},
    };
    for (const Durum& d : durumlar) {
        SCOPED_TRACE(d.ad);
        const QString kaynak = o.yol("seyrek"), hedef = o.yol("kopya");
        QFile::remove(kaynak);
        QFile::remove(hedef);
        const int fd = ::open(QFile::encodeName(kaynak).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        for (const auto& [bas, uzunluk] : d.veri) {
            const QByteArray b = rastgele(uzunluk, quint32(bas + 1));
            ASSERT_EQ(::pwrite(fd, b.constData(), size_t(b.size()), bas), b.size());
        }
        ASSERT_EQ(::ftruncate(fd, d.boy), 0);
        ::close(fd);
        struct stat ks {};
        ASSERT_EQ(::stat(QFile::encodeName(kaynak).constData(), &ks), 0);

        auto r = akit(kaynak, hedef, {});
        ASSERT_TRUE(std::holds_alternative<QString>(r));
        QFile a(kaynak), b(hedef);
        ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        const QByteArray icerik = a.readAll();
        EXPECT_EQ(b.readAll(), icerik);
        EXPECT_EQ(std::get<QString>(r), sha(icerik));
        struct stat hs {};
        ASSERT_EQ(::stat(QFile::encodeName(hedef).constData(), &hs), 0);
        EXPECT_EQ(hs.st_size, d.boy);
        // Written chunks are whole: at most one chunk of each written part more than the source holds.
        EXPECT_LE(hs.st_blocks * 512, ks.st_blocks * 512 + qint64(d.veri.size()) * 2 * p + 65536);
        if (d.veri.empty()) {
            EXPECT_LT(hs.st_blocks * 512, 65536);
        }
    }
}
