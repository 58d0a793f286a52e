#include "core/OmbrelHatasi.h"

#include <cstring>

QString OmbrelHatasi::sistemMetni(int hataNo) {
    char tampon[256] = {};
    // The GNU strerror_r returns the text, which may or may not be the buffer.
    return QString::fromLocal8Bit(::strerror_r(hataNo, tampon, sizeof tampon));
}

OmbrelHatasi OmbrelHatasi::posix(int hataNo, const QString& baglam) {
    const QString aciklama = sistemMetni(hataNo);
    return OmbrelHatasi{hataNo, baglam.isEmpty() ? aciklama : baglam + QStringLiteral(": ") + aciklama,
                        QStringLiteral("POSIX")};
}
