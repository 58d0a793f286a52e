// The server backup commands of this engineer's family: the manual server run, its status record,
// whether a scheduled run is due, the priority working set; and the wiring of a server run into
// the process (stop handling, the before-backup command, the run conditions).

#include "app/KomutTablosu.h"
#include "core/Ayarlar.h"
#include "core/Yol.h"
#include "engine/Durdurma.h"
#include "engine/OnceKomut.h"
#include "server/SunucuDurum.h"
#include "server/SunucuYedek.h"

namespace Komutlar {

namespace {

SunucuYedek::Gerekler gerekler() {
    SunucuYedek::Gerekler g;
    // One stop flag for the whole process: a stop during the agent's disk backup also holds for
    // the server run of the same pass.
    g.dur = [] { return Yedekleme::durduruldu(); };
    g.onceKomut = [](const Ayarlar& a, const std::function<bool()>& dur) {
        return OnceKomut::calistir(a, QStringLiteral("sunucu"), dur);
    };
    return g;
}

} // namespace

QString sunucuSimdiIsareti() { return Yol::durum() + QStringLiteral("/sunucu-simdi"); }

int sunucuCalistir(bool elle) {
    Yedekleme::durdurmaKur();
    return SunucuYedek::calistir(elle, gerekler());
}

int sunucuYedekle(Baglam&) { return sunucuCalistir(true); }

int sunucuDurum(Baglam& b) {
    b.json(SunucuDurum::oku().toJson());
    return Basari;
}

} // namespace Komutlar
