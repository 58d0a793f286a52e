#pragma once
// The agent of the direct mode for tests that back up for real: one "--ajan" run of the built
// executable, detached in a session of its own, with this process's whole environment (the test
// image's password included, which the program runner keeps from its children). Header only: the
// tests that use it link the application's library.

#include "app/model/AjanDenetimi.h"
#include "tests/support/Program.h"

#include <atomic>
#include <sys/types.h>
#include <unistd.h>

extern char** environ;

class DogrudanAjan final : public AjanDenetimi {
public:
    std::atomic<pid_t> pid{-1};
    std::atomic<int> baslatmalar{0};

    bool dokunulur() override { return true; }
    bool hazir() override { return true; }
    bool kurulu() override { return true; }
    std::optional<QString> kur() override { return std::nullopt; }
    void kaldir() override {}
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
