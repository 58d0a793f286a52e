#include "platform/CopKutusu.h"

#include "platform/DosyaSistemi.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The freedesktop.org Trash of the home folder: the item goes to Trash/files/<name>, and
// Trash/info/<name>.trashinfo records its former path and the time, so that file managers can put
// it back. The info file is created first and exclusively: it reserves the name.

namespace CopKutusu {

namespace {

QString copKlasoru() {
    QString veri = qEnvironmentVariable("XDG_DATA_HOME");
    if (veri.isEmpty() || !veri.startsWith(QLatin1Char('/')))
        veri = QDir::homePath() + QStringLiteral("/.local/share");
    return veri + QStringLiteral("/Trash");
}

QString hataMetni(int kod) {
    return QString::fromLocal8Bit(std::strerror(kod));
}

bool klasorKur(const QString& yol) {
    if (!QDir().mkpath(yol)) return false;
    ::chmod(QFile::encodeName(yol).constData(), 0700);
    return true;
}

// "name", "name.2", "name.3", ...: the extension stays at the end so the file still opens by type.
QString aday(const QString& ad, int n) {
    if (n == 1) return ad;
    const int nokta = ad.lastIndexOf(QLatin1Char('.'));
    if (nokta <= 0) return ad + QStringLiteral(".%1").arg(n);
    return ad.left(nokta) + QStringLiteral(".%1").arg(n) + ad.mid(nokta);
}

} // namespace

std::optional<QString> tasi(const QString& yol) {
    const QString mutlak = QDir::cleanPath(QFileInfo(yol).absoluteFilePath());
    const auto durum = DosyaSistemi::durum(mutlak);
    if (!durum) return QStringLiteral("%1: %2").arg(mutlak, hataMetni(ENOENT));
    const QString kok = copKlasoru();
    const QString dosyalar = kok + QStringLiteral("/files");
    const QString bilgiler = kok + QStringLiteral("/info");
    if (!klasorKur(dosyalar) || !klasorKur(bilgiler))
        return QStringLiteral("Could not create the Trash folder %1").arg(kok);
    const auto copDurumu = DosyaSistemi::durum(dosyalar);
    if (!copDurumu || copDurumu->aygit != durum->aygit)
        return QStringLiteral("%1 is on another file system than the Trash (%2) and was left in place.")
            .arg(mutlak, kok);

    const QString ad = QFileInfo(mutlak).fileName();
    const QByteArray icerik =
        "[Trash Info]\nPath=" + QUrl::toPercentEncoding(mutlak, "/") + "\nDeletionDate=" +
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toUtf8() + "\n";
    for (int n = 1; n < 10000; ++n) {
        const QString secilen = aday(ad, n);
        const QString bilgi = bilgiler + QLatin1Char('/') + secilen + QStringLiteral(".trashinfo");
        const QByteArray b = QFile::encodeName(bilgi);
        const int fd = ::open(b.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return QStringLiteral("%1: %2").arg(bilgi, hataMetni(errno));
        }
        const bool yazildi =
            ::write(fd, icerik.constData(), static_cast<size_t>(icerik.size())) == icerik.size();
        const bool kapandi = ::close(fd) == 0;
        if (!yazildi || !kapandi) {
            ::unlink(b.constData());
            return QStringLiteral("Could not write %1").arg(bilgi);
        }
        const QString hedef = dosyalar + QLatin1Char('/') + secilen;
        auto hata = DosyaSistemi::tasi(mutlak, hedef);
        if (!hata) return std::nullopt;
        ::unlink(b.constData());
        if (DosyaSistemi::durum(hedef)) continue; // a stray file without its info file
        return QStringLiteral("%1: %2").arg(mutlak, *hata);
    }
    return QStringLiteral("%1: no free name in the Trash").arg(mutlak);
}

} // namespace CopKutusu
