// Making room in the image before the copy.

#include "engine/YerAcma.h"

#include "core/Bayt.h"
#include "core/Ceviri.h"
#include "core/Disk.h"
#include "core/Gunluk.h"
#include "core/Yol.h"
#include "engine/Cikar.h"
#include "engine/Siniflama.h"

#include <algorithm>

namespace Yedekleme {

namespace {

// The texts are the Mac's words; the table gives them in this system's words.
constexpr Ceviri tr{"Yedekleme", Ceviri::Sozcuk::buSistemin};

} // namespace

Yer yerAc(const Ozet& ozet) {
    const double marj = std::clamp(0.02 * Disk::toplamYer(Yol::mnt()), 52428800.0, 1073741824.0);
    Yer r;
    r.gereken = static_cast<double>(ozet.oge + static_cast<qint64>(ozet.silinen.size())) * 4096.0 +
                ozet.aktarilacakBayt + marj;
    r.ac = Kopyalar::yerAc(r.gereken);
    if (!r.ac.silinen.isEmpty())
        Gunluk::yaz(tr("Made room: deleted %1 oldest backup(s): %2")
                        .arg(r.ac.silinen.size())
                        .arg(r.ac.silinen.join(QStringLiteral(", "))));
    return r;
}

int yerYok(Kosu& kosu, const Yer& yer) {
    Gunluk::yaz(QStringLiteral("ERROR: not enough space (") + Bayt::metin(yer.gereken) +
                QStringLiteral(" needed, ") + Bayt::metin(Disk::bosYer(Yol::mnt())) +
                QStringLiteral(" free)"));
    const YedekSonucu r =
        Siniflama::yerYok(Bayt::metin(yer.gereken) + QStringLiteral(" needed, ") +
                              Bayt::metin(Disk::bosYer(Yol::mnt())) + QStringLiteral(" free"),
                          yer.ac.silinen);
    r.yaz();
    // One notification for the result and the eject, which follows the eject setting.
    cikar(kosu.ayarlar, kosu.birim, kosu.imaj, !yer.ac.silinen.isEmpty(),
          r.baslik + QStringLiteral(". ") + r.oneri.value_or(QString()), kosu.kurtulus, &kosu.arsiv);
    return 1;
}

} // namespace Yedekleme
