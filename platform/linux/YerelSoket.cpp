/*
 * Compares the user id the kernel holds for a local socket's peer with this process's real one; a
 * failed query counts as another user.
 */
#include "platform/YerelSoket.h"

#include <sys/socket.h>
#include <unistd.h>

namespace YerelSoket {

bool ayniKullanici(int fd) {
    ucred kim = {};
    socklen_t boy = sizeof kim;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &kim, &boy) != 0) return false;
    return kim.uid == ::getuid();
}

} // namespace YerelSoket
