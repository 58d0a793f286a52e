/*
 * Plugs view factories into the window's parts; nothing is built until the shell calls one, and
 * each new view gets the parent it is passed.
 */
#include "ui/main/Sayfalar.h"

#include "ui/main/BolumBilgisi.h"
#include "ui/main/GeriYukleGorunumu.h"
#include "ui/main/KopyalarGorunumu.h"
#include "ui/main/KucukZamanCizelgesi.h"
#include "ui/main/SoruSayfasi.h"

#include <QLabel>

namespace Sayfalar {

void ekle(AnaPencere::Parcalar& parcalar) {
    // The earlier factory is copied out before the member is overwritten, and the lambda keeps
    // that copy. Sections not handled here go to it, or to a centred title label if there was
    // none.
    auto onceki = parcalar.sayfa;
    parcalar.sayfa = [onceki](Model& m, Bolum b, QWidget* ust) -> QWidget* {
        switch (b) {
        case Bolum::geriYukle:
            return new GeriYukleGorunumu(m, ust);
        case Bolum::kopyalar:
            return new KopyalarGorunumu(m, {}, {}, ust);
        default:
            break;
        }
        if (onceki) return onceki(m, b, ust);
        auto* yer = new QLabel(BolumBilgisi::baslik(b), ust);
        yer->setAlignment(Qt::AlignCenter);
        return yer;
    };
    parcalar.soruSayfasi = [](Model& m, QWidget* ust) -> QDialog* { return new SoruSayfasi(m, ust); };
    parcalar.genel.zamanCizelgesi = [](QWidget* ust) -> ZamanYeri* { return new KucukZamanCizelgesi(ust); };
}

} // namespace Sayfalar
