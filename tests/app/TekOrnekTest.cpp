#include "app/TekOrnek.h"

#include "tests/support/GeciciOrtam.h"

#include <QCoreApplication>
#include <QFile>
#include <QDeadlineTimer>
#include <QDir>
#include <QtConcurrent>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

TEST(TekOrnekTest, ALaterStartHandsItsArgumentsToTheFirst) {
    GeciciOrtam o;
    const QString yol = *TekOrnek::soketYolu(o.durum());
    QList<QStringList> gelenler;
    TekOrnek::Sunucu ilk =
        TekOrnek::basla(yol, {QStringLiteral("a")}, [&](const QStringList& a) { gelenler << a; });
    ASSERT_TRUE(ilk.sunucu) << ilk.hata.toStdString();
    EXPECT_FALSE(ilk.devredildi);
    // The second start blocks on its socket: on a thread, while this one runs the first's loop.
    const QStringList ikinciArguman = {QStringLiteral("dravik-ombrel"), QStringLiteral("--gizli"),
                                       QStringLiteral("ğ ü \"x\"")};
    QFuture<bool> ikinci = QtConcurrent::run([&] { return TekOrnek::devret(yol, ikinciArguman); });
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
    TekOrnek::Sunucu s = TekOrnek::basla(yol, {}, {});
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
    o.ayarla("XDG_RUNTIME_DIR", std::nullopt);
    EXPECT_FALSE(TekOrnek::soketYolu(uzun)) << "no place that fits: the application runs alone";
}
