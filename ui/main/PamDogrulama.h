#pragma once
// Proof of the device owner on Linux: the user's own password in a dialog, checked by the system
// (GirisParolasi) on a worker thread, or, where the asker takes it, the backup's own password. A
// wrong password lets the user try again; cancelling answers false.

#include "platform/SahipDogrulama.h"

#include <QPointer>
#include <QString>
#include <functional>

class QWidget;

class PamDogrulama final : public SahipDogrulama {
public:
    // Checks a user's password; blocking, called off the main thread.
    using Denetleyici = std::function<bool(const QString& kullanici, const QString& parola)>;

    // `denetle`: the check (the system's, GirisParolasi::denetle, by default); `ust`: the window the
    // dialog belongs to.
    explicit PamDogrulama(Denetleyici denetle = {}, QWidget* ust = nullptr);

    void dogrula(const QString& neden, std::function<void(bool)> sonuc) override;
    // The dialog names both passwords; the login password is checked first, then `yedek`.
    void yedekParolasiyla(const QString& neden, std::function<bool(const QString&)> yedek,
                          std::function<void(bool)> sonuc) override;

private:
    Denetleyici denetle_;
    QPointer<QWidget> ust_;
};
