#include "platform/BaglamaBekcisi.h"

#include "platform/Baglamalar.h"
#include "platform/linux/UyandirmaBorusu.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

BaglamaBekcisi::BaglamaBekcisi(Ayar ayar) : dur_(std::make_unique<UyandirmaBorusu>()) {
    const int dur = dur_->okumaUcu();
    dinleyici_ = std::thread([ayar = std::move(ayar), dur] {
        if (ayar.acmadan) ayar.acmadan();
        const QString tablo = ayar.tablo.isEmpty() ? Baglamalar::tabloYolu() : ayar.tablo;
        // Without its stop the listener could not be ended: then nothing is followed.
        const int fd = dur < 0 ? -1 : ::open(QFile::encodeName(tablo).constData(), O_RDONLY | O_CLOEXEC);
        if (ayar.acildi) ayar.acildi(fd >= 0);
        if (fd < 0) return;
        // The mount table reports each change as an exceptional condition (POLLPRI with POLLERR),
        // re-armed by the poll that reports it; it is always readable, so only that is waited for.
        for (;;) {
            pollfd p[2] = {{fd, POLLPRI, 0}, {dur, POLLIN, 0}};
            const int r = ::poll(p, 2, -1);
            if (r < 0 && errno == EINTR) continue;
            if (r < 0 || (p[1].revents & (POLLIN | POLLHUP))) break;
            if ((p[0].revents & (POLLPRI | POLLERR)) && ayar.degisti) ayar.degisti();
        }
        ::close(fd);
    });
}

BaglamaBekcisi::~BaglamaBekcisi() {
    dur_->kapat(); // the listener wakes on the hang-up and ends
    if (dinleyici_.joinable()) dinleyici_.join();
}
