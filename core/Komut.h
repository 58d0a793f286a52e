#pragma once
// The common way to run an external program to its end (`komut`), and the registry of every child
// that is still running (`Cocuklar`), so that quitting can stop them.

#include "platform/Calistirici.h"
#include "platform/Surec.h"

#include <functional>
#include <memory>

// One child process: created unlaunched, entered in the registry before launch, left when it ends.
// Shared between its owner, the registry and its reaper thread; every member is thread-safe.
class Cocuk {
public:
    explicit Cocuk(SurecIstegi istek);
    ~Cocuk();

    const SurecIstegi& istek() const { return istek_; }
    // Launches the child and starts its reaper. Gives the launch error's description on failure.
    [[nodiscard]] std::optional<QString> baslat();
    pid_t pid() const;
    bool calisiyor() const;
    bool bitti() const;
    // Blocks until the child has ended and its end handler ran; gives its exit status.
    int bekle();
    // Waits at most `ms` milliseconds; true when it has ended.
    bool bekle(int ms);
    int durum() const;
    // Sends a signal to the child (or its process group) while it runs; never to a recycled id.
    bool sinyal(int sinyalNo, bool grup = false);
    // Called once when the child has ended, on the reaper thread, before any waiter is released.
    void bitinceCagir(std::function<void()> islem);

    struct Ic;

private:
    SurecIstegi istek_;
    std::shared_ptr<Ic> ic_;
};

// Registers the unlaunched child and sets its end handler (leave the registry, then release the
// waiter). Gives the waiting function, which returns the exit status once the child has ended.
std::function<int()> bitisBekleyici(const std::shared_ptr<Cocuk>& cocuk);

// Runs a program to its end; see Calistirici::calistir for the arguments. Blocks without a time
// limit; callable from any thread. The program gets SIGTERM when this process dies before it ends. The input
// is written from a thread of its own, so a child that writes before it reads never deadlocks; a child that
// exits unread never raises SIGPIPE here.
Sonuc komut(const QString& program, const QStringList& argumanlar,
            const std::optional<QString>& girdi = std::nullopt,
            const std::optional<QString>& cikti = std::nullopt,
            const std::optional<QString>& hata = std::nullopt);

// Writes all of `veri` to the pipe `fd` and closes it; meant for a thread of its own. A reader that
// went away only ends the write (EPIPE); SIGPIPE never reaches the process.
void boruyaYaz(int fd, QByteArray veri);

// The runner that calls `komut`, for platform implementations and engines that take a Calistirici.
Calistirici& sistemCalistiricisi();

namespace Cocuklar {

void ekle(const std::shared_ptr<Cocuk>& cocuk);
void cikar(const Cocuk* cocuk);
// The registered children that run at this moment, in no particular order.
std::vector<std::shared_ptr<Cocuk>> calisanlar();
// Stops the running children: SIGTERM, then SIGKILL to those still running after `sure` seconds.
void durdur(double sure = 3);

} // namespace Cocuklar
