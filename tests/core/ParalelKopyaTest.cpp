// The restore's parallel copier against `cp -a` of the same fixture on a real ext4 volume, item by
// item: kinds, modes with the set-id and sticky bits, owners, access and modification times in
// nanoseconds, extended attributes and access lists, hard links within the copy and across its
// shares of work, holes of sparse files, links as links, pipes and device nodes.

#include "core/ParalelKopya.h"

#include "core/GeriYukle.h"
#include "core/Komut.h"
#include "tests/support/KiraliDosya.h"
#include "tests/support/LoopBirim.h"
#include "tests/support/TestGrubu.h"

#include <QCryptographicHash>
#include <QFile>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <optional>
#include <thread>
#include <unistd.h>

namespace {

QByteArray b(const QString& s) {
    return QFile::encodeName(s);
}

void yaz(const QString& yol, const QByteArray& veri, mode_t kip) {
    const int fd = ::open(b(yol).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0) << yol.toStdString();
    ASSERT_EQ(::write(fd, veri.constData(), static_cast<size_t>(veri.size())), veri.size());
    ::close(fd);
    ASSERT_EQ(::chmod(b(yol).constData(), kip), 0);
}

QByteArray rastgele(int boy, unsigned tohum) {
    std::mt19937 r(tohum);
    QByteArray v(boy, Qt::Uninitialized);
    for (char& c : v)
        c = static_cast<char>(r() % 255 + 1); // no zero runs: only real holes are holes
    return v;
}

// An access list in the kernel's form: the owner rwx, user 65534 r-x, the group r-x, the mask, others
// nothing.
QByteArray erisimListesi() {
    QByteArray v;
    auto ekle32 = [&](quint32 x) { v.append(reinterpret_cast<const char*>(&x), 4); };
    auto ekle = [&](quint16 etiket, quint16 izin, quint32 kimlik) {
        v.append(reinterpret_cast<const char*>(&etiket), 2);
        v.append(reinterpret_cast<const char*>(&izin), 2);
        ekle32(kimlik);
    };
    ekle32(2);
    ekle(0x01, 7, 0xffffffff);
    ekle(0x02, 5, 65534);
    ekle(0x04, 5, 0xffffffff);
    ekle(0x10, 5, 0xffffffff);
    ekle(0x20, 0, 0xffffffff);
    return v;
}

void zamanVer(const QString& yol, int sira) {
    // Access times ahead of now, so that reading the source for one copy never moves them before the
    // other copy reads them.
    const struct timespec t[2] = {{::time(nullptr) + 86400 + sira, 123456789 + sira},
                                  {1609459200 + sira * 3600, 987654321 - sira}};
    ASSERT_EQ(::utimensat(AT_FDCWD, b(yol).constData(), t, AT_SYMLINK_NOFOLLOW), 0) << yol.toStdString();
}

// The fixture below `kok`; `disari` is a file outside it that one entry is a hard link of.
void agac(const QString& kok, const QString& disari) {
    const QStringList klasorler{"a", "a/b", "a/b/c", "yapiskan", "bos", "acl", "cok"};
    const mode_t kipler[] = {0755, 0700, 02775, 01777, 0555, 0750, 0755};
    ASSERT_EQ(::mkdir(b(kok).constData(), 0755), 0);
    for (const QString& k : klasorler)
        ASSERT_EQ(::mkdir(b(kok + "/" + k).constData(), 0700), 0);
    yaz(kok + "/a/duz", rastgele(300 * 1024, 1), 0644);
    ASSERT_EQ(::setxattr(b(kok + "/a/duz").constData(), "user.renk", "mavi", 4, 0), 0);
    ASSERT_EQ(::setxattr(b(kok + "/a/duz").constData(), "trusted.iz", "kok", 3, 0), 0);
    yaz(kok + "/a/b/calistir", "#!/bin/sh\n", 04755);
    yaz(kok + "/a/yabanci", rastgele(5000, 2), 0640);
    ASSERT_EQ(::chown(b(kok + "/a/yabanci").constData(), 65534, 65534), 0);
    yaz(kok + "/a/b/c/bos", {}, 0600);
    yaz(kok + "/acl/dosya", rastgele(100, 3), 0750);
    const QByteArray liste = erisimListesi();
    ASSERT_EQ(::setxattr(b(kok + "/acl/dosya").constData(), "system.posix_acl_access", liste.constData(),
                         static_cast<size_t>(liste.size()), 0),
              0);
    ASSERT_EQ(::setxattr(b(kok + "/acl").constData(), "system.posix_acl_default", liste.constData(),
                         static_cast<size_t>(liste.size()), 0),
              0);
    // A sparse file: holes before, between and after its two pieces of data.
    {
        const int fd = ::open(b(kok + "/seyrek").constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        const QByteArray parca = rastgele(8192, 4);
        ASSERT_EQ(::pwrite(fd, parca.constData(), 8192, 1 << 20), 8192);
        ASSERT_EQ(::pwrite(fd, parca.constData(), 8192, 5 << 20), 8192);
        ASSERT_EQ(::ftruncate(fd, 8 << 20), 0);
        ::close(fd);
    }
    // Hard links: three names across folders, two in one, one of a file outside the tree.
    ASSERT_EQ(::link(b(kok + "/a/duz").constData(), b(kok + "/a/b/duz-bag").constData()), 0);
    ASSERT_EQ(::link(b(kok + "/a/duz").constData(), b(kok + "/yapiskan/duz-bag").constData()), 0);
    yaz(kok + "/sayi1", "1\n", 0644);
    ASSERT_EQ(::link(b(kok + "/sayi1").constData(), b(kok + "/sayi2").constData()), 0);
    yaz(disari, "outside\n", 0644);
    ASSERT_EQ(::link(b(disari).constData(), b(kok + "/a/disaridan").constData()), 0);
    // A folder of more entries than one share of work, hard links across the shares.
    for (int i = 0; i < 300; ++i) {
        const QString yol = kok + QStringLiteral("/cok/f%1").arg(i, 3, 10, QLatin1Char('0'));
        if (i >= 200)
            ASSERT_EQ(
                ::link(b(kok + QStringLiteral("/cok/f%1").arg(i - 200, 3, 10, QLatin1Char('0'))).constData(),
                       b(yol).constData()),
                0);
        else
            yaz(yol, rastgele(i * 7, 10 + i), 0600 + (i % 8) * 010);
    }
    // Links as links: relative, absolute, dangling, of another owner; a pipe, a device node.
    ASSERT_EQ(::symlink("duz", b(kok + "/a/goreli").constData()), 0);
    ASSERT_EQ(::symlink("/etc/passwd", b(kok + "/mutlak").constData()), 0);
    ASSERT_EQ(::symlink("yok/yok", b(kok + "/kirik").constData()), 0);
    ASSERT_EQ(::lchown(b(kok + "/kirik").constData(), 65534, 65534), 0);
    ASSERT_EQ(::mkfifo(b(kok + "/boru").constData(), 0620), 0);
    ASSERT_EQ(::mknod(b(kok + "/aygit").constData(), S_IFCHR | 0666, makedev(1, 3)), 0);
    yaz(kok + QString::fromUtf8("/tuhaf\nad ☂"), "x", 0644);

    for (int i = 0; i < klasorler.size(); ++i)
        ASSERT_EQ(::chmod(b(kok + "/" + klasorler[i]).constData(), kipler[i]), 0);
    ASSERT_EQ(::chown(b(kok + "/a/b").constData(), 65534, 0), 0);
    // Times last, the folders after what they hold.
    Sonuc hepsi =
        komut(QStringLiteral("/usr/bin/find"), {kok, QStringLiteral("-depth"), QStringLiteral("-print0")});
    int sira = 0;
    for (const QString& yol : hepsi.cikti.split(QChar(0), Qt::SkipEmptyParts))
        zamanVer(yol, ++sira);
}

// One item as the comparison sees it: everything `cp -a` keeps, in one text.
struct Oge {
    std::string durum;  // kind, mode, owner, size, device, times, blocks, link target, attributes
    std::string icerik; // the bytes' digest and the data map of a regular file
    ino_t dugum = 0;
};

std::map<std::string, Oge> oku(const QByteArray& kok) {
    std::map<std::string, Oge> r;
    std::function<void(const QByteArray&)> gez = [&](const QByteArray& goreli) {
        const QByteArray yol = goreli.isEmpty() ? kok : kok + "/" + goreli;
        struct stat st {};
        ASSERT_EQ(::lstat(yol.constData(), &st), 0) << yol.constData();
        Oge o;
        o.dugum = st.st_ino;
        char satir[512];
        std::snprintf(satir, sizeof satir, "kip %o sahip %u:%u aygit %u:%u a %ld.%09ld m %ld.%09ld",
                      static_cast<unsigned>(st.st_mode), st.st_uid, st.st_gid, major(st.st_rdev),
                      minor(st.st_rdev), static_cast<long>(st.st_atim.tv_sec), st.st_atim.tv_nsec,
                      static_cast<long>(st.st_mtim.tv_sec), st.st_mtim.tv_nsec);
        o.durum = satir;
        if (!S_ISDIR(st.st_mode)) o.durum += " boy " + std::to_string(st.st_size);
        if (S_ISREG(st.st_mode)) o.durum += " blok " + std::to_string(st.st_blocks);
        if (S_ISLNK(st.st_mode)) {
            char hedef[4096];
            const ssize_t n = ::readlink(yol.constData(), hedef, sizeof hedef);
            o.durum += " -> " + std::string(hedef, static_cast<size_t>(std::max<ssize_t>(n, 0)));
        }
        char adlar[4096];
        const ssize_t n = ::llistxattr(yol.constData(), adlar, sizeof adlar);
        std::vector<std::string> ozellikler;
        for (ssize_t i = 0; i < n; i += static_cast<ssize_t>(std::strlen(adlar + i)) + 1) {
            char deger[4096];
            const ssize_t d = ::lgetxattr(yol.constData(), adlar + i, deger, sizeof deger);
            ozellikler.push_back(
                std::string(adlar + i) + "=" +
                QByteArray(deger, static_cast<int>(std::max<ssize_t>(d, 0))).toHex().toStdString());
        }
        std::sort(ozellikler.begin(), ozellikler.end());
        for (const std::string& oz : ozellikler)
            o.durum += " " + oz;
        r[goreli.toStdString()] = o;
        if (S_ISDIR(st.st_mode)) {
            DIR* d = ::opendir(yol.constData());
            ASSERT_TRUE(d);
            std::vector<QByteArray> alt;
            while (const dirent* e = ::readdir(d))
                if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, ".."))
                    alt.emplace_back(goreli.isEmpty() ? QByteArray(e->d_name) : goreli + "/" + e->d_name);
            ::closedir(d);
            for (const QByteArray& a : alt)
                gez(a);
        }
    };
    gez({});
    // The bytes after every status was read: reading moves no time that is compared.
    for (auto& [ad, o] : r) {
        const QByteArray yol = ad.empty() ? kok : kok + "/" + QByteArray::fromStdString(ad);
        struct stat st {};
        ::lstat(yol.constData(), &st);
        if (!S_ISREG(st.st_mode)) continue;
        const int fd = ::open(yol.constData(), O_RDONLY | O_NOATIME | O_CLOEXEC);
        if (fd < 0) continue;
        QFile f;
        f.open(fd, QIODevice::ReadOnly);
        o.icerik = QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex().toStdString();
        for (off_t k = 0; k < st.st_size;) {
            const off_t v = ::lseek(fd, k, SEEK_DATA);
            if (v < 0) break;
            const off_t h = ::lseek(fd, v, SEEK_HOLE);
            o.icerik += " " + std::to_string(v) + "-" + std::to_string(h);
            k = h;
        }
        f.close();
        ::close(fd);
    }
    // Hard links: each item names the first path of its inode.
    std::map<ino_t, std::string> ilk;
    for (auto& [ad, o] : r) {
        const auto [it, yeni] = ilk.try_emplace(o.dugum, ad);
        if (!yeni) o.durum += " bag " + it->second;
    }
    return r;
}

class ParalelKopyaTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (auto neden = LoopBirim::olmazsa()) GTEST_SKIP() << neden->toStdString();
        birim = std::make_unique<LoopBirim>(LoopBirim::rastgeleUuid(), QStringLiteral("OMBRELTEST"), 96);
        ASSERT_TRUE(birim->hazir()) << birim->hata().toStdString();
        kok = birim->baglamaNoktasi();
        agac(kok + "/kaynak", kok + "/disari");
    }
    std::unique_ptr<LoopBirim> birim;
    QString kok;
};
OMBREL_TEST_GRUBU(ParalelKopyaTest, "root");

} // namespace

TEST_F(ParalelKopyaTest, TheCopyKeepsEverythingThatCpDashAKeeps) {
    struct Kopyalayici {
        const char* ad;
        std::function<std::optional<QString>(const Klasor&, const QString&, const Klasor&, const QString&)>
            kopyala;
    } kopyalayicilar[] = {
        {"the restore's copier",
         [](const Klasor& g, const QString& a, const Klasor& c, const QString& h) -> std::optional<QString> {
             if (auto s = GeriYukle::ditto(g, a, c, h)) return s->metin;
             return std::nullopt;
         }},
        {"one worker", [](const Klasor& g, const QString& a, const Klasor& c,
                          const QString& h) { return ParalelKopya::kopyala(g, a, c, h, 1); }},
    };
    struct Durum {
        const char* ad;
        QString kaynak; // below "kaynak"
        bool hedefVar;  // a folder with an entry of its own stands at the target
    } durumlar[] = {
        {"the whole tree", QStringLiteral("."), false},
        {"into a folder that stands there", QStringLiteral("a"), true},
        {"one file", QStringLiteral("a/duz"), false},
        {"one link", QStringLiteral("kirik"), false},
        {"one pipe", QStringLiteral("boru"), false},
    };
    int n = 0;
    for (const Durum& d : durumlar) {
        for (const Kopyalayici& k : kopyalayicilar) {
            SCOPED_TRACE(std::string(d.ad) + ", " + k.ad);
            const QString cp = kok + QStringLiteral("/cp%1").arg(n),
                          biz = kok + QStringLiteral("/biz%1").arg(n);
            ++n;
            if (d.hedefVar) {
                for (const QString& h : {cp, biz}) {
                    ASSERT_EQ(::mkdir(b(h).constData(), 0711), 0);
                    yaz(h + "/fazla", "own\n", 0600);
                    // The same times in both targets: only what the copy does may differ.
                    const struct timespec t[2] = {{1600000000, 1}, {1600000000, 2}};
                    ASSERT_EQ(::utimensat(AT_FDCWD, b(h + "/fazla").constData(), t, 0), 0);
                }
            }
            const QString kaynak = kok + QStringLiteral("/kaynak/") + d.kaynak;
            Sonuc s = komut(QStringLiteral("/usr/bin/cp"),
                            {QStringLiteral("-a"), QStringLiteral("-T"), QStringLiteral("--"), kaynak, cp});
            ASSERT_EQ(s.kod, 0) << s.cikti.toStdString();
            const Klasor g = Klasor::ac(kaynak.section(QLatin1Char('/'), 0, -2));
            const Klasor c = Klasor::ac(kok);
            const auto hata =
                k.kopyala(g, kaynak.section(QLatin1Char('/'), -1), c, biz.section(QLatin1Char('/'), -1));
            ASSERT_EQ(hata, std::nullopt) << hata->toStdString();
            const auto beklenen = oku(b(cp)), olan = oku(b(biz));
            ASSERT_GT(beklenen.size(), 0u);
            for (const auto& [ad, o] : beklenen) {
                const auto it = olan.find(ad);
                ASSERT_NE(it, olan.end()) << "missing: " << ad;
                EXPECT_EQ(it->second.durum, o.durum) << ad;
                EXPECT_EQ(it->second.icerik, o.icerik) << ad;
            }
            EXPECT_EQ(olan.size(), beklenen.size());
        }
    }
}

TEST_F(ParalelKopyaTest, AFailureNamesTheItemAndAFolderIsNeverPutOverAFile) {
    // The target's entry is a file where a folder is copied: refused, the file stays.
    yaz(kok + "/hedef", "mine\n", 0600);
    const Klasor g = Klasor::ac(kok + "/kaynak"), c = Klasor::ac(kok);
    const auto hata = ParalelKopya::kopyala(g, QStringLiteral("a"), c, QStringLiteral("hedef"));
    ASSERT_TRUE(hata);
    EXPECT_TRUE(hata->startsWith(kok + QStringLiteral("/hedef: "))) << hata->toStdString();
    QFile f(kok + "/hedef");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("mine\n"));

    // A link in the target where a folder of the copy goes is not followed out of the target.
    ASSERT_EQ(::mkdir(b(kok + "/disarisi").constData(), 0700), 0);
    ASSERT_EQ(::mkdir(b(kok + "/hedef2").constData(), 0700), 0);
    ASSERT_EQ(::symlink(b(kok + "/disarisi").constData(), b(kok + "/hedef2/b").constData()), 0);
    const auto hata2 = ParalelKopya::kopyala(g, QStringLiteral("a"), c, QStringLiteral("hedef2"));
    ASSERT_TRUE(hata2);
    EXPECT_TRUE(hata2->contains(QStringLiteral("/hedef2/b"))) << hata2->toStdString();
    EXPECT_EQ(komut(QStringLiteral("/usr/bin/find"),
                    {kok + "/disarisi", QStringLiteral("-mindepth"), QStringLiteral("1")})
                  .cikti,
              QString());
}

// The target's name in a folder that others may write is pointed at another folder while the copy
// runs: the copy goes on into the folder it made, never into the one put in its place. The copy is
// held midway by a lease on one of its files, which blocks the copier's open until it is let go.
TEST_F(ParalelKopyaTest, ATargetSwappedWhileTheCopyRunsNeverReceivesTheRest) {
    const QString kaynak = kok + "/buyuk";
    ASSERT_EQ(::mkdir(b(kaynak).constData(), 0755), 0);
    for (int k = 0; k < 8; ++k) {
        const QString klasor = kaynak + QStringLiteral("/d%1").arg(k);
        ASSERT_EQ(::mkdir(b(klasor).constData(), 0755), 0);
        for (int i = 0; i < 50; ++i)
            yaz(klasor + QStringLiteral("/f%1").arg(i), rastgele(100, unsigned(k * 100 + i)), 0644);
    }
    const QString kilitli = kaynak + "/d5/kilitli";
    yaz(kilitli, "bekle\n", 0644);
    KiraliDosya kira(kilitli);
    if (!kira.tutuluyor()) GTEST_SKIP() << "this file system grants no file lease to hold the copy midway";

    const Klasor ust = Klasor::ac(kok);
    std::optional<QString> hata;
    std::thread kopya(
        [&] { hata = ParalelKopya::kopyala(ust, QStringLiteral("buyuk"), ust, QStringLiteral("hedef")); });
    EXPECT_TRUE(kira.acilisiBekle()) << "the copier never opened the leased file";
    // Another user's swap: the copy's folder renamed away, a folder of theirs under its name.
    EXPECT_EQ(::rename(b(kok + "/hedef").constData(), b(kok + "/hedef-asil").constData()), 0);
    EXPECT_EQ(::mkdir(b(kok + "/hedef").constData(), 0777), 0);
    kira.birak();
    kopya.join();

    EXPECT_EQ(hata, std::nullopt) << hata->toStdString();
    EXPECT_EQ(komut(QStringLiteral("/usr/bin/find"),
                    {kok + "/hedef", QStringLiteral("-mindepth"), QStringLiteral("1")})
                  .cikti,
              QString())
        << "the copy went on into the folder put in its place";
    const Sonuc fark =
        komut(QStringLiteral("/usr/bin/diff"), {QStringLiteral("-r"), kaynak, kok + "/hedef-asil"});
    EXPECT_EQ(fark.kod, 0) << fark.cikti.toStdString();
}
