#include "core/OmbrelHatasi.h"

#include <cstring>

OmbrelHatasi OmbrelHatasi::posix(int hataNo, const QString& baglam) {
    char tampon[256] = {};
    // The GNU strerror_r returns the text, which may or may not be the buffer.
    const char* metin = ::strerror_r(hataNo, tampon, sizeof tampon);
    QString aciklama = QString::fromLocal8Bit(metin);
    return OmbrelHatasi{hataNo, baglam.isEmpty() ? aciklama : baglam + QStringLiteral(": ") + aciklama,
                        QStringLiteral("POSIX")};
}
