#include "platform/SistemGunlugu.h"

#include <syslog.h>

namespace SistemGunlugu {

void yaz(const QString& metin, bool ayiklama) {
    // openlog once per process; the ident string must outlive every later syslog call.
    static const bool acik = [] {
        openlog("Ombrel", LOG_PID | LOG_NDELAY, LOG_USER);
        return true;
    }();
    (void)acik;
    QByteArray b = metin.toUtf8();
    syslog(ayiklama ? LOG_DEBUG : LOG_NOTICE, "%s", b.constData());
}

} // namespace SistemGunlugu
