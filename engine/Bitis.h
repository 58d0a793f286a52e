#pragma once
// The last stage of a backup run: the figures of rsync's output, the unfinished copy given its dated
// name with its records, statistics and the thinning, and the run's result written and logged.

#include "engine/Esitleme.h"
#include "engine/Kosu.h"
#include "engine/Ozet.h"
#include "engine/Kurtulus.h"

#include <QStringList>
#include <future>
#include <optional>
#include <vector>

namespace Yedekleme {

// The figures of rsync's output, source by source.
struct Rakamlar {
    // The statistics lines (--stats) of each source's "esitle-<k>.txt", the item lines left out.
    std::vector<QString> istatistikler;
    double gonderilen = 0; // bytes rsync sent (the file list and the protocol's own included)
    double aktarilan = 0;  // bytes of the files copied ("Total transferred file size"), as the
                           // progress counts them; the large files not included
    qint64 kopyalanan = 0; // files copied, the large files included
};
Rakamlar rakamlar(const Kosu& kosu, const Kopya& kopya);

// A stop at any stage: the calm result. An unfinished copy stays for the next run.
void durdurulduYaz();

// How a copy that went through ended: named (or not, when renaming ".devam" failed), and the old
// copies the thinning deleted.
struct Bitis {
    bool bitti = false;
    QStringList budanan;
};

// The copy went through: ".devam" gets its dated name, then the records, the statistics, the
// thinning and the recipe. A failed naming makes the copy's status 20.
Bitis bitir(Kosu& kosu, const Ozet& ozet, const BuyukAdaylar& adaylar, Kopya& kopya, const Rakamlar& rakam,
            std::future<::Kurtulus::ProgramListesi>& programlar);

// The result of a copy that finished or failed: classified, the warning of the before-backup command
// `uyari` added to a good one, written and logged.
YedekSonucu sonucuYaz(const Kosu& kosu, const Kopya& kopya, const Rakamlar& rakam, bool bitti,
                      const std::optional<QString>& uyari);

} // namespace Yedekleme
