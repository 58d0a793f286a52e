// The modes of the folders a copy holds open for their owner: the record of a copy, and opening the
// folders of a copy that holds them closed.

#include "core/KlasorKipleri.h"

#include "core/Kopyalar.h"
#include "core/Yol.h"
#include "tests/support/GeciciOrtam.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int kip(const QString& yol) {
    struct stat st {};
    return ::lstat(QFile::encodeName(yol).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

void kipVer(const QString& yol, int k) {
    ASSERT_EQ(::chmod(QFile::encodeName(yol).constData(), static_cast<mode_t>(k)), 0) << yol.toStdString();
}

} // namespace

// Every folder that denies its owner reading or searching it is given both, however deep and below
// however closed a folder; the others keep their modes, and a symbolic link is not followed.
TEST(KlasorKipleriTest, OpeningACopyGivesReadAndSearchToItsClosedFoldersAndKeepsTheirModes) {
    GeciciOrtam o;
    const QString k = o.yol("kopya");
    o.dosya("kopya/a/b/c/x.txt", "x");
    o.dosya("disari/y/z.txt", "z");
    QDir().mkpath(k + "/d");
    QDir().mkpath(k + "/e");
    ASSERT_TRUE(QFile::link(o.yol("disari/y"), k + "/bag"));
    kipVer(o.yol("disari/y"), 0);
    kipVer(k + "/a/b/c", 0755);
    kipVer(k + "/a/b", 0100);
    kipVer(k + "/a", 0);
    kipVer(k + "/d", 0555);
    kipVer(k + "/e", 0200);

    const KlasorKipleri::Kipler kipler = KlasorKipleri::ac(k);
    EXPECT_EQ(kipler, (KlasorKipleri::Kipler{{"a", 0}, {"a/b", 0100}, {"e", 0200}}));
    EXPECT_EQ(kip(k + "/a"), 0500);
    EXPECT_EQ(kip(k + "/a/b"), 0500);
    EXPECT_EQ(kip(k + "/a/b/c"), 0755);
    EXPECT_EQ(kip(k + "/d"), 0555);
    EXPECT_EQ(kip(k + "/e"), 0700);
    EXPECT_EQ(kip(o.yol("disari/y")), 0);
    EXPECT_TRUE(KlasorKipleri::ac(k).empty());
}

// The record of a dated copy in the image's meta folder: read back as written, gone with the copy's
// removal, none for a name that is no dated copy or a value that is no mode.
TEST(KlasorKipleriTest, ARecordIsReadBackOnlyForADatedCopyAndWholeModes) {
    GeciciOrtam o;
    const QString ad = QStringLiteral("2024-03-05_143000");
    EXPECT_FALSE(KlasorKipleri::oku(ad));
    ASSERT_FALSE(KlasorKipleri::yaz(ad, {}));
    EXPECT_EQ(KlasorKipleri::oku(ad), KlasorKipleri::Kipler{});
    ASSERT_FALSE(KlasorKipleri::yaz(ad, {{"Belgeler/kapali", 0}, {"Belgeler/ö ü", 0310}}));
    EXPECT_EQ(KlasorKipleri::oku(ad),
              (KlasorKipleri::Kipler{{"Belgeler/kapali", 0}, {"Belgeler/ö ü", 0310}}));
    EXPECT_TRUE(KlasorKipleri::yaz(QStringLiteral("../x"), {}));
    EXPECT_FALSE(KlasorKipleri::oku(QStringLiteral("sunucu 1a2b3c4d")));
    for (const char* bozuk : {R"({"kipler": {"a": 4096}})", R"({"kipler": {"a": 1.5}})",
                              R"({"kipler": {"a": "0"}})", R"({"kipler": []})", "{"}) {
        QFile f(Kopyalar::metaKlasoru() + "/" + ad + ".kipler.json");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bozuk);
        f.close();
        EXPECT_FALSE(KlasorKipleri::oku(ad)) << bozuk;
    }
    KlasorKipleri::sil(ad);
    EXPECT_FALSE(QFile::exists(Kopyalar::metaKlasoru() + "/" + ad + ".kipler.json"));
}
