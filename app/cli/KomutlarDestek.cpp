// The icon, update and support-report commands.

#include "app/cli/DestekRaporu.h"
#include "app/lifecycle/Ikon.h"
#include "app/cli/KomutTablosu.h"
#include "app/update/SessizSurucu.h"

namespace Komutlar {

int ikon(Baglam& b) {
    const QString klasor = b.arg(1);
    const int yazilan = Ikon::setiYaz(klasor);
    const int beklenen = static_cast<int>(Ikon::boylar().size());
    // A caller that needs the icon set learns here that it is incomplete.
    if (yazilan != beklenen)
        return b.hataVer(QStringLiteral("%1 of %2 icon files could not be written to %3")
                             .arg(beklenen - yazilan)
                             .arg(beklenen)
                             .arg(klasor));
    return Basari;
}

int guncellemeDene(Baglam& b) {
    return SessizSurucu::calistir(b.cikti);
}

int destekRaporu(Baglam& b) {
    b.cikti << DestekRaporu::metin() << "\n";
    return Basari;
}

} // namespace Komutlar
