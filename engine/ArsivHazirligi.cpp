/*
 * Ends an untaken build in a fixed order: flag, signal, wait, delete.
 */
#include "engine/ArsivHazirligi.h"

#include "core/Komut.h"

#include <QFile>
#include <csignal>

namespace Kurtulus {

ArsivHazirligi::~ArsivHazirligi() {
    if (!hazirlanan) return;
    *hazirlanan->birak = true;
    // Matched by the path among their arguments, so other children run on.
    for (const auto& c : Cocuklar::calisanlar())
        if (c->istek().argumanlar.contains(hazirlanan->duz)) c->sinyal(SIGTERM);
    hazirlanan->sonuc.wait();
    QFile::remove(hazirlanan->duz);
    QFile::remove(hazirlanan->yol);
}

} // namespace Kurtulus
