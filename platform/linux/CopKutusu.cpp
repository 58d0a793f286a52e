#include "platform/CopKutusu.h"

#include "platform/DosyaSistemi.h"
#include "platform/Klasor.h"
#include "platform/YolKodu.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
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

Klasor klasorKur(const QString& yol) {
    Klasor k = Klasor::ac(yol, true);
    if (k.acik()) ::chmod(YolKodu::bayt(yol).constData(), 0700);
    return k;
}

const QString bilgiEki = QStringLiteral(".trashinfo");

// "name", "name.2", "name.3", ...: the extension stays at the end so the file still opens by type,
// and the name is cut so that its info file's name still fits.
QString aday(const QString& ad, int n) {
    const int sinir = 255 - static_cast<int>(bilgiEki.size());
    const int nokta = ad.lastIndexOf(QLatin1Char('.'));
    const QString govde = nokta <= 0 ? ad : ad.left(nokta);
    const QString uzanti = nokta <= 0 ? QString() : ad.mid(nokta);
    const QString sayi = n == 1 ? QString() : QStringLiteral(".%1").arg(n);
    return YolKodu::sigdir(govde, sayi + uzanti, sinir);
}

} // namespace

std::optional<QString> tasi(const QString& yol) {
    const QString mutlak = QDir::cleanPath(QFileInfo(yol).absoluteFilePath());
    const qsizetype kesme = mutlak.lastIndexOf(QLatin1Char('/'));
    const Klasor ust = Klasor::ac(kesme == 0 ? QStringLiteral("/") : mutlak.left(kesme));
    return tasi(ust, mutlak.mid(kesme + 1));
}

std::optional<QString> tasi(const Klasor& ust, const QString& ad) {
    const QString mutlak = ust.yolu(ad);
    const auto durum = ust.durum(ad);
    if (!durum) return QStringLiteral("%1: %2").arg(mutlak, hataMetni(ust.acik() ? ENOENT : ust.hata()));
    const QString kok = copKlasoru();
    const Klasor dosyalar = klasorKur(kok + QStringLiteral("/files"));
    const Klasor bilgiler = klasorKur(kok + QStringLiteral("/info"));
    if (!dosyalar.acik() || !bilgiler.acik())
        return QStringLiteral("Could not create the Trash folder %1").arg(kok);
    const auto copDurumu = dosyalar.durum(QString());
    if (!copDurumu || copDurumu->aygit != durum->aygit)
        return QStringLiteral("%1 is on another file system than the Trash (%2) and was left in place.")
            .arg(mutlak, kok);

    const QByteArray icerik =
        "[Trash Info]\nPath=" + YolKodu::bayt(mutlak).toPercentEncoding("/") + "\nDeletionDate=" +
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toUtf8() + "\n";
    for (int n = 1; n < 10000; ++n) {
        const QString secilen = aday(ad, n);
        const QByteArray b = YolKodu::bayt(secilen + bilgiEki);
        const int fd = ::openat(bilgiler.fd(), b.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return QStringLiteral("%1: %2").arg(bilgiler.yolu(secilen + bilgiEki), hataMetni(errno));
        }
        const bool yazildi =
            ::write(fd, icerik.constData(), static_cast<size_t>(icerik.size())) == icerik.size();
        const bool kapandi = ::close(fd) == 0;
        if (!yazildi || !kapandi) {
            ::unlinkat(bilgiler.fd(), b.constData(), 0);
            return QStringLiteral("Could not write %1").arg(bilgiler.yolu(secilen + bilgiEki));
        }
        auto hata = ust.tasi(ad, dosyalar, secilen);
        if (!hata) return std::nullopt;
        ::unlinkat(bilgiler.fd(), b.constData(), 0);
        if (dosyalar.durum(secilen)) continue; // a stray file without its info file
        return QStringLiteral("%1: %2").arg(mutlak, *hata);
    }
    return QStringLiteral("%1: no free name in the Trash").arg(mutlak);
}

} // namespace CopKutusu
