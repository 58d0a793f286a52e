// Whether notifications can be shown, asked of a private session bus: a service the bus can start only
// on paper (a daemon that needs a display the bus lacks), and a running one.

#include "platform/BildirimIzni.h"
#include "tests/support/GeciciOrtam.h"
#include "tests/support/OzelVeriYolu.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// A notification service that answers whatever it is asked with an empty reply.
class SahteBildirimServisi final : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& mesaj, const QDBusConnection& baglanti) override {
        baglanti.send(mesaj.createReply());
        return true;
    }
};

// A bus whose only notification service is the one a service file in the user's data folder
// starts with `program`.
struct Yol {
    GeciciOrtam ortam;
    std::unique_ptr<OzelVeriYolu> yol;
    explicit Yol(const QString& program) {
        // The user's own folder comes first: it hides any system file of the same name.
        const QString klasor = ortam.ev() + QStringLiteral("/.local/share/dbus-1/services");
        QDir().mkpath(klasor);
        QFile f(klasor + QStringLiteral("/org.freedesktop.Notifications.service"));
        if (f.open(QIODevice::WriteOnly))
            f.write("[D-BUS Service]\nName=org.freedesktop.Notifications\nExec=" + program.toUtf8() + "\n");
        f.close();
        yol = std::make_unique<OzelVeriYolu>(ortam.kok());
    }
};

} // namespace

// A service the bus can start only on paper (its daemon ends at once) is no service: the row says
// so instead of "On", and the start is not tried on every tick.
TEST(BildirimIzniTest, AServiceWhoseStartFailsIsNoService) {
    Yol y(QStringLiteral("/bin/false"));
    if (y.yol->hata()) GTEST_SKIP() << y.yol->hata()->toStdString();
    auto izin = veriYoluBildirimIzni(y.yol->istemci());
    EXPECT_FALSE(izin->servisVar());
    EXPECT_FALSE(izin->izinli());
    EXPECT_FALSE(izin->servisVar());
    // Started later by the desktop: found by its name.
    ASSERT_TRUE(y.yol->sun(QStringLiteral("org.freedesktop.Notifications"),
                           QStringLiteral("/org/freedesktop/Notifications"),
                           [] { return std::make_unique<SahteBildirimServisi>(); }));
    EXPECT_TRUE(izin->servisVar());
    EXPECT_TRUE(izin->izinli());
}
