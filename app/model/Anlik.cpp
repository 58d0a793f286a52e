#include "app/model/Anlik.h"

#include "core/Dosya.h"
#include "core/Yol.h"
#include "engine/Esitleme.h"
#include "engine/Yedekleme.h"
#include "platform/Surec.h"

#include <QDateTime>
#include <QFileInfo>
#include <algorithm>

namespace Anliklar {

QString gorunenAd(const QString& birimYolu, Birimler& birimler) {
    const Disk::Tanim tanim = Disk::bilgi(birimYolu, birimler);
    if (tanim.birimAdi && !tanim.birimAdi->isEmpty()) return *tanim.birimAdi;
    return QFileInfo(birimYolu).fileName();
}

std::optional<pid_t> calisan(const AnlikOrtami& ortam) {
    return ortam.calisanPid ? ortam.calisanPid() : Yedekleme::calisanPid();
}

AnlikOkumasi oku(const Ayarlar& ayarlar, const AnlikOrtami& ortam) {
    Birimler& birimler = ortam.birimler ? *ortam.birimler : Disk::sistemBirimleri();
    const double simdi = ortam.simdi ? ortam.simdi() : double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;

    AnlikOkumasi sonuc;
    Anlik& a = sonuc.anlik;
    a.asamaZamani = simdi;

    // The volume and the image on it.
    sonuc.birimYolu = Disk::birim(ayarlar.diskUUID, birimler);
    if (sonuc.birimYolu) {
        a.diskBagli = true;
        a.diskAdi = gorunenAd(*sonuc.birimYolu, birimler);
        a.imajVar = QFileInfo::exists(*sonuc.birimYolu + QLatin1Char('/') + ayarlar.imajAdi);
    }
    a.imaj = ortam.imajDurumu ? ortam.imajDurumu() : Disk::imajDurumu();

    a.sonYedek = Dosya::oku(Yol::sonYedek()).value_or(QString()).trimmed();

    // The engine: the lock's live owner, and whether it is stopped.
    const auto pid = calisan(ortam);
    if (pid) {
        a.pid = *pid;
        a.calisiyor = true;
        a.duraklatildi = ortam.durdurulmus ? ortam.durdurulmus(*pid) : Surec::durdurulmus(*pid);
    }

    // The stage file, field by field: a line of another version still gives its stage and time.
    if (const auto metin = Dosya::oku(Yol::asama())) {
        const Yedekleme::AsamaAlanlari s = Yedekleme::asamaAlanlari(*metin);
        a.asama = s.asama;
        if (s.zaman) a.asamaZamani = *s.zaman;
        a.sonuc = s.sonuc;
    }
    // A stage left by an engine that no longer runs shows as idle, with its time.
    if (!a.calisiyor && a.asama != Yedekleme::Asama::bosta) a.asama = Yedekleme::Asama::bosta;

    // A postponed backup waits only for a disk that is there while nothing runs.
    if (a.diskBagli && !a.calisiyor)
        if (const auto e = Yedekleme::ertelemeOku()) a.erteleme = double(e->zaman);

    sonuc.ozet = Ozet::oku();

    if (a.asama == Yedekleme::Asama::esitleme)
        a.klasorGecisi = QFileInfo::exists(Yedekleme::klasorGecisiIsareti());
    // The byte counts of a copy into the writable image.
    if (a.asama == Yedekleme::Asama::esitleme && sonuc.ozet && a.imaj == Disk::Baglanti::yazma) {
        if (const auto baslangic = Yedekleme::baslangicOku()) {
            a.toplamBayt = std::max(1.0, sonuc.ozet->aktarilacakBayt);
            const double dolu = ortam.doluYer ? ortam.doluYer(Yol::mnt()) : Disk::doluYer(Yol::mnt());
            a.bitenBayt = std::clamp(dolu - *baslangic, 0.0, a.toplamBayt);
        }
    }

    a.gunluk = Dosya::sonSatirlar(Yol::gunluk(), Anlik::satirSiniri);
    a.hatalar = Dosya::sonSatirlar(Yol::sonHatalar(), Anlik::satirSiniri);
    return sonuc;
}

} // namespace Anliklar
