#pragma once
// A private keyring for one test: a session bus of its own and gnome-keyring-daemon unlocked with a
// known password, DBUS_SESSION_BUS_ADDRESS pointing at that bus for the rest of the test. Everything
// it starts is stopped by process id when it ends, and the environment restored.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <optional>
#include <sys/types.h>
#include <utility>
#include <vector>

class Cocuk;

class AnahtarlikOturumu {
public:
    AnahtarlikOturumu();
    ~AnahtarlikOturumu();
    AnahtarlikOturumu(const AnahtarlikOturumu&) = delete;
    AnahtarlikOturumu& operator=(const AnahtarlikOturumu&) = delete;

    // Why the keyring could not be started (for GTEST_SKIP), or none when it runs.
    const std::optional<QString>& hata() const { return hata_; }
    QString adres() const { return adres_; }

private:
    void baslat();
    void ortamAyarla(const char* ad, const QByteArray& deger);

    QTemporaryDir dizin_;
    std::optional<QString> hata_;
    QString adres_;
    pid_t dbusPid_ = -1;
    std::shared_ptr<Cocuk> anahtarlik_;
    std::vector<std::pair<QByteArray, std::optional<QByteArray>>> eski_;
};

// Skips the running test when the keyring session could not be started.
#define ANAHTARLIK_YOKSA_ATLA(oturum)                                                                        \
    do {                                                                                                     \
        if ((oturum).hata()) GTEST_SKIP() << (oturum).hata()->toStdString();                                 \
    } while (0)
