#include "core/Gunluk.h"

#include "core/Yol.h"
#include "platform/SistemGunlugu.h"

#include <QDateTime>
#include <QDir>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace Gunluk {

bool teknik(const QString& metin) {
    static const char* const isaretler[] = {
        "rsync",      "ERROR",  "WARNING", "NOTE:",       "stale attachment",
        "old layout", "attach", "HATA (",  "UYARI: imaj", "no image:"};
    for (const char* i : isaretler)
        if (metin.contains(QString::fromUtf8(i))) return true;
    return false;
}

void sistem(const QString& metin) {
    SistemGunlugu::yaz(metin, false);
}

void yaz(const QString& metin) {
    SistemGunlugu::yaz(metin, teknik(metin));
    QByteArray kayit = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8();
    kayit += ' ';
    kayit += metin.toUtf8();
    kayit += '\n';
    QDir().mkpath(Yol::durum());
    // O_APPEND makes each write land at the current end of the file, so entries of several processes
    // follow each other whole; one write per entry keeps an entry in one piece.
    QByteArray yol = Yol::gunluk().toLocal8Bit();
    int fd = ::open(yol.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;
    const char* p = kayit.constData();
    qsizetype kalan = kayit.size();
    while (kalan > 0) {
        ssize_t n = ::write(fd, p, static_cast<size_t>(kalan));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        p += n;
        kalan -= n;
    }
    ::close(fd);
}

} // namespace Gunluk
