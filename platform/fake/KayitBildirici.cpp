/*
 * Keeps each notification as one line and returns the preset answer, ignoring the wait time.
 */
#include "platform/fake/KayitBildirici.h"

bool KayitBildirici::gonder(const QString& baslik, const QString& govde, int) {
    gonderilenler << baslik + QLatin1Char('|') + govde;
    return kabul;
}
