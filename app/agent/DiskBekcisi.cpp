#include "app/agent/DiskBekcisi.h"

#include <QFile>
#include <QPointer>
#include <QtConcurrent>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

DiskBekcisi::DiskBekcisi(Ayar ayar, QObject* ust) : QObject(ust), ayar_(std::move(ayar)) {
    connect(&zaman_, &QTimer::timeout, this, [this] { baslat(QStringLiteral("zaman")); });
    zaman_.start(std::max(1000, ayar_.aralikMs));
    if (::pipe2(dur_, O_CLOEXEC) != 0) {
        dur_[0] = dur_[1] = -1;
        return;
    }
    // Everything that waits (opening and reading the table, finding the volume) runs on the
    // listener's own thread; the main thread only compares what it reports.
    QPointer<DiskBekcisi> ben = this;
    auto bildir = [ben](std::function<void(DiskBekcisi&)> is) {
        QMetaObject::invokeMethod(
            ben,
            [ben, is = std::move(is)] {
                if (ben) is(*ben);
            },
            Qt::QueuedConnection);
    };
    dinleyici_ = std::thread(
        [tablo = ayar_.bagTablosu, kimlik = ayar_.diskKimligi, dur = dur_[0], bildir, acik = acik_] {
            auto olc = [&kimlik] { return kimlik ? kimlik() : QString(); };
            // Measured before the table is opened and again after: a mount between the two is a new
            // mount, one before the first was there when the application started (the agent's
            // own trigger had it), and every change after the opening is reported by poll().
            const QString once = olc();
            const int fd = ::open(QFile::encodeName(tablo).constData(), O_RDONLY | O_CLOEXEC);
            *acik = fd >= 0;
            const QString simdi = fd >= 0 ? olc() : QString();
            bildir([once, simdi](DiskBekcisi& b) { b.ilk(once, simdi); });
            if (fd < 0) return;
            // The mount table reports each change as an exceptional condition (POLLPRI with POLLERR);
            // it is always readable, so only that condition is waited for.
            for (;;) {
                pollfd p[2] = {{fd, POLLPRI, 0}, {dur, POLLIN, 0}};
                const int r = ::poll(p, 2, -1);
                if (r < 0 && errno == EINTR) continue;
                if (r < 0 || (p[1].revents & (POLLIN | POLLHUP))) break;
                if (p[0].revents & (POLLPRI | POLLERR)) {
                    const QString k = olc();
                    bildir([k](DiskBekcisi& b) { b.gordu(k); });
                }
            }
            ::close(fd);
        });
}

DiskBekcisi::~DiskBekcisi() {
    if (dinleyici_.joinable()) {
        ::close(dur_[1]); // the listener wakes on the hang-up and ends
        dinleyici_.join();
        ::close(dur_[0]);
    }
}

void DiskBekcisi::ilk(const QString& once, const QString& simdi) {
    onceki_ = simdi;
    hazir_ = true;
    emit hazir();
    if (!simdi.isEmpty() && simdi != once) baslat(QStringLiteral("disk"));
}

void DiskBekcisi::gordu(const QString& kimlik) {
    const bool geldi = !kimlik.isEmpty() && kimlik != onceki_;
    onceki_ = kimlik;
    emit bakildi(kimlik);
    if (geldi) baslat(QStringLiteral("disk"));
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
