// The run commands: one pass of the background agent, a manual disk backup, the manual eject.

#include "app/KomutTablosu.h"
#include "core/Yol.h"
#include "engine/YedeklemeCalistir.h"

#include <QFileInfo>

namespace Komutlar {

int ajan(Baglam&) {
    const bool yoklama = QFileInfo::exists(Yol::yoklama());
    (void)yoklama; // the server run, which a probe never reaches, joins here
    return Yedekleme::calistir(false);
}

int yedekle(Baglam&) { return Yedekleme::calistir(true); }

int cikar(Baglam& b) {
    auto [durum, mesaj] = Yedekleme::elleCikar();
    b.cikti << mesaj << "\n";
    return durum;
}

} // namespace Komutlar
