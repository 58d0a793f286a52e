#pragma once
// An exclusive lock on a file or folder, held while the object lives and dropped by the system
// however the process ends (a kill included): a lock that can be taken tells that whoever held it
// is gone. Child programs never inherit it.

#include <QString>

class SahipKilidi {
public:
    // Takes the lock on `yol` without waiting; with `olustur` a missing file is made (mode 0600). A
    // symbolic link at `yol` is never followed. Not held when another live process holds it or
    // `yol` cannot be opened.
    explicit SahipKilidi(const QString& yol, bool olustur = false);
    SahipKilidi() = default;
    ~SahipKilidi();
    SahipKilidi(SahipKilidi&& o) noexcept;
    SahipKilidi& operator=(SahipKilidi&& o) noexcept;
    SahipKilidi(const SahipKilidi&) = delete;
    SahipKilidi& operator=(const SahipKilidi&) = delete;

    bool tutuluyor() const { return fd_ >= 0; }
    // Drops the lock now.
    void birak();

private:
    int fd_ = -1;
};
