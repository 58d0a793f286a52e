#pragma once
// What version of the application runs, and where its maker's pages are.

#include <QString>
#include <QUrl>

namespace UygulamaBilgisi {

QString surum(); // "CFBundleShortVersionString" of the install prefix, else "0"; read on every use
QString yapi();  // "CFBundleVersion", else "0"
bool erken();    // the version begins with "0."
QString tam();   // "1.2 (57)", with " – early version" added for an early version
// The full text for given values (the rule of tam()).
QString tam(const QString& surum, const QString& yapi);

QUrl site();
QUrl yardim();
QUrl gizlilik();
QUrl impressum();
QString destekPostasi();

// Has the desktop open the address; the result is ignored.
void ac(const QUrl& adres);

} // namespace UygulamaBilgisi
