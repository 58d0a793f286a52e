// What a real disk backup keeps of its sources besides contents, modes, owners and times: extended
// attributes, access control lists, hard links within a source, FIFOs, sockets, device nodes and the
// holes of sparse files, and what it says about what the encrypted image cannot hold. Real volume,
// image and rsync, through the built executable.

#include "core/Dosya.h"
#include "core/Json.h"
#include "core/Kopyalar.h"
#include "core/Yol.h"
#include "tests/support/GeciciOrtam.h"
#include "tests/support/Program.h"
#include "tests/support/TestDepo.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <fcntl.h>
#include <gtest/gtest.h>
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
// others nothing.
QByteArray erisimListesi() {
    QByteArray b;
    auto ekle = [&b](quint16 etiket, quint16 izin, quint32 kimlik) {
        b.append(reinterpret_cast<const char*>(&etiket), 2);
        b.append(reinterpret_cast<const char*>(&izin), 2);
        b.append(reinterpret_cast<const char*>(&kimlik), 4);
    };
    const quint32 surum = 2;
    b.append(reinterpret_cast<const char*>(&surum), 4);
    ekle(0x01, 6, 0xffffffff); // owner
    ekle(0x02, 4, 1234);       // a named user
    ekle(0x04, 4, 0xffffffff); // group
    ekle(0x10, 4, 0xffffffff); // mask
    ekle(0x20, 0, 0xffffffff); // others
    return b;
}

// The file capability "cap_net_raw=ep" in its attribute form (revision 2).
const QByteArray yetenek = QByteArray::fromHex("0100000200200000000000000000000000000000");

struct stat durum(const QString& yol) {
    struct stat st {};
    ::lstat(yol8(yol).constData(), &st);
    return st;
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
