#include "ui/main/GeciciKopya.h"
#include "core/Dosya.h"
#include "core/Gunluk.h"
#include "core/Yol.h"
#include "tests/support/GeciciOrtam.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <atomic>
#include <optional>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

mode_t kip(const QString& yol) {
    struct stat st {};
    if (::lstat(QFile::encodeName(yol).constData(), &st) != 0) return 0;
    return st.st_mode;
}

} // namespace

// The folder never lies in a place another local user can prepare: with no runtime folder it is
// still the state folder's own, 0700, and made fresh.
TEST(GeciciKopyaTest, TheFolderIsAPrivateFolderOfTheStateFolderEvenWithoutARuntimeFolder) {
    GeciciOrtam ortam;
    ortam.ayarla("XDG_RUNTIME_DIR", std::nullopt);
    ortam.ayarla("TMPDIR", ortam.yol("tmp"));
    const auto k = GeciciKopya::klasor();
    ASSERT_TRUE(k.has_value());
    EXPECT_EQ(*k, Yol::durum() + "/gecici");
    EXPECT_EQ(kip(*k), S_IFDIR | 0700);
    EXPECT_EQ(kip(Yol::durum()) & 07777, 0700u);
    EXPECT_FALSE(QFileInfo::exists(ortam.yol("tmp")));
    const auto hedef = GeciciKopya::hedefYolu("/a/b/Resim.png");
    ASSERT_TRUE(hedef.has_value());
    EXPECT_TRUE(hedef->startsWith(*k + "/Ombrel-")) << hedef->toStdString();
    EXPECT_TRUE(hedef->endsWith("-Resim.png"));
    // Emptying makes nothing: after an uninstall moved the state folder away, it stays away.
    ASSERT_TRUE(QDir(Yol::durum()).removeRecursively());
    GeciciKopya::temizle();
    EXPECT_FALSE(QFileInfo::exists(Yol::durum()));
}

// What stands at the folder's place is taken only as a folder of the user's with mode 0700; a
// refused one gets no copy and is never emptied, and a link inside is removed, not followed.
TEST(GeciciKopyaTest, ALinkAForeignFolderOrAnOpenFolderIsRefusedAndNothingBehindALinkIsEmptied) {
    struct Durum {
        const char* ad;
        bool kokGerekir;
        std::function<void(const QString& klasor, const QString& kurban)> hazirla;
        bool kabul;
    };
    const std::vector<Durum> durumlar = {
        {"a link to a folder of the user's", false,
         [](const QString& k, const QString& kurban) { QFile::link(kurban, k); }, false},
        {"a dangling link", false, [](const QString& k, const QString&) { QFile::link("/nowhere/x", k); },
         false},
        {"a file", false,
         [](const QString& k, const QString&) {
             QFile f(k);
             f.open(QIODevice::WriteOnly);
         },
         false},
        {"a folder of another user", true,
         [](const QString& k, const QString&) {
             QDir().mkpath(k);
             ::chmod(QFile::encodeName(k).constData(), 0700);
             ASSERT_EQ(::chown(QFile::encodeName(k).constData(), 65534, 65534), 0);
         },
         false},
        {"a folder others may enter", false,
         [](const QString& k, const QString&) {
             QDir().mkpath(k);
             ::chmod(QFile::encodeName(k).constData(), 0755);
         },
         false},
        {"the user's own folder holding a link to the user's files", false,
         [](const QString& k, const QString& kurban) {
             QDir().mkpath(k + "/salt-okunur/alt");
             QFile f(k + "/salt-okunur/alt/x");
             f.open(QIODevice::WriteOnly);
             f.close();
             ::chmod(QFile::encodeName(k).constData(), 0700);
             ::chmod(QFile::encodeName(k + "/salt-okunur").constData(), 0500);
             QFile::link(kurban, k + "/bag");
             QFile::link(kurban + "/belge.txt", k + "/dosya-bagi");
         },
         true},
    };
    for (const Durum& d : durumlar) {
        SCOPED_TRACE(d.ad);
        if (d.kokGerekir && ::getuid() != 0) {
            std::cout << "skipped (" << d.ad << "): only root can give a folder to another user\n";
            continue;
        }
        GeciciOrtam ortam;
        const QString kurban = ortam.dosya("ev/Belgeler/belge.txt", "the user's own file");
        const QString kurbanKlasoru = QFileInfo(kurban).absolutePath();
        ASSERT_TRUE(Dosya::ozelKlasor(Yol::durum()));
        const QString k = Yol::durum() + "/gecici";
        d.hazirla(k, kurbanKlasoru);
        const mode_t once = kip(k);

        const auto sonuc = GeciciKopya::klasor();
        EXPECT_EQ(sonuc.has_value(), d.kabul);
        EXPECT_EQ(GeciciKopya::hedefYolu(kurban).has_value(), d.kabul);
        GeciciKopya::temizle();
        // The user's files behind any link are whole.
        EXPECT_TRUE(QFile::exists(kurban));
        EXPECT_EQ(QDir(kurbanKlasoru).entryList(QDir::Files), QStringList{"belge.txt"});
        if (d.kabul) {
            EXPECT_TRUE(
                QDir(k).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
        } else {
            EXPECT_EQ(kip(k), once); // left as it stood
            EXPECT_TRUE(Dosya::oku(Yol::gunluk()).value_or("").contains("temporary copies is refused"));
        }
    }
}

// Opening a copy puts it in the private folder, opens it off the main thread and hands its path and
// whether a program took it over on the main thread.
TEST(GeciciKopyaTest, ACopyIsMadeInThePrivateFolder) {
    GeciciOrtam ortam;
    const QString kaynak = ortam.dosya("kopya/Rapor.txt", "rapor");
    QObject baglam;
    QString acilan;
    std::optional<bool> acildi;
    QThread* ana = QThread::currentThread();
    std::atomic<bool> anaIpte = false;
    GeciciKopya::ac(
        &baglam, kaynak,
        [&](const QString&) {
            anaIpte = QThread::currentThread() == ana;
            return false;
        },
        [&](const QString& y, bool a) {
            acilan = y;
            acildi = a;
        });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !acilan.isEmpty(); }, 20000));
    EXPECT_FALSE(anaIpte.load()) << "the opener may wait for the desktop";
    EXPECT_EQ(acildi, false);
    EXPECT_EQ(GeciciKopya::acilamadi(kaynak),
              QString::fromUtf8("No program could open “Rapor.txt”: none is set for this kind of file."));
    EXPECT_TRUE(acilan.startsWith(Yol::durum() + "/gecici/Ombrel-")) << acilan.toStdString();
    EXPECT_EQ(Dosya::oku(acilan), QString("rapor"));
    GeciciKopya::temizle();
    EXPECT_FALSE(QFile::exists(acilan));
}
