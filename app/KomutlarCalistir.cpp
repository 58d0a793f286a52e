// The run commands: one pass of the background agent, a manual disk backup, the manual eject.

#include "app/KomutTablosu.h"
#include "app/KurulumAjan.h"
#include "core/Durdurma.h"
#include "core/Gunluk.h"
#include "core/Yol.h"
#include "engine/YedeklemeCalistir.h"
#include "server/SunucuYedekKosul.h"

#include <QFile>
#include <QFileInfo>

namespace Komutlar {

namespace {

// A run whose state folder cannot be written could keep no lock, log or result; it says so where
// the user or the system can still see it and fails. Gives the status to end with, or none.
std::optional<int> durumKlasoruYazilamaz(Baglam& b) {
    const auto sorun = Yedekleme::durumKlasoruSorunu();
    if (!sorun) return std::nullopt;
    const QString metin = QStringLiteral("ERROR: ") + *sorun + QStringLiteral("; no backup can run.");
    Gunluk::sistem(metin);
    return b.hataVer(metin);
}

} // namespace

int ajan(Baglam& b) {
    // Armed before either run, so that one stop covers the whole pass.
    Durdurma::kur();
    if (Kurulum::ajanaDokunulur()) Kurulum::eskiKaydiKaldir();
    if (auto durum = durumKlasoruYazilamaz(b)) return *durum;
    // Both markers are noted before a run can consume them.
    const bool yoklama = QFileInfo::exists(Yol::yoklama());
    const bool sunucuSimdi = QFileInfo::exists(SunucuYedek::simdiIsareti());
    if (sunucuSimdi) {
        // The user's server request is never lost to a probe: the probe is answered (this pass is
        // proof that the agent runs) and the manual server run takes place; no disk backup.
        QFile::remove(SunucuYedek::simdiIsareti());
        if (yoklama) QFile::remove(Yol::yoklama());
        sunucuCalistir(true);
        return 0;
    }
    const int durum = Yedekleme::calistir(false);
    // A probe pass never reaches the server backup, and neither does a pass the user stopped.
    if (!yoklama && !Durdurma::durduruldu()) sunucuCalistir(false);
    return durum;
}

int yedekle(Baglam& b) {
    if (auto durum = durumKlasoruYazilamaz(b)) return *durum;
    return Yedekleme::calistir(true);
}

int cikar(Baglam& b) {
    auto [durum, mesaj] = Yedekleme::elleCikar();
    b.cikti << mesaj << "\n";
    return durum;
}

} // namespace Komutlar
