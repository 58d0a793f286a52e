// What a real disk backup keeps of its sources besides contents, modes, owners and times: extended
// attributes, access control lists, hard links within a source, FIFOs, sockets, device nodes and the
// holes of sparse files, and what it says about what the encrypted image cannot hold. Real volume,
// image and rsync, through the built executable.

#include "core/Dosya.h"
#include "core/Json.h"
#include "core/Kopyalar.h"
#include "core/Yol.h"
#include "tests/support/GeciciOrtam.h"
#include "tests/support/KullaniciDeposu.h"
#include "tests/support/OgeAgaci.h"
#include "tests/support/Program.h"
#include "tests/support/TestDepo.h"
#include "tests/support/TestGrubu.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

QString gunluk() {
    return Dosya::oku(Yol::gunluk()).value_or(QString());
}

QByteArray yol8(const QString& yol) {
    return QFile::encodeName(yol);
}

std::optional<QByteArray> ozellik(const QString& yol, const char* ad) {
    char tampon[256];
    const ssize_t n = ::lgetxattr(yol8(yol).constData(), ad, tampon, sizeof tampon);
    if (n < 0) return std::nullopt;
    return QByteArray(tampon, static_cast<qsizetype>(n));
}

bool ozellikKoy(const QString& yol, const char* ad, const QByteArray& deger) {
    return ::lsetxattr(yol8(yol).constData(), ad, deger.constData(), deger.size(), 0) == 0;
}

// An access list in the kernel's attribute form: the owner rw, user 1234 r, the group r, mask r,
// others nothing; with `klasor`, one its owner can enter: the owner rwx, the others named r-x.
QByteArray erisimListesi(bool klasor = false) {
    QByteArray b;
    auto ekle = [&b](quint16 etiket, quint16 izin, quint32 kimlik) {
        b.append(reinterpret_cast<const char*>(&etiket), 2);
        b.append(reinterpret_cast<const char*>(&izin), 2);
        b.append(reinterpret_cast<const char*>(&kimlik), 4);
    };
    const quint32 surum = 2;
    b.append(reinterpret_cast<const char*>(&surum), 4);
    const quint16 okuma = klasor ? 5 : 4;
    ekle(0x01, klasor ? 7 : 6, 0xffffffff); // owner
    ekle(0x02, okuma, 1234);                // a named user
    ekle(0x04, okuma, 0xffffffff);          // group
    ekle(0x10, okuma, 0xffffffff);          // mask
    ekle(0x20, 0, 0xffffffff);              // others
    return b;
}

// The file capability "cap_net_raw=ep" in its attribute form (revision 2).
const QByteArray yetenek = QByteArray::fromHex("0100000200200000000000000000000000000000");

struct stat durum(const QString& yol) {
    struct stat st {};
    ::lstat(yol8(yol).constData(), &st);
    return st;
}

// Gives the item `yol` the modification time of second 1600000000 + `n` (and some nanoseconds).
bool eskiZamanVer(const QString& yol, int n) {
    const struct timespec zaman[2] = {{1600000000 + n, 123456789}, {1600000000 + n, 123456789}};
    return ::utimensat(AT_FDCWD, yol8(yol).constData(), zaman, AT_SYMLINK_NOFOLLOW) == 0;
}

// One source "Belgeler" holding a.txt, backed up into a store of the parameter's kind with neither
// thinning nor eject.
class YedeklemeOzellikTest : public ::testing::TestWithParam<ImajTuru> {
protected:
    GeciciOrtam ortam;
    const QString kaynak = ortam.yol("ev/Belgeler");
    std::unique_ptr<TestDepo> depo;

    void kur() {
        ortam.dosya("ev/Belgeler/a.txt", "a\n");
        Ayarlar a;
        a.kaynaklar = {kaynak};
        a.otomatikCikar = false;
        a.seyrelt = false;
        depo = std::make_unique<TestDepo>(ortam, a, 256, GetParam());
    }
};

} // namespace

// Real stores on loop volumes and whole runs of the executable.
OMBREL_TEST_GRUBU(YedeklemeOzellikTest, "root;slow");
INSTANTIATE_TEST_SUITE_P(Turler, YedeklemeOzellikTest, imajTurleri(), imajTuruAdi);

// One source holds every kind of item: each comes back as it was, in the first copy and in the second
// (unchanged) one. A gocryptfs image cannot give back a file capability, and the result says so in
// both runs instead of saying that everything is in the backup; an fscrypt folder keeps it too.
TEST_P(YedeklemeOzellikTest, TheCopyKeepsMetadataAndNamesWhatTheImageCannotHold) {
    kur();
    TEST_DEPOSU_YOKSA_ATLA(*depo);
    const bool yetenekKalir = GetParam() == ImajTuru::fscrypt;

    const QString notlu = ortam.dosya("ev/Belgeler/notlu.txt", "not\n");
    if (!ozellikKoy(notlu, "user.ombrel.not", "kirmizi"))
        GTEST_SKIP() << "the source's file system takes no user attributes";
    const QString listeli = ortam.dosya("ev/Belgeler/listeli.txt", "liste\n");
    ASSERT_TRUE(ozellikKoy(listeli, "system.posix_acl_access", erisimListesi())) << strerror(errno);
    const QString yetenekli = ortam.dosya("ev/Belgeler/araclar/yetenekli", "#!/bin/sh\n");
    ASSERT_EQ(::chmod(yol8(yetenekli).constData(), 0755), 0);
    if (!ozellikKoy(yetenekli, "security.capability", yetenek))
        GTEST_SKIP() << "a file capability cannot be set here: " << strerror(errno);
    const QString ilk = ortam.dosya("ev/Belgeler/baglar/h01", "ortak\n");
    for (int i = 2; i <= 13; ++i)
        ASSERT_EQ(::link(yol8(ilk).constData(),
                         yol8(kaynak + QStringLiteral("/baglar/h%1").arg(i, 2, 10, QChar('0'))).constData()),
                  0);
    ASSERT_EQ(::mkfifo(yol8(kaynak + "/boru").constData(), 0640), 0);
    ASSERT_EQ(::mknod(yol8(kaynak + "/soket").constData(), S_IFSOCK | 0600, 0), 0);
    if (::mknod(yol8(kaynak + "/aygit").constData(), S_IFCHR | 0600, makedev(1, 3)) != 0)
        GTEST_SKIP() << "a device node cannot be made here: " << strerror(errno);
    const qint64 seyrekBoy = 64 << 20;
    {
        const int fd = ::open(yol8(kaynak + "/seyrek.img").constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, "son", 3, seyrekBoy - 3), 3);
        ::close(fd);
    }
    ASSERT_LT(durum(kaynak + "/seyrek.img").st_blocks * 512, 1 << 20) << "the source holds no holes";

    // Three runs: the first, an unchanged one, and one after an attribute alone changed (which
    // leaves the file's time as it was).
    for (int tur = 1; tur <= 3; ++tur) {
        if (tur == 3) {
            ASSERT_TRUE(ozellikKoy(notlu, "user.ombrel.not", "mavi"));
        }
        ASSERT_EQ(ombrel({"--yedekle"}).kod, 0) << gunluk().toStdString();
        auto ozet = jsonDegerOku(Yol::isKlasoru() + "/ozet.json");
        ASSERT_TRUE(ozet);
        // The question's counts: every regular file once in the first run (the 13 links too), and
        // nothing in the unchanged second one, where the capability alone differs.
        EXPECT_EQ(ozet->toObject().value("yeni").toInt(), tur == 1 ? 18 : 0) << tur;
        EXPECT_EQ(ozet->toObject().value("degisen").toInt(), 0) << tur;
        EXPECT_TRUE(ozet->toObject().value("silinen").toArray().isEmpty()) << tur;

        auto sonuc = jsonDegerOku(Yol::durum() + "/sonuc.json");
        ASSERT_TRUE(sonuc);
        const QJsonObject r = sonuc->toObject();
        EXPECT_EQ(r.value("baslik").toString(), "Backup complete") << tur;
        const QString aciklama = r.value("aciklama").toString();
        if (yetenekKalir) {
            EXPECT_EQ(r.value("tur").toString(), "tamam") << tur;
            EXPECT_TRUE(aciklama.endsWith("Everything is in the backup.")) << aciklama.toStdString();
            continue;
        }
        EXPECT_EQ(r.value("tur").toString(), "dikkat") << tur;
        EXPECT_TRUE(aciklama.contains("1 items are in the backup without some of their extended attributes "
                                      "(security.capability)"))
            << aciklama.toStdString();
        EXPECT_FALSE(aciklama.contains("Everything is in the backup")) << aciklama.toStdString();
        EXPECT_EQ(r.value("atlanan").toArray().toVariantList(),
                  QVariantList{yetenekli + " (security.capability)"})
            << tur;
    }

    ASSERT_EQ(ombrel({"--ac"}).kod, 0);
    const QStringList l = Kopyalar::liste();
    ASSERT_EQ(l.size(), 3);
    for (const QString& ad : l) {
        SCOPED_TRACE(ad.toStdString());
        const bool son = ad == l.last();
        const QString k = Yol::yedekler() + "/" + ad + "/Belgeler";
        // The older copies keep the value they were made with.
        EXPECT_EQ(ozellik(k + "/notlu.txt", "user.ombrel.not"), QByteArray(son ? "mavi" : "kirmizi"));
        EXPECT_EQ(ozellik(k + "/listeli.txt", "system.posix_acl_access"), erisimListesi());
        const struct stat h = durum(k + "/baglar/h01");
        EXPECT_GE(h.st_nlink, 13u);
        for (int i = 2; i <= 13; ++i)
            EXPECT_EQ(durum(k + QStringLiteral("/baglar/h%1").arg(i, 2, 10, QChar('0'))).st_ino, h.st_ino)
                << i;
        EXPECT_TRUE(S_ISFIFO(durum(k + "/boru").st_mode));
        EXPECT_EQ(durum(k + "/boru").st_mode & 07777, 0640u);
        EXPECT_TRUE(S_ISSOCK(durum(k + "/soket").st_mode));
        EXPECT_TRUE(S_ISCHR(durum(k + "/aygit").st_mode));
        EXPECT_EQ(durum(k + "/aygit").st_rdev, makedev(1, 3));
        const struct stat s = durum(k + "/seyrek.img");
        EXPECT_EQ(s.st_size, seyrekBoy);
        EXPECT_LT(s.st_blocks * 512, 4 << 20) << "the holes were filled";
        EXPECT_EQ(Dosya::oku(k + "/araclar/yetenekli"), QStringLiteral("#!/bin/sh\n"));
        if (yetenekKalir) {
            EXPECT_EQ(ozellik(k + "/araclar/yetenekli", "security.capability"), yetenek);
        }
    }
    // The unchanged run links the unchanged items to the first copy, the hard-link group included.
    EXPECT_EQ(durum(Yol::yedekler() + "/" + l[0] + "/Belgeler/baglar/h01").st_ino,
              durum(Yol::yedekler() + "/" + l[1] + "/Belgeler/baglar/h01").st_ino);
    ombrel({"--kapat"});
}

// Folders are made anew in every copy, never linked: whatever a later run leaves out to go faster,
// every copy holds the folders' access and default lists and attributes that the first copy held, or
// its result names them. A file capability is held too, or named.
TEST_P(YedeklemeOzellikTest, EveryCopyHoldsTheFoldersAttributesOrNamesThem) {
    const QString klasor = kaynak + "/paylasilan";
    ortam.dosya("ev/Belgeler/paylasilan/b.txt", "b\n");
    kur();
    TEST_DEPOSU_YOKSA_ATLA(*depo);
    if (!ozellikKoy(klasor, "user.ombrel.renk", "mavi"))
        GTEST_SKIP() << "the source takes no user attributes";
    ASSERT_TRUE(ozellikKoy(klasor, "system.posix_acl_access", erisimListesi())) << strerror(errno);
    ASSERT_TRUE(ozellikKoy(klasor, "system.posix_acl_default", erisimListesi())) << strerror(errno);
    const QString yetenekli = ortam.dosya("ev/Belgeler/yetenekli", "#!/bin/sh\n");
    if (!ozellikKoy(yetenekli, "security.capability", yetenek))
        GTEST_SKIP() << "a file capability cannot be set here: " << strerror(errno);

    // The first run, an unchanged one, and one with a new file and nothing else changed.
    for (int tur = 1; tur <= 3; ++tur) {
        if (tur == 3) ortam.dosya("ev/Belgeler/yeni.txt", "yeni\n");
        ASSERT_EQ(ombrel({"--yedekle"}).kod, 0) << gunluk().toStdString();
    }
    auto sonuc = jsonDegerOku(Yol::durum() + "/sonuc.json");
    ASSERT_TRUE(sonuc);
    const QStringList atlanan = sonuc->toObject().value("atlanan").toVariant().toStringList();
    const auto adlandi = [&](const QString& yol, const char* ad) {
        for (const QString& s : atlanan)
            if (s.startsWith(yol + " (") && s.contains(QLatin1String(ad))) return true;
        return false;
    };

    ASSERT_EQ(ombrel({"--ac"}).kod, 0);
    const QStringList l = Kopyalar::liste();
    ASSERT_EQ(l.size(), 3);
    for (const QString& ad : l) {
        SCOPED_TRACE(ad.toStdString());
        const QString k = Yol::yedekler() + "/" + ad + "/Belgeler";
        struct Beklenen {
            QString asil, kopya;
            const char* ad;
            QByteArray deger;
        } const beklenenler[] = {
            {klasor, k + "/paylasilan", "user.ombrel.renk", "mavi"},
            {klasor, k + "/paylasilan", "system.posix_acl_access", erisimListesi()},
            {klasor, k + "/paylasilan", "system.posix_acl_default", erisimListesi()},
            {yetenekli, k + "/yetenekli", "security.capability", yetenek},
        };
        for (const Beklenen& b : beklenenler)
            EXPECT_TRUE(ozellik(b.kopya, b.ad) == b.deger || adlandi(b.asil, b.ad))
                << b.ad << " on " << b.kopya.toStdString()
                << "; named: " << atlanan.join(" | ").toStdString();
    }
    ombrel({"--kapat"});
}

// The unchanged run makes the same copy as rsync run directly through the attachment, as the copy
// was made before the run handed rsync the image's folder itself: the same items with the same
// contents, modes, owners, times, access lists and attributes, every file and link the very inode of
// the first copy, and every folder as its source has it.
TEST_P(YedeklemeOzellikTest, AnUnchangedRunMakesTheSameCopyAsRsyncThroughTheAttachment) {
    kur();
    TEST_DEPOSU_YOKSA_ATLA(*depo);
    const QString notlu = ortam.dosya("ev/Belgeler/alt/notlu.txt", "not\n");
    if (!ozellikKoy(notlu, "user.ombrel.not", "kirmizi"))
        GTEST_SKIP() << "the source's file system takes no user attributes";
    ASSERT_TRUE(ozellikKoy(ortam.dosya("ev/Belgeler/listeli.txt", "liste\n"), "system.posix_acl_access",
                           erisimListesi()));
    const QString klasor = kaynak + "/alt/renkli";
    ortam.dosya("ev/Belgeler/alt/renkli/c.txt", "c\n");
    ASSERT_TRUE(ozellikKoy(klasor, "user.ombrel.renk", "mavi"));
    ASSERT_TRUE(ozellikKoy(klasor, "system.posix_acl_default", erisimListesi()));
    ASSERT_EQ(::symlink("alt/notlu.txt", yol8(kaynak + "/baglanti").constData()), 0);
    ASSERT_EQ(::link(yol8(notlu).constData(), yol8(kaynak + "/ikinci-ad").constData()), 0);
    ASSERT_EQ(::chmod(yol8(kaynak + "/alt").constData(), 0750), 0);
    const struct timespec eski[2] = {{1600000000, 123456789}, {1600000000, 123456789}};
    ASSERT_EQ(::utimensat(AT_FDCWD, yol8(kaynak + "/alt").constData(), eski, AT_SYMLINK_NOFOLLOW), 0);

    ASSERT_EQ(ombrel({"--yedekle"}).kod, 0) << gunluk().toStdString();
    ASSERT_EQ(ombrel({"--yedekle"}).kod, 0) << gunluk().toStdString();
    ASSERT_EQ(ombrel({"--ac", "--yaz"}).kod, 0);
    const QStringList l = Kopyalar::liste();
    ASSERT_EQ(l.size(), 2);
    const QString ilk = Yol::yedekler() + "/" + l[0] + "/Belgeler";
    const QString ikinci = Yol::yedekler() + "/" + l[1] + "/Belgeler";
    const QString dogrudan = Yol::mnt() + "/dogrudan/Belgeler";
    ASSERT_TRUE(QDir().mkpath(Yol::mnt() + "/dogrudan"));
    ProgramIstegi istek;
    istek.program = "/usr/bin/rsync";
    istek.argumanlar = {"-rlptgo",    "-D",          "-H", "--sparse", "-A", "-X", "--link-dest=" + ilk,
                        kaynak + "/", dogrudan + "/"};
    const ProgramSonucu r = programCalistir(istek);
    ASSERT_EQ(r.kod, 0) << r.hata.toStdString();

    std::map<std::string, ino_t> ilkDugum, ikinciDugum, dogrudanDugum;
    OgeAgaci::oku(ilk, &ilkDugum);
    const std::map<std::string, std::string> bizim = OgeAgaci::oku(ikinci, &ikinciDugum);
    const std::map<std::string, std::string> dogrudanAgac = OgeAgaci::oku(dogrudan, &dogrudanDugum);
    EXPECT_EQ(bizim.size(), dogrudanAgac.size());
    for (const auto& [yol, d] : bizim)
        EXPECT_EQ(d, dogrudanAgac.count(yol) ? dogrudanAgac.at(yol) : "missing") << yol;
    EXPECT_EQ(ikinciDugum, ilkDugum);
    EXPECT_EQ(dogrudanDugum, ilkDugum);
    // And the folders are their sources' (the files' owner and times are the first copy's own).
    const std::map<std::string, std::string> asil = OgeAgaci::oku(kaynak);
    for (const std::string k : {"", "/alt", "/alt/renkli"})
        EXPECT_EQ(bizim.at(k), asil.at(k)) << k;
    ombrel({"--kapat"});
}

// An ordinary user's source holding a file he cannot read, backed up three times, the second and
// third run adding one plain file and nothing with attributes: every copy, folders included, holds
// every item as its source has it (access and default lists and attributes too), read as that user,
// the only one whom his store's attachment lets in. The unreadable file alone is missing, and named.
TEST_P(YedeklemeOzellikTest, AnOrdinaryUsersCopiesHoldEveryItemAsTheSourceBesideAFileHeCannotRead) {
    const QString klasor = kaynak + "/paylasilan";
    ortam.dosya("ev/Belgeler/paylasilan/b.txt", "b\n");
    ortam.dosya("ev/Belgeler/paylasilan/ic/c.txt", "c\n");
    const QString notlu = ortam.dosya("ev/Belgeler/notlu.txt", "not\n");
    const QString kapali = ortam.dosya("ev/Belgeler/kapali.txt", "kapali\n");
    kur();
    TEST_DEPOSU_YOKSA_ATLA(*depo);
    if (!ozellikKoy(klasor, "user.ombrel.renk", "mavi") || !ozellikKoy(notlu, "user.ombrel.not", "kirmizi"))
        GTEST_SKIP() << "the source takes no user attributes";
    for (const QString& k : {klasor, klasor + "/ic"}) {
        ASSERT_TRUE(ozellikKoy(k, "system.posix_acl_access", erisimListesi(true))) << strerror(errno);
        ASSERT_TRUE(ozellikKoy(k, "system.posix_acl_default", erisimListesi(true))) << strerror(errno);
    }
    KullaniciDeposu kullanici(ortam, *depo);
    if (kullanici.neden()) GTEST_SKIP() << kullanici.neden()->toStdString();
    ASSERT_EQ(::chmod(yol8(kapali).constData(), 0), 0);

    ASSERT_TRUE(eskiZamanVer(klasor, 0) && eskiZamanVer(klasor + "/ic", 0));

    for (int tur = 1; tur <= 3; ++tur) {
        SCOPED_TRACE(tur);
        if (tur > 1)
            kullanici.sahiplen(ortam.dosya(QStringLiteral("ev/Belgeler/yeni%1.txt").arg(tur), "yeni\n"));
        // rsync leaves a folder's time alone when it differs from its source's within the second:
        // the source folder, which a new file changes, gets a time of an earlier second each run.
        ASSERT_TRUE(eskiZamanVer(kaynak, tur));
        const ProgramSonucu s = kullanici.ombrel({"--yedekle"});
        ASSERT_EQ(s.kod, 0) << s.cikti.toStdString() << s.hata.toStdString() << gunluk().toStdString();
        auto sonuc = jsonDegerOku(Yol::durum() + "/sonuc.json");
        ASSERT_TRUE(sonuc);
        EXPECT_EQ(sonuc->toObject().value("atlanan").toVariant().toStringList(), QStringList{kapali});

        ASSERT_EQ(kullanici.ombrel({"--ac"}).kod, 0);
        const ProgramSonucu liste = kullanici.ombrel({"--kopyalar"});
        const QJsonArray kopyalar = QJsonDocument::fromJson(liste.cikti).array();
        ASSERT_EQ(kopyalar.size(), tur) << liste.cikti.toStdString();
        QString hata;
        const auto kopya = OgeAgaci::kullaniciOlarakOku(
            Yol::yedekler() + "/" + kopyalar.last().toString() + "/Belgeler", KullaniciDeposu::uid,
            KullaniciDeposu::gid, ortam.yol("agac.txt"), &hata);
        kullanici.ombrel({"--kapat"});
        auto asil = OgeAgaci::kullaniciOlarakOku(kaynak, KullaniciDeposu::uid, KullaniciDeposu::gid,
                                                 ortam.yol("agac.txt"), &hata);
        ASSERT_FALSE(kopya.empty()) << hata.toStdString();
        ASSERT_EQ(asil.erase("/kapali.txt"), 1u) << hata.toStdString();
        EXPECT_EQ(kopya.size(), asil.size());
        for (const auto& [yol, d] : asil)
            EXPECT_EQ(kopya.count(yol) ? kopya.at(yol) : "missing", d) << yol;
    }
}

// A source of many top-level folders, copied by several rsyncs side by side: each copy holds every
// item as the source has it, folders' times included (the top folder's too, whose folders other runs
// make), keeps the hard links between folders and between a folder and a top-level file, leaves out
// what an exclusion pattern names and a folder whose name holds pattern characters in, and the
// unchanged run links every file to the first copy.
TEST_P(YedeklemeOzellikTest, ASourceCopiedInPartsSideBySideHoldsEveryItemAndHardLink) {
    kur();
    TEST_DEPOSU_YOKSA_ATLA(*depo);
    for (int i = 0; i < 12; ++i) {
        const QString k = QStringLiteral("ev/Belgeler/k%1").arg(i, 2, 10, QChar('0'));
        ortam.dosya(k + "/f.txt", QByteArray::number(i));
        ortam.dosya(k + "/alt/g.txt", "g");
        ASSERT_TRUE(eskiZamanVer(ortam.yol(k + "/alt"), i));
    }
    ortam.dosya("ev/Belgeler/yildiz*[1]?/h.txt", "h");
    ortam.dosya("ev/Belgeler/build/x.o", "excluded by the default patterns");
    ASSERT_EQ(::link(yol8(kaynak + "/k00/f.txt").constData(), yol8(kaynak + "/k05/bag.txt").constData()), 0);
    ASSERT_EQ(::link(yol8(kaynak + "/a.txt").constData(), yol8(kaynak + "/k07/bag.txt").constData()), 0);
    for (const char* k : {"/k00", "/k05", "/k07", ""})
        ASSERT_TRUE(eskiZamanVer(kaynak + k, 100));

    ASSERT_EQ(ombrel({"--yedekle"}).kod, 0) << gunluk().toStdString();
    ASSERT_EQ(ombrel({"--yedekle"}).kod, 0) << gunluk().toStdString();
    ASSERT_EQ(ombrel({"--ac"}).kod, 0);
    const QStringList l = Kopyalar::liste();
    ASSERT_EQ(l.size(), 2);
    std::map<std::string, std::string> asil = OgeAgaci::oku(kaynak);
    asil.erase("/build");
    asil.erase("/build/x.o");
    std::map<std::string, ino_t> ilkDugum, ikinciDugum;
    for (const QString& c : l) {
        std::map<std::string, ino_t> dugum;
        const std::map<std::string, std::string> kopya =
            OgeAgaci::oku(Yol::yedekler() + "/" + c + "/Belgeler", &dugum);
        EXPECT_EQ(kopya.size(), asil.size()) << c.toStdString();
        for (const auto& [yol, d] : asil)
            EXPECT_EQ(kopya.count(yol) ? kopya.at(yol) : "missing", d) << c.toStdString() << yol;
        EXPECT_EQ(dugum.at("/k00/f.txt"), dugum.at("/k05/bag.txt")) << c.toStdString();
        EXPECT_EQ(dugum.at("/a.txt"), dugum.at("/k07/bag.txt")) << c.toStdString();
        (c == l[0] ? ilkDugum : ikinciDugum) = dugum;
    }
    EXPECT_EQ(ikinciDugum, ilkDugum);
    ombrel({"--kapat"});
}

// The source changes after the run's walk and before its copy, as it may while the question waits
// for hours (here the before-backup command, which runs in that span, changes it): a hard link made
// between folders that different runs would copy, and one between a folder and a new top-level file,
// a folder made a file and another a symbolic link, one renamed and one deleted. The copy holds every
// item as one rsync of the source makes it, each link one file, each name copied once, and the result
// says nothing of files deleted during the backup.
TEST_P(YedeklemeOzellikTest, ChangesMadeBeforeTheCopyAreCopiedAsOneRsyncCopiesThem) {
    kur();
    TEST_DEPOSU_YOKSA_ATLA(*depo);
    for (int i = 0; i < 8; ++i) {
        const QString k = QStringLiteral("ev/Belgeler/k%1").arg(i, 2, 10, QChar('0'));
        ortam.dosya(k + "/f.txt", QByteArray::number(i));
        ortam.dosya(k + "/alt/g.txt", "g");
    }
    const QString betik =
        ortam.dosya("once.sh", QStringLiteral("#!/bin/sh\nset -e\ncd '%1'\nln k00/f.txt k07/bag.txt\n"
                                              "ln k01/f.txt ust-bag.txt\nrm -rf k03\necho dosya > k03\n"
                                              "rm -rf k04\nln -s k02 k04\nmv k05 k05-yeni\nrm -rf k06\n")
                                   .arg(kaynak)
                                   .toUtf8());
    ASSERT_EQ(::chmod(yol8(betik).constData(), 0755), 0);
    depo->ayarlar().onceKomut = betik;
    depo->ayarlariKaydet();

    ASSERT_EQ(ombrel({"--yedekle"}, {{"OMBREL_PARCALAR", QStringLiteral("4")}}).kod, 0)
        << gunluk().toStdString();
    const QJsonObject sonuc = jsonDegerOku(Yol::durum() + "/sonuc.json")->toObject();
    EXPECT_EQ(sonuc.value("tur").toString(), "tamam") << sonuc.value("aciklama").toString().toStdString();
    EXPECT_FALSE(sonuc.value("aciklama").toString().contains("deleted"));
    EXPECT_FALSE(gunluk().contains("link_stat")) << gunluk().toStdString();
    EXPECT_TRUE(gunluk().contains("Copy of Belgeler: ")) << gunluk().toStdString();
    ASSERT_EQ(ombrel({"--ac", "--yaz"}).kod, 0);
    const QStringList l = Kopyalar::liste();
    ASSERT_EQ(l.size(), 1);
    const QString dogrudan = Yol::mnt() + "/dogrudan/Belgeler";
    ASSERT_TRUE(QDir().mkpath(Yol::mnt() + "/dogrudan"));
    ProgramIstegi istek;
    istek.program = "/usr/bin/rsync";
    istek.argumanlar = {"-rlptgo", "-D", "-H", "--sparse", "-A", "-X", kaynak + "/", dogrudan + "/"};
    const ProgramSonucu r = programCalistir(istek);
    ASSERT_EQ(r.kod, 0) << r.hata.toStdString();

    std::map<std::string, ino_t> bizimDugum, dogrudanDugum;
    const std::map<std::string, std::string> bizim =
        OgeAgaci::oku(Yol::yedekler() + "/" + l[0] + "/Belgeler", &bizimDugum);
    const std::map<std::string, std::string> dogrudanAgac = OgeAgaci::oku(dogrudan, &dogrudanDugum);
    const std::map<std::string, std::string> asil = OgeAgaci::oku(kaynak);
    // rsync gives a symbolic link the time it makes it.
    const auto bagZamansiz = [](std::string d) {
        if (d.rfind("mode 12", 0) != 0) return d;
        const size_t bas = d.find(" mtime "), son = d.find(' ', bas + 7);
        return bas == std::string::npos ? d : d.erase(bas, son - bas);
    };
    const auto ayni = [&](const std::map<std::string, std::string>& agac) {
        EXPECT_EQ(bizim.size(), agac.size());
        for (const auto& [yol, d] : agac)
            EXPECT_EQ(bizim.count(yol) ? bagZamansiz(bizim.at(yol)) : "missing", bagZamansiz(d)) << yol;
    };
    ayni(dogrudanAgac);
    ayni(asil);
    EXPECT_EQ(bizimDugum.at("/k00/f.txt"), bizimDugum.at("/k07/bag.txt"));
    EXPECT_EQ(bizimDugum.at("/k01/f.txt"), bizimDugum.at("/ust-bag.txt"));
    EXPECT_EQ(dogrudanDugum.at("/k00/f.txt"), dogrudanDugum.at("/k07/bag.txt"));
    // Each name once: the figures count the files one rsync counts (the regular files and links).
    const std::vector<KopyaBilgisi> bilgiler = Kopyalar::bilgiler();
    ombrel({"--kapat"});
    ASSERT_EQ(bilgiler.size(), 1u);
    qint64 dosyalar = 0;
    for (const auto& [yol, d] : asil) {
        const QFileInfo f(kaynak + QString::fromStdString(yol));
        if (f.isSymLink() || f.isFile()) ++dosyalar;
    }
    EXPECT_EQ(bilgiler[0].dosyaSayisi, dosyalar);
}

// A computer that lets the run keep one processor busy (here the test setting) copies each source by
// one rsync, which holds every item and hard link as the source has them.
TEST_P(YedeklemeOzellikTest, WithOneProcessorASourceIsCopiedByOneRsync) {
    kur();
    TEST_DEPOSU_YOKSA_ATLA(*depo);
    for (int i = 0; i < 6; ++i)
        ortam.dosya(QStringLiteral("ev/Belgeler/k%1/f.txt").arg(i), QByteArray::number(i));
    ASSERT_EQ(::link(yol8(kaynak + "/k0/f.txt").constData(), yol8(kaynak + "/k4/bag.txt").constData()), 0);

    ASSERT_EQ(ombrel({"--yedekle"}, {{"OMBREL_PARCALAR", QStringLiteral("1")}}).kod, 0)
        << gunluk().toStdString();
    EXPECT_TRUE(gunluk().contains("Copy of Belgeler: 1 run(s) side by side (up to 1), 0 of 0 top-level"))
        << gunluk().toStdString();
    ASSERT_EQ(ombrel({"--ac"}).kod, 0);
    const QStringList l = Kopyalar::liste();
    ASSERT_EQ(l.size(), 1);
    std::map<std::string, ino_t> dugum;
    const std::map<std::string, std::string> kopya =
        OgeAgaci::oku(Yol::yedekler() + "/" + l[0] + "/Belgeler", &dugum);
    ombrel({"--kapat"});
    const std::map<std::string, std::string> asil = OgeAgaci::oku(kaynak);
    EXPECT_EQ(kopya.size(), asil.size());
    for (const auto& [yol, d] : asil)
        EXPECT_EQ(kopya.count(yol) ? kopya.at(yol) : "missing", d) << yol;
    EXPECT_EQ(dugum.at("/k0/f.txt"), dugum.at("/k4/bag.txt"));
}

// rsync takes two times of one second for the same when it compares folders: an unfinished copy
// that holds every item of its source already, its folders' times less than a second from their
// sources' (the before-backup command leaves it so, as a copy whose folders were made in the second
// their sources last changed has them), gets each folder's time to the nanosecond, the top one's too.
TEST_P(YedeklemeOzellikTest, AFolderWhoseTimeDiffersWithinTheSecondGetsItsSourcesTime) {
    kur();
    TEST_DEPOSU_YOKSA_ATLA(*depo);
    ortam.dosya("ev/Belgeler/alt/b.txt", "b\n");
    const struct timespec kaynakta[2] = {{1600000000, 500000000}, {1600000000, 500000000}};
    for (const QString& k : {kaynak + "/alt", kaynak})
        ASSERT_EQ(::utimensat(AT_FDCWD, yol8(k).constData(), kaynakta, AT_SYMLINK_NOFOLLOW), 0);
    const QString betik = ortam.dosya(
        "once.sh", QStringLiteral("#!/bin/sh\nset -e\nmkdir -p '%1/Belgeler'\ncp -a '%2/.' '%1/Belgeler'\n"
                                  "touch -d @1600000000.1 '%1/Belgeler/alt' '%1/Belgeler'\n")
                       .arg(Yol::devam(), kaynak)
                       .toUtf8());
    ASSERT_EQ(::chmod(yol8(betik).constData(), 0755), 0);
    depo->ayarlar().onceKomut = betik;
    depo->ayarlariKaydet();

    ASSERT_EQ(ombrel({"--yedekle"}).kod, 0) << gunluk().toStdString();
    ASSERT_TRUE(gunluk().contains("Before-backup command done")) << gunluk().toStdString();
    ASSERT_EQ(ombrel({"--ac"}).kod, 0);
    const QStringList l = Kopyalar::liste();
    ASSERT_EQ(l.size(), 1);
    for (const char* k : {"/alt", ""}) {
        const struct stat st = durum(Yol::yedekler() + "/" + l[0] + "/Belgeler" + k);
        EXPECT_EQ(st.st_mtim.tv_sec, 1600000000) << k;
        EXPECT_EQ(st.st_mtim.tv_nsec, 500000000) << k;
    }
    ombrel({"--kapat"});
}

// A copy whose folder cannot be made (the before-backup command leaves a file in its place) fails
// once, saying why once, however many runs the source's folders would have been copied by.
TEST_P(YedeklemeOzellikTest, ACopyWhoseFolderCannotBeMadeSaysWhyOnce) {
    kur();
    TEST_DEPOSU_YOKSA_ATLA(*depo);
    for (int i = 0; i < 8; ++i)
        ortam.dosya(QStringLiteral("ev/Belgeler/k%1/f.txt").arg(i), "f\n");
    const QString betik = ortam.dosya(
        "once.sh",
        QStringLiteral("#!/bin/sh\nset -e\nmkdir -p '%1'\nrm -rf '%1/Belgeler'\necho > '%1/Belgeler'\n")
            .arg(Yol::devam())
            .toUtf8());
    ASSERT_EQ(::chmod(yol8(betik).constData(), 0755), 0);
    depo->ayarlar().onceKomut = betik;
    depo->ayarlariKaydet();

    EXPECT_NE(ombrel({"--yedekle"}).kod, 0) << gunluk().toStdString();
    const QString teknik = jsonDegerOku(Yol::durum() + "/sonuc.json")->toObject().value("teknik").toString();
    EXPECT_EQ(teknik.count("Not a directory"), 1) << teknik.toStdString();
    ombrel({"--kapat"});
}
