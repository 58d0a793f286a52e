#pragma once
// Proof that the person at the computer is its user before the backups open for browsing: on Linux
// the user's own login password, asked for in a dialog and checked with PAM (the device owner's
// authentication on macOS). The window process gives the implementation; the model only asks. The
// system's own check of that password lives here too.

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

// The login password of a user, checked by the system's authentication (PAM on Linux, under the
// application's service, which without a file of its own in /etc/pam.d takes the system's "other"
// rules; an empty password is refused).
namespace GirisParolasi {

// True when `parola` is `kullanici`'s and the account may be used now. Blocking (a wrong password
// waits out the system's delay): call it off the main thread. The password is not kept.
bool denetle(const QString& kullanici, const QString& parola);

// The name of the user this process runs as; empty when the system does not know it.
QString kullanici();

} // namespace GirisParolasi
