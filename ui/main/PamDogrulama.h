#pragma once
// Proof of the device owner on Linux: the user's own password in a dialog, checked by the system
// (GirisParolasi) on a worker thread, or, where the asker takes it, the backup's own password. A
// wrong password lets the user try again, after the third one in a row only once a wait that grows
// with each further one is over (closing and asking again does not shorten it); cancelling answers
// false.

#include "platform/SahipDogrulama.h"

#include <QPointer>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>

class QWidget;

class PamDogrulama final : public SahipDogrulama {
public:
    // Checks a user's password; blocking, called off the main thread.
    using Denetleyici = std::function<bool(const QString& kullanici, const QString& parola)>;
    // How long the next try waits after `yanlis` wrong passwords in a row.
    using Bekleme = std::function<std::chrono::milliseconds(int yanlis)>;

    // `denetle`: the check (the system's, GirisParolasi::denetle, by default); `ust`: the window the
    // dialog belongs to; `bekleme`: the wait before a try (beklemeSuresi by default).
    explicit PamDogrulama(Denetleyici denetle = {}, QWidget* ust = nullptr, Bekleme bekleme = {});

    // None for the first three wrong passwords, then 5 s, doubling with each further one up to 5 min.
    static std::chrono::milliseconds beklemeSuresi(int yanlis);

    void dogrula(const QString& neden, std::function<void(bool)> sonuc) override;
    // The dialog names both passwords; the login password is checked first, then `yedek`.
    void yedekParolasiyla(const QString& neden, std::function<bool(const QString&)> yedek,
                          std::function<void(bool)> sonuc) override;

private:
    // The wrong passwords in a row and when the next try may be made, shared by every dialog of this
    // object; a right password clears them.
    struct Sayac {
        int yanlis = 0;
        std::chrono::steady_clock::time_point serbest{};
    };

    Denetleyici denetle_;
    QPointer<QWidget> ust_;
    Bekleme bekleme_;
    std::shared_ptr<Sayac> sayac_ = std::make_shared<Sayac>();
};
