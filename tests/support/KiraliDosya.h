#pragma once
// Holds a copier midway, at a file of its choosing: a write lease on the file makes any other open
// of it wait until the lease is let go, and the kernel shows the waiting open in /proc/locks. The
// lease's SIGIO is ignored while it is held. Needs the file's owner or root, on a local file system.

#include <QString>
#include <csignal>
#include <sys/types.h>

class KiraliDosya {
public:
    explicit KiraliDosya(const QString& yol);
    ~KiraliDosya();
    KiraliDosya(const KiraliDosya&) = delete;
    KiraliDosya& operator=(const KiraliDosya&) = delete;

    // Whether the lease is held.
    bool tutuluyor() const { return fd_ >= 0; }
    // Waits until another open of the file waits for the lease; false after `sinirMs` (a hang's guard).
    bool acilisiBekle(int sinirMs = 20000) const;
    // Lets the lease go: the waiting open goes on.
    void birak();

private:
    int fd_ = -1;
    ino_t dugum_ = 0;
    struct sigaction onceki_ {};
};
