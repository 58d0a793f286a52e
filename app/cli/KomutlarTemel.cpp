// The basic commands: version and state folder.

#include "app/cli/KomutTablosu.h"
#include "core/UygulamaBilgisi.h"
#include "core/Yol.h"

namespace Komutlar {

int surum(Baglam& b) {
    b.cikti << UygulamaBilgisi::tam() << "\n";
    return Basari;
}

int durumKlasoru(Baglam& b) {
    b.cikti << Yol::durum() << "\n";
    return Basari;
}

} // namespace Komutlar
