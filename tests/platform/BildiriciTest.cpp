// A notification as the desktop's service receives it, on a private bus: one Notify call of the
// notification service's argument types with the body escaped, and false whenever nobody took it.

#include "platform/Bildirici.h"
#include "tests/support/GeciciOrtam.h"
#include "tests/support/OzelVeriYolu.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QMutex>
#include <gtest/gtest.h>

namespace {

// Records each call it gets; answers Notify with an id, or with an error when `reddet`.
class KaydedenServis final : public QDBusVirtualObject {
public:
    KaydedenServis(QList<QDBusMessage>& gelenler, QMutex& kilit, bool reddet)
        : gelenler_(gelenler), kilit_(kilit), reddet_(reddet) {}
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& mesaj, const QDBusConnection& baglanti) override {
        {
            QMutexLocker l(&kilit_);
            gelenler_ << mesaj;
        }
        if (reddet_)
            baglanti.send(mesaj.createErrorReply(QDBusError::AccessDenied, QStringLiteral("no")));
        else
            baglanti.send(mesaj.createReply(QVariantList{QVariant::fromValue(uint(7))}));
        return true;
    }

private:
    QList<QDBusMessage>& gelenler_;
    QMutex& kilit_;
    bool reddet_;
};

} // namespace

TEST(BildiriciTest, ANotificationIsOneNotifyCallWithItsBodyEscaped) {
    for (const bool reddet : {false, true}) {
        SCOPED_TRACE(reddet ? "the service refuses" : "the service takes it");
        QList<QDBusMessage> gelenler; // outlive the bus that serves them
        QMutex kilit;
        GeciciOrtam ortam;
        OzelVeriYolu yol(ortam.kok());
        if (yol.hata()) GTEST_SKIP() << yol.hata()->toStdString();
        ASSERT_TRUE(yol.sun(QStringLiteral("org.freedesktop.Notifications"),
                            QStringLiteral("/org/freedesktop/Notifications"),
                            [&] { return std::make_unique<KaydedenServis>(gelenler, kilit, reddet); }));
        const auto bildirici = veriYoluBildiricisi(yol.istemci());
        // The wait only bounds a hang: a loaded machine may take seconds to let the bus's thread answer.
        EXPECT_EQ(
            bildirici->gonder(QStringLiteral("Dravik Ombrel"), QStringLiteral("<b>disk</b> & \"ğ\""), 120000),
            !reddet);
        QMutexLocker l(&kilit);
        ASSERT_EQ(gelenler.size(), 1); // no introspection before it
        const QDBusMessage& m = gelenler.first();
        EXPECT_EQ(m.interface(), QStringLiteral("org.freedesktop.Notifications"));
        EXPECT_EQ(m.member(), QStringLiteral("Notify"));
        EXPECT_EQ(m.signature(), QStringLiteral("susssasa{sv}i"));
        const QVariantList a = m.arguments();
        ASSERT_EQ(a.size(), 8);
        EXPECT_EQ(a[0].toString(), QStringLiteral("Dravik Ombrel"));
        EXPECT_EQ(a[3].toString(), QStringLiteral("Dravik Ombrel"));
        EXPECT_EQ(a[4].toString(), QStringLiteral("&lt;b&gt;disk&lt;/b&gt; &amp; &quot;ğ&quot;"));
        EXPECT_EQ(a[7].toInt(), -1);
    }
}

TEST(BildiriciTest, WithoutAServiceOnTheBusNothingIsShown) {
    GeciciOrtam ortam;
    // The bus could start a system's notification daemon: the user's own service file hides it,
    // and its program ends at once.
    ortam.dosya("ev/.local/share/dbus-1/services/org.freedesktop.Notifications.service",
                "[D-BUS Service]\nName=org.freedesktop.Notifications\nExec=/bin/false\n");
    OzelVeriYolu bos(ortam.kok());
    if (bos.hata()) GTEST_SKIP() << bos.hata()->toStdString();
    EXPECT_FALSE(veriYoluBildiricisi(bos.istemci())
                     ->gonder(QStringLiteral("Dravik Ombrel"), QStringLiteral("x"), 5000));
    EXPECT_FALSE(veriYoluBildiricisi(QDBusConnection(QStringLiteral("bagli-degil")))
                     ->gonder(QStringLiteral("Dravik Ombrel"), QStringLiteral("x"), 5000));
}
