// The system's notice that it powers off, on a private bus where the test plays logind: only the
// notice that the shutdown begins is passed on, and it reaches the listener on its own thread.

#include "platform/KapanisSinyalleri.h"

#include "tests/support/GeciciOrtam.h"
#include "tests/support/OzelVeriYolu.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

TEST(KapanisSinyalleriTest, OnlyTheShutdownsBeginningIsPassedOn) {
    GeciciOrtam o;
    OzelVeriYolu yol(o.kok());
    if (yol.hata()) GTEST_SKIP() << yol.hata()->toStdString();
    QDBusConnection logind = QDBusConnection::connectToBus(yol.adres(), QStringLiteral("sahte-logind"));
    ASSERT_TRUE(logind.isConnected());
    ASSERT_TRUE(logind.registerService(QStringLiteral("org.freedesktop.login1")));

    QObject baglam;
    int kac = 0;
    bool buradan = false;
    KapanisSinyalleri::kapanisiDinle(
        &baglam,
        [&] {
            ++kac;
            buradan = QThread::currentThread() == baglam.thread();
        },
        yol.istemci());
    auto duyur = [&](bool basliyor) {
        QDBusMessage m = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                                    QStringLiteral("org.freedesktop.login1.Manager"),
                                                    QStringLiteral("PrepareForShutdown"));
        m << basliyor;
        ASSERT_TRUE(logind.send(m));
    };
    // The end of a cancelled shutdown, then its beginning: the notices arrive in order, so one call
    // after both means the first was left out.
    duyur(false);
    duyur(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return kac >= 1; }));
    EXPECT_EQ(kac, 1);
    EXPECT_TRUE(buradan);
    QDBusConnection::disconnectFromBus(QStringLiteral("sahte-logind"));
}
