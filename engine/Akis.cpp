// The backup flow as a short script over its stages: attach and dry runs (Prova), the question,
// room (YerAcma), the copy (Esitleme), the finish (Bitis) and the finishing step (Cikar).

#include "engine/Akis.h"

#include "core/Bayt.h"
#include "core/Bildirim.h"
#include "core/Ceviri.h"
#include "core/Disk.h"
#include "core/DiskImaj.h"
#include "core/Dosya.h"
#include "core/Durdurma.h"
#include "core/Gunluk.h"
#include "core/Kopyalar.h"
#include "core/Yol.h"
#include "engine/ArkaEsitleme.h"
#include "engine/Asama.h"
#include "engine/Bitis.h"
#include "engine/Cikar.h"
#include "engine/Esitleme.h"
#include "engine/GeriGetir.h"
#include "engine/Karar.h"
#include "engine/Kosu.h"
#include "engine/Kurtulus.h"
#include "engine/OnceKomut.h"
#include "engine/Prova.h"
#include "engine/YerAcma.h"
#include "platform/DosyaSistemi.h"
#include "platform/UykuEngeli.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <future>

namespace Yedekleme {

namespace {

// The texts are the Mac's words; the table gives them in this system's words.
constexpr Ceviri tr{"Yedekleme", Ceviri::Sozcuk::buSistemin};

QStringList kaynakYollari(const std::vector<KaynakAdi>& kaynaklar) {
    QStringList r;
    for (const KaynakAdi& k : kaynaklar)
        r << k.yol;
    return r;
}

// Where `yol` leads, links resolved; `yol` itself when it cannot be resolved.
QString cozulmus(const QString& yol) {
    const QString k = QFileInfo(yol).canonicalFilePath();
    return k.isEmpty() ? yol : k;
}

// How a run ends that a stage cut short: stopped when the user stopped it (a stop that ended a child
// program makes its stage fail too, and says nothing of its own), else failed.
AkisSonucu kesildi() {
    if (!Durdurma::durduruldu()) return {1, KosuSonucu::hata};
    durdurulduYaz();
    return {1, KosuSonucu::durduruldu};
}

// The second half of the flow, after the decision to back up: the before-backup command, the files
// brought back, the room, the copy, its name and figures, the result and the finishing step.
AkisSonucu kopyala(Kosu& kosu, const Ozet& ozet, const Karar& karar) {
    asama(Asama::once);
    const std::optional<QString> uyari =
        OnceKomut::calistir(kosu.ayarlar, QStringLiteral("disk"), [] { return Durdurma::durduruldu(); });
    if (Durdurma::durduruldu()) return kesildi();

    const GeriGetirme geri = geriGetir(ozet, karar, kosu.ayarlar);
    if (geri.getirilen > 0 || !geri.gelmeyen.empty()) {
        Gunluk::yaz(tr("Restored to Mac: %1, skipped (a file with that name exists): %2")
                        .arg(geri.getirilen)
                        .arg(geri.varolan()));
        // The files that did not come back for another reason, each with its own.
        int yazilan = 0;
        for (const auto& [yol, neden] : geri.gelmeyen)
            if (neden != GeriGelmedi::varolan && yazilan++ < 50)
                Gunluk::yaz(tr("Not restored to Mac: %1 (%2)").arg(yol, metni(neden)));
    }
    const BuyukAdaylar adaylar = buyukAdaylar(kosu);
    if (ozet.hazirBayt)
        Gunluk::yaz(QStringLiteral("Resume: ") + Bayt::metin(*ozet.hazirBayt) +
                    QStringLiteral(" already in the unfinished backup, not counted again"));
    const Yer yer = yerAc(ozet);
    kosu.yerIcinSilinen = yer.ac.silinen;
    if (Durdurma::durduruldu()) return kesildi();
    if (!yer.ac.yeterli) return {yerYok(kosu, yer), KosuSonucu::hata};

    kopyayaHazirla(kosu);
    UykuEngeli engel(QStringLiteral("Dravik Ombrel backup"));
    // The installed-program inventory asks the package tools, which takes seconds; it runs beside
    // the copy and is ready when the recipe is written.
    std::future<::Kurtulus::ProgramListesi> programlar = std::async(
        std::launch::async, [&ayarlar = kosu.ayarlar] { return ::Kurtulus::programListesi(ayarlar); });
    // So is a new recovery archive, when the disk needs one.
    (void)::Kurtulus::dmgHazirla(kosu.birim, kosu.arsiv);
    Kopya kopya = [&] {
        // Only a copy that writes much gains by it: every flush also commits the volume's journal,
        // which holds up the copy's own calls for a moment.
        std::optional<ArkaEsitleme> esitleme;
        if (ozet.aktarilacakBayt >= 64.0 * 1024 * 1024) esitleme.emplace([] { Disk::imajiEsitle(); });
        return kopyaCalistir(kosu, adaylar);
    }();
    const Rakamlar rakam = rakamlar(kosu, kopya);
    QFile::remove(Yol::sonHatalar());
    QFile::copy(esitleHatalari(), Yol::sonHatalar());
    if (Durdurma::durduruldu()) return kesildi();

    const Bitis bitis = kopya.durum == 0 ? bitir(kosu, ozet, adaylar, kopya, rakam, programlar) : Bitis{};
    // A stop during the thinning ends the run as one during the copy: the copy has its name already.
    if (Durdurma::durduruldu()) return kesildi();
    const YedekSonucu r = sonucuYaz(kosu, kopya, rakam, bitis.bitti, uyari);
    const QString bildirimOzeti = r.baslik + QStringLiteral(". ") + r.oneri.value_or(r.aciklama);
    const int durum =
        cikar(kosu.ayarlar, kosu.birim, kosu.imaj, !yer.ac.silinen.isEmpty() || !bitis.budanan.isEmpty(),
              bildirimOzeti, kosu.kurtulus, &kosu.arsiv);
    if (!bitis.bitti) return {1, KosuSonucu::hata};
    return {durum, KosuSonucu::bitti};
}

// The disk pulled while the question was open: nothing can be copied to it or ejected from it, and
// the result says so, not that room or the eject failed. The eject the user asked for is done.
std::optional<AkisSonucu> diskGittiyse(const Kosu& kosu, KararIslemi islem) {
    if (Disk::birim(kosu.ayarlar.diskUUID) == kosu.birim) return std::nullopt;
    Gunluk::yaz(QStringLiteral("ERROR: the backup disk is no longer connected: ") + kosu.birim);
    yazVeBildir(sonucYap(SonucTuru::dikkat, tr("The backup disk is no longer connected"),
                         tr("No backup was made."), tr("Connect the disk again to back up."), kosu.birim));
    if (islem == KararIslemi::cikar) return AkisSonucu{0, KosuSonucu::iptal};
    return AkisSonucu{1, KosuSonucu::hata};
}

// The question when one is due (every automatic run, a manual one that deletes files); a run with
// none goes on to back up.
Karar kararAl(const Kosu& kosu, const Ozet& ozet) {
    if (kosu.elle && ozet.silinen.empty()) return Karar{KararIslemi::yedekle, {}};
    asama(Asama::soru);
    KararBekleme bekleme;
    bekleme.durdu = [] { return Durdurma::durduruldu(); };
    return kararBekle(bekleme);
}

// The flow itself, each stage deciding whether the run goes on; the image, once attached, is
// detached on every way out.
AkisSonucu akisAdimlari(Kosu& kosu) {
    const Ayarlar& ayarlar = kosu.ayarlar;
    const QString& birim = kosu.birim;
    const QString& imaj = kosu.imaj;
    // The last backup on this disk, as its image names it: the state folder's last backup may be
    // another disk's. Told once the image is open; a disk without one has none.
    const auto baglandi = [&](const QString& sonMetin) {
        Gunluk::yaz(tr("Backup disk connected (%1); last backup: %2").arg(birim, sonMetin));
    };

    if (!varVeyaBag(imaj)) {
        baglandi(tr("never"));
        bildir(tr("The backup disk is connected but has no encrypted backup image. Open Dravik Ombrel to set "
                  "it up."));
        Gunluk::yaz(QStringLiteral("no image: ") + imaj);
        return {0, KosuSonucu::iptal};
    }
    if (Durdurma::durduruldu() || !imajBagla(kosu)) {
        if (!Durdurma::durduruldu()) baglandi(tr("not known, the backup could not be opened"));
        return kesildi();
    }
    const auto ayir = qScopeGuard([] { ayirBagliysa(); });
    const auto diskteki = Dosya::oku(Yol::imajKoku() + QStringLiteral("/_son-yedek.txt"));
    baglandi(diskteki && !diskteki->trimmed().isEmpty() ? diskteki->trimmed() : tr("never"));
    if (Durdurma::durduruldu()) return kesildi();
    provayaHazirla(kosu);
    if (auto red = kaynakReddi(ayarlar, birim)) {
        yazVeBildir(*red);
        return {1, KosuSonucu::hata};
    }

    // A store held by this process is named through its descriptor, which no resolving may undo.
    kosu.yedekler = Yol::imajKoku() == Yol::mnt() ? cozulmus(Yol::yedekler()) : Yol::yedekler();
    kosu.tabanYedekler = kosu.yedekler;
    if (Yol::imajKoku() != Yol::mnt())
        if (const std::optional<QString> ad = DosyaSistemi::degismezAd(Yol::imajKoku()))
            kosu.tabanYedekler = *ad + QStringLiteral("/yedekler");
    QElapsedTimer kontrol;
    kontrol.start();
    kosu.kaynaklar = ayarlar.kaynakAdlari();
    // The last copy this computer finished, as its state folder records it, is its own also when it
    // records no computer (made by an older version): the copies after it that record none are then
    // known to be another computer's.
    if (const std::optional<Ozellikler::KopyaKaydi> kayit = Ozellikler::kayitOku())
        Kopyalar::kendineYaz(kayit->kopya);
    kosu.tabanlar = Kopyalar::tabanlar(kosu.kaynaklar, kosu.yedekler);
    kosu.yollar = kaynakYollari(kosu.kaynaklar);
    ozellikleriOku(kosu);
    if (!provalar(kosu)) return kesildi();
    const Ozet ozet = ozetYaz(kosu, kontrol);

    const Karar karar = kararAl(kosu, ozet);
    if (Durdurma::durduruldu()) return kesildi();
    if (karar.islem == KararIslemi::yedekle || karar.islem == KararIslemi::cikar)
        if (auto gitti = diskGittiyse(kosu, karar.islem)) return *gitti;
    if (karar.islem == KararIslemi::yedekle) return kopyala(kosu, ozet, karar);
    if (karar.islem == KararIslemi::cikar) {
        Gunluk::yaz(tr("Ejecting without backup"));
        return {cikar(ayarlar, birim, imaj, false, std::nullopt, kosu.kurtulus, &kosu.arsiv),
                KosuSonucu::iptal};
    }
    Gunluk::yaz(tr("Not now: I will ask again later"));
    return {0, KosuSonucu::ertelendi};
}

} // namespace

AkisSonucu akis(const Ayarlar& ayarlar, const QString& birim, const QString& imaj, bool elle) {
    Kosu kosu{.ayarlar = ayarlar, .birim = birim, .imaj = imaj, .elle = elle};
    return akisAdimlari(kosu);
}

} // namespace Yedekleme
