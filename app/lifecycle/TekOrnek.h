#pragma once
// One window application per user: the first start listens on a local socket in the state folder;
// a later start hands its arguments to it and ends, as a second open of an application does.
//
// The socket is "ornek.sock" in the state folder when that path fits an AF_UNIX address, else
// "ombrel-<hash of the state folder>.sock" in $XDG_RUNTIME_DIR, else ".ombrel-<hash>.sock" in the
// home folder; all are the user's own folders, and the listener accepts only the user's own
// connections (peer credentials).

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <sys/types.h>

class QSocketNotifier;

namespace TekOrnek {

// The socket's path for a state folder; none when no place fits (then a warning is logged: the
// application runs without a single instance).
std::optional<QString> soketYolu(const QString& durumKlasoru);

// Hands `argumanlar` to the application listening at `yol`. True when a running instance took them:
// it acknowledged within `sureMs`, or it accepted the connection but is busy (the arguments wait in
// the socket until it reads them). False when nothing listens there. Needs no event loop.
bool devret(const QString& yol, const QStringList& argumanlar, int sureMs = 3000);

// The listening socket of this instance. It removes its socket file when it goes only while that
// file is still the one it made (same device and inode), never a later instance's.
class Dinleyici : public QObject {
public:
    // Listens at `yol` (which must not exist); none with the system's error number in `hataNo`.
    // `gelen` receives each later start's arguments on the thread of the event loop.
    static std::unique_ptr<Dinleyici> dinle(const QString& yol, std::function<void(QStringList)> gelen,
                                            int& hataNo);
    ~Dinleyici() override;

private:
    Dinleyici() = default;
    void kabulEt();

    int fd_ = -1;
    QString yol_;
    dev_t aygit_ = 0;
    ino_t dugum_ = 0;
    QSocketNotifier* bildirici_ = nullptr;
    std::function<void(QStringList)> gelen_;
};

struct Baslangic {
    std::unique_ptr<Dinleyici> sunucu; // listening; none when this start must hand over
    bool devredildi = false;           // another instance took the arguments
    QString hata;                      // why neither worked (the application runs alone then)
};

// The whole start: hands over to a running instance, or listens (taking over a socket that no
// process listens on any more; one whose instance is only busy is left alone), so that two starts at
// the same moment end with one listening. `gelen` receives each later start's arguments on the thread
// of the event loop. `sureMs`: how long a hand-over waits for its acknowledgement.
Baslangic basla(const QString& yol, const QStringList& argumanlar, std::function<void(QStringList)> gelen,
                int sureMs = 3000);

} // namespace TekOrnek
