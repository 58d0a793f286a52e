#pragma once
// The user's password store (the keyring): generic secrets found by a service and an account name.

#include "platform/Calistirici.h"

#include <QString>
#include <memory>

// Whether the store can give its secrets now: it answers (a lookup that found nothing found no
// item), it is locked, or no store answers at all.
enum class ParolaDepoDurumu { acik, kilitli, yok };

class ParolaDeposu {
public:
    virtual ~ParolaDeposu() = default;

    // Asks the store whether it can give secrets now; blocks while it answers, never unlocks it.
    virtual ParolaDepoDurumu durum() { return ParolaDepoDurumu::acik; }

    // Looks the secret of (`servis`, `hesap`) up. Exit status 0 with the secret as the output (as the
    // store gives it, line breaks included); any other status when it is missing or access is denied.
    // The store's own messages never appear in the output.
    virtual Sonuc bul(const QString& servis, const QString& hesap) = 0;

    // Stores `parola` for (`servis`, `hesap`) under the label `etiket`, replacing an item of the same
    // service and account. The secret goes on standard input, never as an argument. Status 0 when stored.
    virtual Sonuc kaydet(const QString& servis, const QString& hesap, const QString& etiket,
                         const QString& parola) = 0;
};

namespace ParolaDepolari {

// The system's store (the Secret Service through secret-tool on Linux). A lookup or a store that has
// no answer within `sureSn` seconds is ended and fails (a lookup then finds nothing); the default
// leaves time to type the keyring's unlock password when the store asks for it.
std::unique_ptr<ParolaDeposu> sistem(Calistirici& calistirici, double sureSn = 60);

// The login name of the user this process runs as; empty when it is unknown.
QString hesapAdi();

} // namespace ParolaDepolari
