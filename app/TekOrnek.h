#pragma once
// One window application per user: the first start listens on a local socket in the state folder;
// a later start hands its arguments to it and ends, as a second open of an application does.
//
// The socket is "ornek.sock" in the state folder when that path fits an AF_UNIX address, else
// "ombrel-<hash of the state folder>.sock" in $XDG_RUNTIME_DIR; both are the user's own folders,
// and the server accepts only the user's own connections (peer credentials).

#include <QLocalServer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace TekOrnek {

// The socket's path for a state folder; none when no place fits.
std::optional<QString> soketYolu(const QString& durumKlasoru);

// Hands `argumanlar` to the application listening at `yol` and waits at most `sureMs` for its
// acknowledgement. True when it took them. Needs no event loop.
bool devret(const QString& yol, const QStringList& argumanlar, int sureMs = 3000);

struct Sunucu {
    std::unique_ptr<QLocalServer> sunucu; // listening; none when this start must hand over
    bool devredildi = false;              // another instance took the arguments
    QString hata;                         // why neither worked (the application runs alone then)
};

// The whole start: hands over to a running instance, or listens (taking over a socket that no
// process answers on), so that two starts at the same moment end with one listening. `gelen`
// receives each later start's arguments on the thread of the event loop.
Sunucu basla(const QString& yol, const QStringList& argumanlar, std::function<void(QStringList)> gelen);

} // namespace TekOrnek
