/*
 * Gives the current time, or the test's fixed one; text that is no whole number falls back to the
 * clock.
 */
#include "core/DenemeAni.h"

#include "core/Deneme.h"

namespace Deneme {

QDateTime an() {
    if (auto saat = ayar(QStringLiteral("OMBREL_SAAT"))) {
        bool tamam = false;
        const qint64 saniye = saat->toLongLong(&tamam, 10);
        if (tamam) return QDateTime::fromSecsSinceEpoch(saniye);
    }
    return QDateTime::currentDateTime();
}

} // namespace Deneme
