/*
 * Reads the running version from the package values and holds the fixed addresses of the maker's
 * pages. The tam() without parameters fetches both values and leaves the wording to the other
 * overload, which can format any given pair.
 */
#include "core/UygulamaBilgisi.h"

#include "platform/Masaustu.h"
#include "platform/Paket.h"

#include <QCoreApplication>

namespace UygulamaBilgisi {

QString surum() {
    return Paket::deger(QStringLiteral("CFBundleShortVersionString")).value_or(QStringLiteral("0"));
}
QString yapi() {
    return Paket::deger(QStringLiteral("CFBundleVersion")).value_or(QStringLiteral("0"));
}
bool erken() {
    // The dot matters: the fallback "0" for an unreadable version does not count as early, "0.9"
    // does and "10.0" does not.
    return surum().startsWith(QLatin1String("0."));
}

QString tam(const QString& s, const QString& y) {
    QString t = s + QStringLiteral(" (") + y + QStringLiteral(")");
    if (s.startsWith(QLatin1String("0.")))
        t += QStringLiteral(" \u2013 ") + QCoreApplication::translate("UygulamaBilgisi", "early version");
    return t;
}

QString tam() {
    return tam(surum(), yapi());
}

QUrl site() {
    // Parsed once, at the first call.
    static const QUrl u(QStringLiteral("https://dravik.com/"));
    return u;
}
QUrl yardim() {
    static const QUrl u(QStringLiteral("https://dravik.com/ombrel/"));
    return u;
}
QUrl gizlilik() {
    static const QUrl u(QStringLiteral("https://dravik.com/privacy/#ombrel"));
    return u;
}
QUrl impressum() {
    static const QUrl u(QStringLiteral("https://dravik.com/impressum/"));
    return u;
}
QString destekPostasi() {
    return QStringLiteral("support@dravik.com");
}

void ac(const QUrl& adres) {
    Masaustu::ac(adres.toString());
}

} // namespace UygulamaBilgisi
