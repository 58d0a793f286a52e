#pragma once
// The agent of the direct mode for tests that back up for real: one "--ajan" run of the built
// executable, detached in a session of its own, with this process's whole environment (the test
// image's password included, which the program runner keeps from its children). Header only: the
// tests that use it link the application's library. (Not named after the direct mode: the window
// application's DogrudanAjan is another class, and one name for two classes in one executable would
// let the linker take one's destructor for the other's.)

#include "tests/support/HazirAjan.h"
#include "tests/support/Program.h"

#include <atomic>
#include <sys/types.h>
#include <unistd.h>

extern char** environ;

class GercekAjan final : public HazirAjan {
public:
    std::atomic<pid_t> pid{-1};
    std::atomic<int> baslatmalar{0};

    Sonuc baslat() override {
        ++baslatmalar;
        const QByteArray program = ombrelYolu().toLocal8Bit();
        char* argv[] = {const_cast<char*>(program.constData()), const_cast<char*>("--ajan"), nullptr};
        const pid_t p = ::fork();
        if (p == 0) {
            ::setsid();
            ::execve(argv[0], argv, environ);
            ::_exit(127);
        }
        pid = p;
        return {p > 0 ? 0 : 127, QString()};
    }
};
