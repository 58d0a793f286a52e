// Reading a copy back for the extended attributes rsync was to keep, on real files.

#include "engine/Ozellikler.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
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
