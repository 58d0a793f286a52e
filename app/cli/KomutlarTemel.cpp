// The basic commands: version, state folder and help.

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

int yardim(Baglam& b) {
    b.cikti << bayrakListesi();
    return Basari;
}

} // namespace Komutlar
