#include "app/DiskBekcisi.h"

#include <QFile>
#include <QFutureWatcher>
#include <QPointer>
#include <QtConcurrent>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

DiskBekcisi::DiskBekcisi(Ayar ayar, QObject* ust) : QObject(ust), ayar_(std::move(ayar)) {
    fd_ = ::open(QFile::encodeName(ayar_.bagTablosu).constData(), O_RDONLY | O_CLOEXEC);
    if (fd_ >= 0 && ::pipe2(dur_, O_CLOEXEC) == 0) {
        // The mount table reports each change as an exceptional condition (POLLPRI with POLLERR);
        // it is always readable, so only that condition is waited for, on a thread of its own
        // that sleeps in poll() until a change or the stop.
        QPointer<DiskBekcisi> ben = this;
        dinleyici_ = std::thread([fd = fd_, dur = dur_[0], ben, degisim = degisim_] {
            for (;;) {
                pollfd p[2] = {{fd, POLLPRI, 0}, {dur, POLLIN, 0}};
                const int r = ::poll(p, 2, -1);
                if (r < 0 && errno == EINTR) continue;
                if (r < 0 || (p[1].revents & (POLLIN | POLLHUP))) return;
                if (p[0].revents & (POLLPRI | POLLERR)) {
                    ++*degisim;
                    QMetaObject::invokeMethod(
                        ben,
                        [ben] {
                            if (ben) ben->bak();
                        },
                        Qt::QueuedConnection);
                }
            }
        });
    } else if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    connect(&zaman_, &QTimer::timeout, this, [this] { baslat(QStringLiteral("zaman")); });
    zaman_.start(std::max(1000, ayar_.aralikMs));
    // The state at the start counts as known: a disk already there was the agent's at its mount.
    // When the table changed while it was measured, the answer may predate the change: the disk
    // then counts as absent, so that its mount is not missed (a needless start finds nothing to do).
    bakiliyor_ = true;
    const int sayi = *degisim_;
    auto* izleyici = new QFutureWatcher<QString>(this);
    connect(izleyici, &QFutureWatcherBase::finished, this, [this, izleyici, sayi] {
        izleyici->deleteLater();
        if (*degisim_ != sayi) yeniden_ = true;
        onceki_ = yeniden_ ? QString() : izleyici->result();
        bakiliyor_ = false;
        if (yeniden_) bak();
    });
    izleyici->setFuture(QtConcurrent::run([f = ayar_.diskKimligi] { return f ? f() : QString(); }));
}

DiskBekcisi::~DiskBekcisi() {
    if (dinleyici_.joinable()) {
        ::close(dur_[1]); // the listener wakes on the hang-up and ends
        dinleyici_.join();
        ::close(dur_[0]);
    }
    if (fd_ >= 0) ::close(fd_);
}

void DiskBekcisi::bak() {
    if (bakiliyor_) {
        yeniden_ = true;
        return;
    }
    bakiliyor_ = true;
    yeniden_ = false;
    const int sayi = *degisim_;
    auto* izleyici = new QFutureWatcher<QString>(this);
    connect(izleyici, &QFutureWatcherBase::finished, this, [this, izleyici, sayi] {
        izleyici->deleteLater();
        if (*degisim_ != sayi) yeniden_ = true;
        const QString kimlik = izleyici->result();
        const bool geldi = !kimlik.isEmpty() && kimlik != onceki_;
        onceki_ = kimlik;
        bakiliyor_ = false;
        emit bakildi(kimlik);
        if (geldi) baslat(QStringLiteral("disk"));
        if (yeniden_) bak();
    });
    izleyici->setFuture(QtConcurrent::run([f = ayar_.diskKimligi] { return f ? f() : QString(); }));
}

QString DiskBekcisi::baglamaKimligi(const QByteArray& tablo, const QString& noktasi) {
    // Blanks, tabs, line feeds and backslashes of a mount point are written as octal escapes.
    QByteArray aranan = QFile::encodeName(noktasi);
    aranan.replace("\\", "\\134").replace(" ", "\\040").replace("\t", "\\011").replace("\n", "\\012");
    for (const QByteArray& satir : tablo.split('\n')) {
        const QList<QByteArray> alan = satir.split(' ');
        if (alan.size() > 4 && alan[4] == aranan)
            return QString::fromLatin1(alan[0]) + QLatin1Char(' ') + noktasi;
    }
    return {};
}

void DiskBekcisi::baslat(const QString& neden) {
    if (ayar_.ajaniBaslat) (void)QtConcurrent::run(ayar_.ajaniBaslat);
    emit baslatildi(neden);
}
