/*
 * One synchronous property read decides the answer. Nothing is cached, so each olculu() call asks
 * the bus again and can block its caller. A failed call and a real "not metered" both come back as
 * false, so the caller cannot tell them apart.
 */
#include "platform/linux/NetworkManagerAgDurumu.h"

#include <QDBusMessage>
#include <QDBusVariant>
#include <QVariant>

namespace {
// NetworkManager's NMMetered values that mean "metered": yes (1) and guessed yes (3).
constexpr uint olcuEvet = 1;
constexpr uint olcuTahminEvet = 3;
} // namespace

NetworkManagerAgDurumu::NetworkManagerAgDurumu(QDBusConnection baglanti, int sureMs)
    : baglanti_(std::move(baglanti)), sureMs_(sureMs) {}

bool NetworkManagerAgDurumu::olculu() {
    if (!baglanti_.isConnected()) return false;
    QDBusMessage istek = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.NetworkManager"), QStringLiteral("/org/freedesktop/NetworkManager"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    istek << QStringLiteral("org.freedesktop.NetworkManager") << QStringLiteral("Metered");
    // Blocks this thread without an event loop, at most sureMs_.
    QDBusMessage cevap = baglanti_.call(istek, QDBus::Block, sureMs_);
    if (cevap.type() != QDBusMessage::ReplyMessage || cevap.arguments().isEmpty()) return false;
    QVariant deger = cevap.arguments().constFirst();
    // Properties.Get wraps its value in a D-Bus variant. Left wrapped, it would not convert to a
    // number, and a metered connection would read as not metered.
    if (deger.canConvert<QDBusVariant>()) deger = deger.value<QDBusVariant>().variant();
    bool tamam = false;
    const uint olcu = deger.toUInt(&tamam);
    // A reply of 1 or 3 gives true; 0, 2 or 4 gives false.
    return tamam && (olcu == olcuEvet || olcu == olcuTahminEvet);
}

std::unique_ptr<AgDurumu> sistemAgDurumu() {
    return std::make_unique<NetworkManagerAgDurumu>();
}
