#include "app/lifecycle/TekOrnek.h"

#include "core/Dosya.h"
#include "core/Yol.h"
#include "tests/support/GeciciOrtam.h"

#include <QCoreApplication>
#include <QFile>
#include <QDeadlineTimer>
#include <QDir>
#include <QtConcurrent>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

TEST(TekOrnekTest, ALaterStartHandsItsArgumentsToTheFirst) {
    GeciciOrtam o;
    const QString yol = *TekOrnek::soketYolu(o.durum());
    QList<QStringList> gelenler;
    TekOrnek::Baslangic ilk =
        TekOrnek::basla(yol, {QStringLiteral("a")}, [&](const QStringList& a) { gelenler << a; });
    ASSERT_TRUE(ilk.sunucu) << ilk.hata.toStdString();
    EXPECT_FALSE(ilk.devredildi);
    // The second start blocks on its socket: on a thread, while this one runs the first's loop.
    const QStringList ikinciArguman = {QStringLiteral("dravik-ombrel"), QStringLiteral("--gizli"),
                                       QStringLiteral("ğ ü \"x\"")};
    // Copies: the start may still wait on its socket when a failed check ends the test.
    QFuture<bool> ikinci =
        QtConcurrent::run([yol, ikinciArguman] { return TekOrnek::devret(yol, ikinciArguman); });
    const QDeadlineTimer son(10000);
    while (!ikinci.isFinished() && !son.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_TRUE(ikinci.isFinished());
    EXPECT_TRUE(ikinci.result());
    ASSERT_EQ(gelenler.size(), 1);
    EXPECT_EQ(gelenler[0], ikinciArguman);
}

TEST(TekOrnekTest, ASocketLeftByAnEndedProcessIsTakenOver) {
    GeciciOrtam o;
    const QString yol = *TekOrnek::soketYolu(o.durum());
    QDir().mkpath(o.durum());
    // A socket file that nobody listens on any more.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un un = {};
    un.sun_family = AF_UNIX;
    const QByteArray adres = QFile::encodeName(yol);
    std::memcpy(un.sun_path, adres.constData(), static_cast<std::size_t>(adres.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&un), sizeof un), 0);
    ::close(fd);
    ASSERT_TRUE(QFile::exists(yol));
    EXPECT_FALSE(TekOrnek::devret(yol, {}, 500));
    TekOrnek::Baslangic s = TekOrnek::basla(yol, {}, {});
    EXPECT_TRUE(s.sunucu) << s.hata.toStdString();
    EXPECT_FALSE(s.devredildi);
}

TEST(TekOrnekTest, ALongStateFolderPathMovesTheSocketToTheRuntimeFolder) {
    GeciciOrtam o;
    o.ayarla("XDG_RUNTIME_DIR", o.yol(QStringLiteral("run")));
    const QString uzun = o.kok() + QLatin1Char('/') + QString(120, QLatin1Char('d'));
    const auto yol = TekOrnek::soketYolu(uzun);
    ASSERT_TRUE(yol);
    EXPECT_TRUE(yol->startsWith(o.yol(QStringLiteral("run/ombrel-")))) << yol->toStdString();
    EXPECT_EQ(TekOrnek::soketYolu(uzun), yol) << "the same folder always gives the same socket";
    EXPECT_EQ(*TekOrnek::soketYolu(o.durum()), o.durum() + QStringLiteral("/ornek.sock"));
    // Without a runtime folder: a short path in the user's own home folder, never a shared one.
    o.ayarla("XDG_RUNTIME_DIR", std::nullopt);
    const auto evde = TekOrnek::soketYolu(uzun);
    ASSERT_TRUE(evde);
    EXPECT_TRUE(evde->startsWith(o.ev() + QStringLiteral("/.ombrel-"))) << evde->toStdString();
    // Nowhere that fits: said once, in the log, and the application runs alone.
    o.ayarla("HOME", o.kok() + QLatin1Char('/') + QString(110, QLatin1Char('h')));
    EXPECT_FALSE(TekOrnek::soketYolu(uzun));
    EXPECT_TRUE(Dosya::oku(Yol::gunluk()).value_or("").contains("WARNING: no single instance"));
}

// An instance too busy to answer still holds its socket: a later start hands its arguments over and
// ends, and the busy one reads them when it is free.
TEST(TekOrnekTest, ABusyInstanceIsNotTakenForDead) {
    GeciciOrtam o;
    const QString yol = *TekOrnek::soketYolu(o.durum());
    QList<QStringList> gelenler;
    TekOrnek::Baslangic ilk = TekOrnek::basla(yol, {}, [&](const QStringList& a) { gelenler << a; });
    ASSERT_TRUE(ilk.sunucu) << ilk.hata.toStdString();
    struct stat once {};
    ASSERT_EQ(::lstat(QFile::encodeName(yol).constData(), &once), 0);
    // The first runs no event loop while the second starts: it is busy.
    TekOrnek::Baslangic ikinci = TekOrnek::basla(yol, {QStringLiteral("--gizli")}, {}, 300);
    EXPECT_TRUE(ikinci.devredildi);
    EXPECT_FALSE(ikinci.sunucu);
    struct stat sonra {};
    ASSERT_EQ(::lstat(QFile::encodeName(yol).constData(), &sonra), 0);
    EXPECT_EQ(sonra.st_ino, once.st_ino) << "the busy instance's socket was replaced";
    const QDeadlineTimer son(10000);
    while (gelenler.isEmpty() && !son.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_EQ(gelenler.size(), 1);
    EXPECT_EQ(gelenler[0], QStringList{QStringLiteral("--gizli")});
}

// An instance whose socket file was replaced by a later one's leaves the later one's file alone
// when it goes.
TEST(TekOrnekTest, AnInstanceRemovesOnlyTheSocketItMade) {
    GeciciOrtam o;
    const QString yol = *TekOrnek::soketYolu(o.durum());
    TekOrnek::Baslangic ilk = TekOrnek::basla(yol, {}, {});
    ASSERT_TRUE(ilk.sunucu) << ilk.hata.toStdString();
    ASSERT_TRUE(QFile::remove(yol));
    TekOrnek::Baslangic ikinci = TekOrnek::basla(yol, {}, {});
    ASSERT_TRUE(ikinci.sunucu) << ikinci.hata.toStdString();
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(yol).constData(), &st), 0);
    ilk.sunucu.reset();
    struct stat sonra {};
    ASSERT_EQ(::lstat(QFile::encodeName(yol).constData(), &sonra), 0) << "the later instance's socket went";
    EXPECT_EQ(sonra.st_ino, st.st_ino);
    EXPECT_TRUE(S_ISSOCK(sonra.st_mode));
    ikinci.sunucu.reset();
    EXPECT_FALSE(QFile::exists(yol)) << "its own socket goes with it";
}
