// Finishing a run (detach, compaction, recovery files, eject, one notification) and the manual eject.

#include "engine/Cikar.h"

#include "core/Bildirim.h"
#include "core/Ceviri.h"
#include "core/Disk.h"
#include "core/DiskImaj.h"
#include "core/Gunluk.h"
#include "engine/Asama.h"
#include "engine/Kurtulus.h"
#include "engine/YedekSonucu.h"
#include "engine/YedeklemeCalistir.h"

namespace Yedekleme {

namespace {

constexpr Ceviri tr{"Yedekleme"};

} // namespace

int cikar(const Ayarlar& ayarlar, const QString& birim, const QString& imaj, bool budandi,
          const std::optional<QString>& ozet, const std::optional<KurtulusKopyasi>& kurtulus) {
    asama(Asama::cikariliyor);
    const bool ayrildi = !Disk::imajiAyir().has_value();
    if (ayrildi && budandi) {
        asama(Asama::sikistirma);
        Disk::sikistirOlc(imaj, ayarlar);
    }
    if (ayrildi && kurtulus) {
        asama(Asama::kurtulus);
        if (auto hata = ::Kurtulus::kokuYaz(ayarlar, birim, kurtulus->kopya, kurtulus->imajBirimAdi)) {
            Gunluk::yaz(QStringLiteral("WARNING: recovery files not written: ") + *hata);
            if (auto r = YedekSonucu::oku()) {
                r->aciklama +=
                    QLatin1Char(' ') +
                    tr("The recovery files on the disk could not be written; the backup itself is complete.");
                r->teknik += (r->teknik.isEmpty() ? QString() : QStringLiteral("\n")) + *hata;
                r->yaz();
            }
        }
    }
    const QString onek = ozet ? *ozet + QLatin1Char(' ') : QString();
    // An image still attached for writing must never be reported as safe to unplug, whatever the
    // eject setting says.
    if (!ayrildi) {
        Gunluk::yaz(QStringLiteral("WARNING: disk could not be ejected"));
        bildir(onek + tr("The disk could NOT be ejected: do not unplug it. Try Eject in Files."));
        return 1;
    }
    if (ozet && !ayarlar.otomatikCikar) {
        bildir(onek + tr("Eject the disk before unplugging it."));
        return 0;
    }
    if (Disk::cikar(birim)) {
        Gunluk::yaz(tr("Disk ejected"));
        bildir(onek + tr("Disk ejected; you can unplug it now."));
        return 0;
    }
    Gunluk::yaz(QStringLiteral("WARNING: disk could not be ejected"));
    bildir(onek + tr("The disk could NOT be ejected: do not unplug it. Try Eject in Files."));
    return 1;
}

std::pair<int, QString> elleCikar() {
    if (calisanPid()) return {2, tr("A backup is running; stop it first. Do not unplug the disk.")};
    const Ayarlar ayarlar = Ayarlar::yukle();
    const auto birim = Disk::birim(ayarlar.diskUUID);
    if (!birim)
        return {
            0, tr("The backup disk is not connected; if the cable is plugged in, you can unplug it safely.")};
    if (Disk::imajiAyir())
        return {
            1, tr("The backup could not be closed (an open Files window or file?). Do not unplug the disk.")};
    if (Disk::cikar(*birim)) {
        Gunluk::yaz(tr("Disk ejected (manually)"));
        return {0, tr("Disk ejected; you can unplug it now.")};
    }
    Gunluk::yaz(QStringLiteral("WARNING: disk could not be ejected (manually)"));
    return {1, tr("The disk could not be ejected: an app is using it. Do not unplug it; quit that app and "
                  "try again.")};
}

} // namespace Yedekleme
