/*
 * Serves file icons from a cache and makes absent ones on a two-thread pool. A request queues a
 * job unless one is pending for that path; the job opens and decodes the file and returns an image
 * and an icon name. A second callback turns these into a QIcon, caches it and gathers the path for
 * one queued signal.
 */
#include "ui/main/Kucukresim.h"

#include "platform/YolKodu.h"

#include <QFile>
#include <QImageReader>
#include <QMimeDatabase>
#include <fcntl.h>
#include <utility>
#include <unistd.h>

Kucukresim::Kucukresim(int boyut, QObject* ust) : QObject(ust), boyut_(boyut) {
    havuz_.setMaxThreadCount(2);
}

Kucukresim::~Kucukresim() {
    // Jobs not yet started are dropped, so only running ones are waited for.
    havuz_.clear();
    havuz_.waitForDone();
}

QIcon Kucukresim::yerTutucu() {
    return QIcon::fromTheme(QStringLiteral("text-x-generic"));
}

QIcon Kucukresim::simge(const std::optional<QString>& yol) {
    if (!yol) return yerTutucu();
    if (const auto it = onbellek_.constFind(*yol); it != onbellek_.constEnd()) return *it;
    if (!bekleyen_.contains(*yol)) {
        bekleyen_.insert(*yol);
        const int boy = boyut_ * 2;
        resimler_.baslat(
            [yol = *yol, boy] {
                QImage resim;
                QString simgeAdi;
                // A symbolic link as the last component fails to open and ends as the placeholder,
                // cached like any result.
                const int fd = ::open(YolKodu::bayt(yol).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
                if (fd >= 0) {
                    QFile dosya;
                    if (dosya.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
                        const QString ad = yol.mid(yol.lastIndexOf(QLatin1Char('/')) + 1);
                        const QMimeType tur =
                            QMimeDatabase().mimeTypeForFileNameAndData(ad, dosya.peek(4096));
                        simgeAdi = tur.iconName();
                        if (tur.name().startsWith(QLatin1String("image/"))) {
                            QImageReader okuyucu(&dosya);
                            okuyucu.setAutoTransform(true);
                            // Scaling is set before decoding: with boy 128, a 4000x3000 picture is
                            // read as 128x96.
                            if (okuyucu.size().isValid())
                                okuyucu.setScaledSize(okuyucu.size().scaled(boy, boy, Qt::KeepAspectRatio));
                            resim = okuyucu.read();
                        }
                    } else {
                        ::close(fd);
                    }
                }
                return std::pair{resim, simgeAdi};
            },
            [this, yol = *yol](const std::pair<QImage, QString>& c) {
                const auto& [resim, simgeAdi] = c;
                QIcon s;
                if (!resim.isNull())
                    s = QIcon(QPixmap::fromImage(resim));
                else if (!simgeAdi.isEmpty())
                    s = QIcon::fromTheme(simgeAdi, yerTutucu());
                else
                    s = yerTutucu();
                bekleyen_.remove(yol);
                onbellek_.insert(yol, s);
                // A filled list means a delivery is already queued.
                if (hazirlar_.isEmpty())
                    QMetaObject::invokeMethod(this, &Kucukresim::teslimEt, Qt::QueuedConnection);
                hazirlar_ << yol;
            });
    }
    return yerTutucu();
}

void Kucukresim::teslimEt() {
    const QStringList yollar = std::exchange(hazirlar_, {});
    if (!yollar.isEmpty()) emit hazir(yollar);
}
