#pragma once
// Proof of the device owner on Linux: the user's own password in a dialog, checked by the system
// (GirisParolasi) on a worker thread, or, where the asker takes it, the backup's own password. A
// wrong password lets the user try again, after the third one in a row only once a wait that grows
// with each further one is over (ParolaBeklemesi: kept in the state folder, so neither closing and
// asking again nor starting the window again shortens it); cancelling answers false.

#include "app/model/ParolaBeklemesi.h"
#include "platform/SahipDogrulama.h"

#include <QPointer>
#include <QString>
#include <functional>

class QWidget;
class Saat;

class PamDogrulama final : public SahipDogrulama {
public:
    // Checks a user's password; blocking, called off the main thread.
    using Denetleyici = std::function<bool(const QString& kullanici, const QString& parola)>;
    using Bekleme = ParolaBeklemesi::Bekleme;

    // `denetle`: the check (the system's, GirisParolasi::denetle, by default); `ust`: the window the
    // dialog belongs to; `bekleme`: the wait before a try (ParolaBeklemesi::sure by default); `saat`:
    // the clock of the waits (the system's by default); `durumDosyasi`: where the count and the wait
    // are kept (ParolaBeklemesi::yol() by default).
    explicit PamDogrulama(Denetleyici denetle = {}, QWidget* ust = nullptr, Bekleme bekleme = {},
                          Saat* saat = nullptr, QString durumDosyasi = {});

    void dogrula(const QString& neden, std::function<void(bool)> sonuc) override;
    // The dialog names both passwords; the login password is checked first, then `yedek`.
    void yedekParolasiyla(const QString& neden, std::function<bool(const QString&)> yedek,
                          std::function<void(bool)> sonuc) override;

private:
    Denetleyici denetle_;
    QPointer<QWidget> ust_;
    Bekleme bekleme_;
    Saat* saat_;
    QString durumDosyasi_;
};
