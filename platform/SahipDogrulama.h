#pragma once
// Proof that the person at the computer is its user before the backups open for browsing: on Linux
// the user's own login password, asked for in a dialog and checked with PAM (the device owner's
// authentication on macOS). The window process gives the implementation; the model only asks.

#include <QString>
#include <functional>

class SahipDogrulama {
public:
    virtual ~SahipDogrulama() = default;

    // Asks the user to prove to be the device owner, saying why (`neden`, e.g. "open your backups").
    // Returns at once; `sonuc` is called exactly once, later, on the thread that asked, with true
    // when the proof succeeded and false when it failed or the user cancelled.
    virtual void dogrula(const QString& neden, std::function<void(bool)> sonuc) = 0;

    // The same, taking also a password that `yedek` accepts: the backup's own, which proves at least
    // what the login password does, since it opens the backup. `yedek` is blocking and called off
    // the thread that asked; it gives true when the password opened the backup. One that cannot ask
    // for such a password proves as dogrula does.
    virtual void yedekParolasiyla(const QString& neden, std::function<bool(const QString&)> yedek,
                                  std::function<void(bool)> sonuc) {
        (void)yedek;
        dogrula(neden, std::move(sonuc));
    }
};
