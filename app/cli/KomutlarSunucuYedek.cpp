// The server backup's commands: the manual run (--sunucu-yedekle), its status record, whether a
// scheduled run is due, and the priority working set; and what every server run of this process is
// given: the process-wide stop flag, the before-backup command and the run conditions.

#include "app/cli/KomutTablosu.h"
#include "core/Ayarlar.h"
#include "core/Durdurma.h"
#include "core/Yol.h"
#include "engine/Kurtulus.h"
#include "engine/OnceKomut.h"
#include "server/SunucuDurum.h"
#include "server/SunucuYedek.h"
#include "server/SunucuYedekKosul.h"

#include <QCoreApplication>
#include <QDateTime>
#include <memory>

namespace Komutlar {

namespace {

SunucuYedek::Gerekler gerekler() {
    SunucuYedek::Gerekler g;
    // One stop flag for the whole process: a stop during the agent's disk backup also holds for
    // the server run of the same pass.
    g.dur = [] { return Durdurma::durduruldu(); };
    g.onceKomut = [](const Ayarlar& a, const std::function<bool()>& dur) {
        return OnceKomut::calistir(a, QStringLiteral("sunucu"), dur);
    };
    g.kosullar.calismaSeti = calismaSeti;
    return g;
}

} // namespace

SunucuYedek::CalismaSeti calismaSeti(const Ayarlar& ayarlar) {
    return SunucuYedek::calismaSeti(ayarlar, [](const QString& yol) { return Kurtulus::oncelikAc(yol); });
}

int sunucuCalistir(bool elle) {
    Durdurma::kur();
    // Commands run without an application object, and the heartbeat's request needs one. Made
    // after the stop signals are blocked, so that no thread of Qt's ever takes one of them.
    static int argc = 1;
    static char ad[] = "dravik-ombrel";
    static char* argv[] = {ad, nullptr};
    std::unique_ptr<QCoreApplication> uygulama;
    if (!QCoreApplication::instance()) uygulama = std::make_unique<QCoreApplication>(argc, argv);
    return SunucuYedek::calistir(elle, gerekler());
}

int sunucuYedekle(Baglam&) {
    return sunucuCalistir(true);
}

int sunucuDurum(Baglam& b) {
    b.json(SunucuDurum::oku(b.ayarlar.sunucu.depo()).toJson());
    return Basari;
}

int sunucuZamani(Baglam& b) {
    const SunucuDurum d = SunucuDurum::oku(b.ayarlar.sunucu.depo());
    auto tarih = [](const std::optional<double>& sn) -> std::optional<QDateTime> {
        if (!sn) return std::nullopt;
        return QDateTime::fromMSecsSinceEpoch(qint64(*sn * 1000));
    };
    const bool geldi = SunucuYedek::zamaniGeldi(b.ayarlar.sunucu, tarih(d.sonDeneme), tarih(d.sonBasari),
                                                QDateTime::currentDateTime());
    b.cikti << (geldi ? "true" : "false") << "\n";
    return Basari;
}

int sunucuCalismaSeti(Baglam& b) {
    b.json(calismaSeti(b.ayarlar).toJson());
    return Basari;
}

} // namespace Komutlar
