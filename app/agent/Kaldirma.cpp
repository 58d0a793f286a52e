/*
 * Takes the application off the system step by step through the functions in KaldirmaOrtami. The
 * checks that can refuse come before anything is removed, and from then on the first failed move
 * to the Trash ends the run with its text.
 */
#include "app/agent/Kaldirma.h"

#include "app/lifecycle/Varsayilanlar.h"
#include "core/Ceviri.h"
#include "core/DiskImaj.h"
#include "core/Gunluk.h"
#include "core/Yol.h"
#include "platform/CopKutusu.h"
#include "platform/Paket.h"

#include <QFile>
#include <QFileInfo>

namespace Kaldirma {

namespace {

constexpr Ceviri tr{"Kaldirma"};

} // namespace

KaldirmaOrtami sistemKaldirmaOrtami() {
    return KaldirmaOrtami{Kurulum::sistemAjanOrtami(), Acilis::sistemAcilisOrtami(),
                          [] { return Disk::imajiAyir(); }, Disk::imajDurumu,
                          [](const QString& yol) { return CopKutusu::tasi(yol); }};
}

std::optional<QString> kaldir(bool uygulamayiCopeAt, const KaldirmaOrtami& o) {
    if (o.ajan.calisanPid && o.ajan.calisanPid())
        return tr("A backup is running. Try again when it is done.");
    // The result is dropped because the state asked for next decides.
    o.imajiAyir();
    // Moving the state folder with the image still mounted inside it would carry the backups along.
    if (o.imajDurumu() != Disk::Baglanti::yok)
        return tr("The backup image could not be closed (an open Files window or file?). Close it and try "
                  "again.");
    Kurulum::ajaniKaldir(o.ajan);
    Acilis::kapat(o.acilis);
    const QString durum = Yol::durum();
    if (QFileInfo::exists(durum)) {
        // Ends here with the user defaults and the program still in place; a later call skips the
        // folder if it is gone by then.
        if (auto hata = o.copeAt(durum)) return hata;
    }
    // Comes after Acilis::kapat, which records its decision through Varsayilanlar.
    QFile::remove(Varsayilanlar::dosya());
    if (uygulamayiCopeAt && Paket::paketten()) {
        const QString onek = Paket::onek();
        for (const QString& parca : Paket::uygulamaParcalari())
            if (auto hata = o.copeAt(onek + QLatin1Char('/') + parca)) return hata;
    }
    Gunluk::sistem(QStringLiteral("Kaldırıldı"));
    return std::nullopt;
}

} // namespace Kaldirma
