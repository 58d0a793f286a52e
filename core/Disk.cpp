#include "core/Disk.h"

#include "core/Yol.h"
#include "platform/Baglamalar.h"

#include <QFileInfo>
#include <sys/statvfs.h>

namespace Disk {

namespace {

bool olc(const QString& yol, struct statvfs& s) {
    QByteArray y = yol.toLocal8Bit();
    return !yol.isEmpty() && ::statvfs(y.constData(), &s) == 0;
}

// The canonical form of a mount point: its parent resolved, then its own name. The point itself is
// never resolved, since a dead FUSE mount there fails every stat.
QString kanonik(const QString& yol) {
    QFileInfo bilgi(yol);
    QString ust = QFileInfo(bilgi.absolutePath()).canonicalFilePath();
    if (ust.isEmpty()) return bilgi.absoluteFilePath();
    return ust == QLatin1String("/") ? ust + bilgi.fileName() : ust + QLatin1Char('/') + bilgi.fileName();
}

} // namespace

Baglanti imajDurumu() {
    const QString hedef = kanonik(Yol::mnt());
    Baglanti sonuc = Baglanti::yok;
    // The newest mount on the point is the one that shows.
    for (const Baglama& b : Baglamalar::liste())
        if (b.hedef == hedef) sonuc = b.saltOkunur ? Baglanti::okuma : Baglanti::yazma;
    return sonuc;
}

double bosYer(const QString& yol) {
    struct statvfs s{};
    if (!olc(yol, s)) return 0;
    return static_cast<double>(s.f_bavail) * static_cast<double>(s.f_frsize);
}

double toplamYer(const QString& yol) {
    struct statvfs s{};
    if (!olc(yol, s)) return 0;
    return static_cast<double>(s.f_blocks) * static_cast<double>(s.f_frsize);
}

double doluYer(const QString& yol) {
    struct statvfs s{};
    if (!olc(yol, s)) return 0;
    return static_cast<double>(s.f_blocks - s.f_bfree) * static_cast<double>(s.f_frsize);
}

} // namespace Disk
