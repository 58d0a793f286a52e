/*
 * Passes wake-up bytes from uyandir to bosalt through a pipe, where -1 in uclar_ marks an end that
 * was never made or is closed.
 */
#include "platform/linux/UyandirmaBorusu.h"

#include "platform/Surec.h"

#include <unistd.h>

UyandirmaBorusu::UyandirmaBorusu(bool blokesiz) {
    if (!Surec::boru(uclar_, blokesiz)) uclar_[0] = uclar_[1] = -1;
}

UyandirmaBorusu::~UyandirmaBorusu() {
    kapat();
    if (uclar_[0] >= 0) ::close(uclar_[0]);
}

void UyandirmaBorusu::uyandir(unsigned char bayt) const {
    if (uclar_[1] < 0) return;
    [[maybe_unused]] const ssize_t n = ::write(uclar_[1], &bayt, 1);
}

void UyandirmaBorusu::kapat() {
    if (uclar_[1] >= 0) ::close(uclar_[1]);
    uclar_[1] = -1;
}

int UyandirmaBorusu::bosalt() const {
    int son = -1;
    unsigned char c = 0;
    // Ends at an empty non-blocking pipe, a hang-up or an error.
    while (uclar_[0] >= 0 && ::read(uclar_[0], &c, 1) == 1)
        son = c;
    return son;
}
