#pragma once
// Keeps the computer from idle sleep while it lives: the counterpart of a power-management assertion.

#include <QString>
#include <sys/types.h>

class UykuEngeli {
public:
    // Asks the system not to idle-sleep, naming the reason. A system without the service (no logind)
    // simply gets no engagement; that is no error.
    explicit UykuEngeli(const QString& neden);
    ~UykuEngeli();
    UykuEngeli(const UykuEngeli&) = delete;
    UykuEngeli& operator=(const UykuEngeli&) = delete;

    // Ends the engagement now (the destructor does it too).
    void birak();

private:
    pid_t pid_ = -1;
    int yazUc_ = -1;
};
