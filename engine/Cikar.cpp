// Finishing a run (detach, compaction, recovery files, eject, one notification) and the manual eject.

#include "engine/Cikar.h"

#include "core/Bildirim.h"
#include "core/Ceviri.h"
#include "core/Disk.h"
#include "core/DiskImaj.h"
#include "core/Gunluk.h"
#include "engine/Asama.h"
#include "engine/CalisanKosu.h"
#include "engine/Kurtulus.h"
#include "engine/YedekSonucu.h"

namespace Yedekleme {

namespace {

constexpr Ceviri tr{"Yedekleme"};

// The sentence for a disk that stays, with why.
QString kaldiMetni(const QString& neden) {
    return tr("The disk could not be ejected: %1 Do not unplug it yet.").arg(neden);
}

// The run's result learns that the disk stays: what it says of the backup holds all the same, and a
// good one asks for attention, as the run's exit status does.
void diskKaldi(const QString& onek, const QString& neden) {
    Gunluk::yaz(QStringLiteral("WARNING: disk could not be ejected: ") + neden);
    if (auto r = YedekSonucu::oku()) {
        if (SonucTurleri::basarili(r->tur)) r->tur = SonucTuru::dikkat;
        r->aciklama += QLatin1Char(' ') + kaldiMetni(neden);
        r->yaz();
    }
    bildir(onek + kaldiMetni(neden));
}

} // namespace

int cikar(const Ayarlar& ayarlar, const QString& birim, const QString& imaj, bool budandi,
          const std::optional<QString>& ozet, const std::optional<KurtulusKopyasi>& kurtulus,
          ::Kurtulus::ArsivHazirligi* arsiv) {
    asama(Asama::cikariliyor);
    const bool ayrildi = !Disk::imajiAyir().has_value();
    if (ayrildi && budandi) {
        asama(Asama::sikistirma);
        Disk::sikistirOlc(imaj, ayarlar);
    }
    if (ayrildi && kurtulus) {
        asama(Asama::kurtulus);
        const std::optional<QString> hata =
            ::Kurtulus::kokuYaz(ayarlar, birim, kurtulus->kopya, kurtulus->imajBirimAdi, kurtulus->brewfile,
                                arsiv, kurtulus->kopyalar);
        // A top folder that others can write is told in the result as well as the log.
        const std::optional<QString> paylasim = ::Kurtulus::kokPaylasimi(birim);
        if (hata) Gunluk::yaz(QStringLiteral("WARNING: recovery files not written: ") + *hata);
        if (hata || paylasim) {
            if (auto r = YedekSonucu::oku()) {
                if (hata) {
                    r->aciklama +=
                        QLatin1Char(' ') + tr("The recovery files on the disk could not be written; "
                                              "the backup itself is complete.");
                    r->teknik += (r->teknik.isEmpty() ? QString() : QStringLiteral("\n")) + *hata;
                }
                // A warning, said wherever the result is told (the command line too), not a clean pass.
                if (paylasim) {
                    r->aciklama += QLatin1Char(' ') + *paylasim;
                    if (r->tur == SonucTuru::tamam) r->tur = SonucTuru::dikkat;
                }
                r->yaz();
            }
        }
    }
    const QString onek = ozet ? *ozet + QLatin1Char(' ') : QString();
    // An image still attached for writing must never be reported as safe to unplug, whatever the
    // eject setting says.
    if (!ayrildi) {
        diskKaldi(onek, tr("the backup on it is still open (a file or a Files window in it)."));
        return 1;
    }
    if (ozet && !ayarlar.otomatikCikar) {
        bildir(onek + tr("Eject the disk before unplugging it."));
        return 0;
    }
    QString neden;
    if (Disk::cikar(birim, Disk::sistemBirimleri(), Disk::uyu, &neden)) {
        Gunluk::yaz(tr("Disk ejected"));
        bildir(onek + tr("Disk ejected; you can unplug it now."));
        return 0;
    }
    diskKaldi(onek, Disk::cikarmaEngeli(neden));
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
    QString neden;
    if (Disk::cikar(*birim, Disk::sistemBirimleri(), Disk::uyu, &neden)) {
        Gunluk::yaz(tr("Disk ejected (manually)"));
        return {0, tr("Disk ejected; you can unplug it now.")};
    }
    Gunluk::yaz(QStringLiteral("WARNING: disk could not be ejected (manually): ") + neden);
    return {1, kaldiMetni(Disk::cikarmaEngeli(neden))};
}

} // namespace Yedekleme
