// The backup flow as a short script over its stages: attach and dry runs (Prova), the question,
// room (YerAcma), the copy (Esitleme), the finish (Bitis) and the finishing step (Cikar).

#include "engine/Akis.h"

#include "core/Bayt.h"
#include "core/Bildirim.h"
#include "core/Ceviri.h"
#include "core/Dosya.h"
#include "core/Durdurma.h"
#include "core/Gunluk.h"
#include "core/Kopyalar.h"
#include "core/Yol.h"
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
#include "platform/UykuEngeli.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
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

// The second half of the flow, after the decision to back up: the before-backup command, the files
// brought back, the room, the copy, its name and figures, the result and the finishing step.
int kopyala(Kosu& kosu, const Ozet& ozet, const Karar& karar) {
    asama(Asama::once);
    const std::optional<QString> uyari =
        OnceKomut::calistir(kosu.ayarlar, QStringLiteral("disk"), [] { return Durdurma::durduruldu(); });
    if (Durdurma::durduruldu()) {
        ayirBagliysa();
        return 1;
    }

    const auto [geriGelen, atlananGeri] = geriGetir(ozet, karar, kosu.ayarlar);
    if (geriGelen + atlananGeri > 0)
        Gunluk::yaz(tr("Restored to Mac: %1, skipped (a file with that name exists): %2")
                        .arg(geriGelen)
                        .arg(atlananGeri));
    const BuyukAdaylar adaylar = buyukAdaylar(kosu);
    if (ozet.hazirBayt)
        Gunluk::yaz(QStringLiteral("Resume: ") + Bayt::metin(*ozet.hazirBayt) +
                    QStringLiteral(" already in the unfinished backup, not counted again"));
    const Yer yer = yerAc(ozet);
    if (!yer.ac.yeterli) return yerYok(kosu, yer);

    kopyayaHazirla(kosu);
    UykuEngeli engel(QStringLiteral("Dravik Ombrel backup"));
    // The installed-program inventory asks the package tools, which takes seconds; it runs beside
    // the copy and is ready when the recipe is written.
    std::future<::Kurtulus::ProgramListesi> programlar = std::async(
        std::launch::async, [&ayarlar = kosu.ayarlar] { return ::Kurtulus::programListesi(ayarlar); });
    // So is a new recovery archive, when the disk needs one.
    (void)::Kurtulus::dmgHazirla(kosu.birim, kosu.arsiv);
    Kopya kopya = kopyaCalistir(kosu, adaylar);
    const Rakamlar rakam = rakamlar(kosu, kopya);
    QFile::remove(Yol::sonHatalar());
    QFile::copy(esitleHatalari(), Yol::sonHatalar());

    if (Durdurma::durduruldu()) {
        durdurulduYaz(kosu);
        engel.birak();
        ayirBagliysa();
        return 1;
    }

    const Bitis bitis = kopya.durum == 0 ? bitir(kosu, ozet, adaylar, kopya, rakam, programlar) : Bitis{};
    const YedekSonucu r = sonucuYaz(kosu, kopya, rakam, bitis.bitti, uyari);
    const QString bildirimOzeti = r.baslik + QStringLiteral(". ") + r.oneri.value_or(r.aciklama);
    const int durum =
        cikar(kosu.ayarlar, kosu.birim, kosu.imaj, !yer.ac.silinen.isEmpty() || !bitis.budanan.isEmpty(),
              bildirimOzeti, kosu.kurtulus, &kosu.arsiv);
    engel.birak();
    ayirBagliysa();
    return bitis.bitti ? durum : 1;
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

// The flow itself; the outcome is left in `kosu.sonuc`.
int akisAdimlari(Kosu& kosu) {
    const Ayarlar& ayarlar = kosu.ayarlar;
    const QString& birim = kosu.birim;
    const QString& imaj = kosu.imaj;
    auto sonYedek = Dosya::oku(Yol::sonYedek());
    const QString sonMetin = sonYedek ? sonYedek->trimmed() : tr("never");
    Gunluk::yaz(tr("Backup disk connected (%1); last backup: %2").arg(birim, sonMetin));

    if (!varVeyaBag(imaj)) {
        bildir(tr("The backup disk is connected but has no encrypted backup image. Open Dravik Ombrel to set "
                  "it up."));
        Gunluk::yaz(QStringLiteral("no image: ") + imaj);
        return 0;
    }
    if (!imajBagla(kosu)) return 1;
    provayaHazirla(kosu);
    if (auto red = kaynakReddi(ayarlar, birim)) {
        yazVeBildir(*red);
        kosu.sonuc = KosuSonucu::hata;
        ayirBagliysa();
        return 1;
    }

    kosu.sonKopya = Kopyalar::son();
    // A store held by this process is named through its descriptor, which no resolving may undo.
    kosu.yedekler = Yol::imajKoku() == Yol::mnt() ? cozulmus(Yol::yedekler()) : Yol::yedekler();
    QElapsedTimer kontrol;
    kontrol.start();
    kosu.kaynaklar = ayarlar.kaynakAdlari();
    kosu.yollar = kaynakYollari(kosu.kaynaklar);
    ozellikleriOku(kosu);
    if (!provalar(kosu)) return 1;
    const Ozet ozet = ozetYaz(kosu, kontrol);

    const Karar karar = kararAl(kosu, ozet);
    if (Durdurma::durduruldu()) {
        ayirBagliysa();
        return 1;
    }
    if (karar.islem == KararIslemi::yedekle) return kopyala(kosu, ozet, karar);
    if (karar.islem == KararIslemi::cikar) {
        Gunluk::yaz(tr("Ejecting without backup"));
        kosu.sonuc = KosuSonucu::iptal;
        const int durum = cikar(ayarlar, birim, imaj, false, std::nullopt, kosu.kurtulus, &kosu.arsiv);
        ayirBagliysa();
        return durum;
    }
    Gunluk::yaz(tr("Not now: I will ask again later"));
    kosu.sonuc = KosuSonucu::ertelendi;
    ayirBagliysa();
    return 0;
}

} // namespace

AkisSonucu akis(const Ayarlar& ayarlar, const QString& birim, const QString& imaj, bool elle) {
    Kosu kosu{ayarlar, birim, imaj, elle, std::nullopt, {}, {}, QString(), {}};
    const int durum = akisAdimlari(kosu);
    return {durum, kosu.sonuc};
}

} // namespace Yedekleme
