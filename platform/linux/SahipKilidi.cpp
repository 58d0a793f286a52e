/*
 * Holds an exclusive flock for as long as the object lives. The descriptor is stored only once the
 * lock is obtained, and a lock held elsewhere fails at once instead of waiting.
 */
#include "platform/SahipKilidi.h"

#include "platform/YolKodu.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

SahipKilidi::SahipKilidi(const QString& yol, bool olustur) {
    // O_RDONLY opens a folder as well as a file; flock needs no write access.
    const int fd = ::open(YolKodu::bayt(yol).constData(),
                          O_RDONLY | O_NOFOLLOW | O_CLOEXEC | (olustur ? O_CREAT : 0), 0600);
    if (fd < 0) return;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return;
    }
    fd_ = fd;
}

SahipKilidi::~SahipKilidi() {
    birak();
}

// The source is left with -1, so its destructor cannot close the descriptor that moved here.
SahipKilidi::SahipKilidi(SahipKilidi&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}

SahipKilidi& SahipKilidi::operator=(SahipKilidi&& o) noexcept {
    if (this != &o) {
        birak();
        fd_ = std::exchange(o.fd_, -1);
    }
    return *this;
}

void SahipKilidi::birak() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}
