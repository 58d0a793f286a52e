/*
 * Sends a message to the desktop and logs it when that is not possible; the short form supplies
 * the system's notifier to the long one.
 */
#include "core/Bildirim.h"

#include "core/Gunluk.h"
#include "platform/Bildirici.h"
#include "platform/Paket.h"

void bildir(const QString& mesaj, Bildirici& bildirici, bool paketten) {
    if (qEnvironmentVariableIsSet("OMBREL_BILDIRIM_YOK")) return;
    // Outside a package gonder() is not even called.
    if (paketten && bildirici.gonder(QStringLiteral("Dravik Ombrel"), mesaj, 3000)) return;
    Gunluk::yaz(QStringLiteral("NOTE: notification: ") + mesaj);
}

void bildir(const QString& mesaj) {
    if (qEnvironmentVariableIsSet("OMBREL_BILDIRIM_YOK")) return;
    auto b = sistemBildiricisi();
    bildir(mesaj, *b, Paket::paketten());
}
