#pragma once
// The user's secret store (the keyring) as a seam for the repository password: generic secrets found
// by a service and an account name. The system's store is the Secret Service through secret-tool.

#include "platform/Calistirici.h"

#include <QString>
#include <memory>

class GizliDepo {
public:
    virtual ~GizliDepo() = default;

    // Looks the secret of (`servis`, `hesap`) up: status 0 with the secret as the output, exactly as
    // stored; any other status when it is missing, locked or access is denied.
    virtual Sonuc bul(const QString& servis, const QString& hesap) = 0;

    // Stores `parola` for (`servis`, `hesap`) under `etiket`, replacing an item of the same service and
    // account. The secret goes on standard input, never as an argument. Status 0 when stored.
    virtual Sonuc kaydet(const QString& servis, const QString& hesap, const QString& etiket,
                         const QString& parola) = 0;

    // The system's store, running its tool through `calistirici`.
    static std::unique_ptr<GizliDepo> sistem(Calistirici& calistirici);
};
