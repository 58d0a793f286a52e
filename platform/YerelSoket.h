#pragma once
// Who is at the other end of a connected local (AF_UNIX) socket.

namespace YerelSoket {

// True when the peer of the connected socket `fd` runs as this process's user, as the kernel
// recorded it at the connection (peer credentials); false for another user, and when the system
// cannot tell.
bool ayniKullanici(int fd);

} // namespace YerelSoket
