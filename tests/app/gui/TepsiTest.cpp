// The tray and the hidden start on a real X server (Xvfb): with a status-notifier host on a private
// session bus the application puts its icon there and shows no window; without one, and when the
// host goes away while it runs, the main window opens minimized instead of leaving nothing.

#include "tests/support/GeciciOrtam.h"
#include "tests/support/Program.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>
#include <signal.h>

namespace {

// The desktop's side of the tray: org.kde.StatusNotifierWatcher with one registered host.
class Gozlemci : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostVar)
    Q_PROPERTY(int ProtocolVersion READ surum)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ ogeler)
public:
    QStringList kayitlar; // "<sender> <service or path>"
    bool hostVar() const { return true; }
    int surum() const { return 0; }
    QStringList ogeler() const { return kayitlar; }
public slots:
    void RegisterStatusNotifierItem(const QString& servis) { kayitlar << servis; }
    void RegisterStatusNotifierHost(const QString&) {}
};

// A session bus of its own, for this test and the application it starts.
class OzelOturum {
public:
    OzelOturum() {
        p_.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                 QStringLiteral("--print-address")});
        if (!p_.waitForStarted() || !p_.waitForReadyRead(10000)) return;
        adres_ = QString::fromUtf8(p_.readLine()).trimmed();
    }
    ~OzelOturum() {
        QDBusConnection::disconnectFromBus(QStringLiteral("tepsi-testi"));
        p_.terminate();
        p_.waitForFinished();
    }
    const QString& adres() const { return adres_; }

private:
    QProcess p_;
    QString adres_;
};

// The application under xvfb-run, hidden, quitting by itself after `saniye`.
class XUygulamasi {
public:
    XUygulamasi(const GeciciOrtam& o, const QString& oturum, int saniye)
        : gunluk_(o.yol(QStringLiteral("duzen.log"))) {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        e.insert(QStringLiteral("OMBREL_DURUM"), o.durum());
        e.insert(QStringLiteral("OMBREL_DUZEN_GUNLUGU"), gunluk_);
        e.insert(QStringLiteral("OMBREL_KAPAT_SN"), QString::number(saniye));
        e.insert(QStringLiteral("XDG_RUNTIME_DIR"), o.yol(QStringLiteral("run")));
        QDir().mkpath(o.yol(QStringLiteral("run")));
        QFile::setPermissions(o.yol(QStringLiteral("run")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        if (oturum.isEmpty())
            e.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                     QStringLiteral("unix:path=") + o.yol(QStringLiteral("yok")));
        else
            e.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), oturum);
        p_.setProcessEnvironment(e);
        p_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p_.start(QStringLiteral("xvfb-run"),
                 {QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1280x800x24"),
                  ombrelYolu(), QStringLiteral("--gizli")});
        p_.waitForStarted();
    }
    ~XUygulamasi() {
        if (p_.state() != QProcess::NotRunning && !p_.waitForFinished(20000)) {
            p_.kill();
            p_.waitForFinished();
        }
    }
    QStringList satirlar() const { return duzenSatirlari(gunluk_); }
    bool bekle(const QString& s, int ms = 20000) const {
        return QTest::qWaitFor([&] { return satirlar().contains(s); }, ms);
    }
    int bitis() {
        if (!p_.waitForFinished(30000)) return -1;
        return p_.exitCode();
    }

private:
    QString gunluk_;
    QProcess p_;
};

const QString tepsiYok = QStringLiteral("tepsi yok: ana pencere simge durumunda");

bool xvfbYok() {
    return QStandardPaths::findExecutable(QStringLiteral("xvfb-run")).isEmpty() ||
           QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty();
}

} // namespace

TEST(TepsiTest, WithoutATrayAHiddenStartOpensTheMainWindowMinimized) {
    if (xvfbYok()) GTEST_SKIP() << "Xvfb is not installed (scripts/setup installs it)";
    GeciciOrtam o;
    XUygulamasi u(o, {}, 4);
    EXPECT_TRUE(u.bekle(tepsiYok)) << u.satirlar().join('|').toStdString();
    EXPECT_EQ(u.bitis(), 0);
    EXPECT_TRUE(u.satirlar().contains(QStringLiteral("kapanis")));
}

TEST(TepsiTest, TheIconGoesToTheTrayAndTheWindowComesWhenTheTrayGoesAway) {
    if (xvfbYok()) GTEST_SKIP() << "Xvfb is not installed (scripts/setup installs it)";
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
        GTEST_SKIP() << "dbus-daemon is not installed";
    GeciciOrtam o;
    OzelOturum oturum;
    ASSERT_FALSE(oturum.adres().isEmpty()) << "no private session bus";
    QDBusConnection bag = QDBusConnection::connectToBus(oturum.adres(), QStringLiteral("tepsi-testi"));
    ASSERT_TRUE(bag.isConnected());
    Gozlemci gozlemci;
    ASSERT_TRUE(bag.registerObject(QStringLiteral("/StatusNotifierWatcher"), &gozlemci,
                                   QDBusConnection::ExportAllContents));
    ASSERT_TRUE(bag.registerService(QStringLiteral("org.kde.StatusNotifierWatcher")));

    XUygulamasi u(o, oturum.adres(), 14);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !gozlemci.kayitlar.isEmpty(); }, 20000))
        << "the icon never registered with the tray: " << u.satirlar().join('|').toStdString();
    // The item's own object tells what the tray shows.
    const QString servis = gozlemci.kayitlar.first();
    QDBusMessage soru = QDBusMessage::createMethodCall(servis, QStringLiteral("/StatusNotifierItem"),
                                                       QStringLiteral("org.freedesktop.DBus.Properties"),
                                                       QStringLiteral("Get"));
    soru << QStringLiteral("org.kde.StatusNotifierItem") << QStringLiteral("Title");
    // The application may be asking this process at the same moment: events run while waiting.
    const QDBusMessage cevap = bag.call(soru, QDBus::BlockWithGui, 5000);
    ASSERT_EQ(cevap.type(), QDBusMessage::ReplyMessage) << cevap.errorMessage().toStdString();
    EXPECT_EQ(cevap.arguments().value(0).value<QDBusVariant>().variant().toString(),
              QStringLiteral("Dravik Ombrel"));
    EXPECT_FALSE(u.satirlar().contains(tepsiYok)) << "with a tray, a hidden start shows no window";

    // The desktop restarts: its tray is gone, and the hidden application shows its window.
    ASSERT_TRUE(bag.unregisterService(QStringLiteral("org.kde.StatusNotifierWatcher")));
    EXPECT_TRUE(u.bekle(tepsiYok, 12000)) << u.satirlar().join('|').toStdString();
    EXPECT_EQ(u.bitis(), 0);
}

#include "TepsiTest.moc"
