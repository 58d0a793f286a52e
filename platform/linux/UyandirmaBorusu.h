#pragma once
// A self-pipe: a thread that waits in poll() on its read end is woken from another thread or from
// a signal handler, by a byte or by the write end's closing (a hang-up).

class UyandirmaBorusu {
public:
    // Both ends close-on-exec; with `blokesiz` both non-blocking (a signal handler never waits, and
    // the reader drains it without blocking). hazir() tells whether it could be made.
    explicit UyandirmaBorusu(bool blokesiz = false);
    ~UyandirmaBorusu();

    UyandirmaBorusu(const UyandirmaBorusu&) = delete;
    UyandirmaBorusu& operator=(const UyandirmaBorusu&) = delete;

    bool hazir() const { return uclar_[0] >= 0; }
    // The end to wait on (POLLIN for a byte, POLLHUP once the write end is closed); -1 when not made.
    int okumaUcu() const { return uclar_[0]; }
    // Writes one byte; async-signal-safe. A full pipe drops the byte (the reader is awake anyway).
    void uyandir(unsigned char bayt = 0) const;
    // Closes the write end: the reader sees a hang-up. Once.
    void kapat();
    // Reads every byte waiting (on a non-blocking pipe); the last one, or none when nothing came.
    int bosalt() const;

private:
    int uclar_[2] = {-1, -1};
};
