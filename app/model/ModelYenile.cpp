// The poller: one tick of Model reads the agent's files on `kuyruk` and publishes on the main thread.

#include "app/model/Model.h"

#include "app/Iz.h"
#include "app/model/AjanDenetimi.h"
#include "app/model/Saat.h"
#include "core/Deneme.h"
#include "core/GeriYukle.h"
#include "core/Komut.h"
#include "core/Kopyalar.h"
#include "engine/Yedekleme.h"
#include "platform/BildirimIzni.h"

#include <QFileInfo>
#include <cmath>

namespace {

constexpr double hizPenceresi = 120; // seconds of samples and speed points kept
constexpr double hizEnAz = 5;        // seconds the samples must span before a speed shows

template <typename T> bool degistir(T& alan, const T& deger) {
    if (alan == deger) return false;
    alan = deger;
    return true;
}

} // namespace

struct Model::Baglanti {
    bool tamDisk = false;
    bool arkaPlan = false;
    bool bildirim = false;
    bool bildirimServisi = true;
    Disk::BaglantiSonucu sonuc;
};

struct Model::Kopyalar_ {
    QStringList liste;
    std::optional<std::vector<KopyaBilgisi>> bilgiler;
    std::optional<std::vector<KopyaBilgisi>> gecmis;
};

Model::Kopyalar_ Model::kopyalariOku(bool calisiyor) {
    Kopyalar_ k;
    k.liste = Kopyalar::liste();
    // Every record, not only their count: the engine writes a copy's record a moment after the copy
    // got its name, so the same list can gain its newest copy's figures on a later reading.
    k.bilgiler = Kopyalar::bilgiler();
    // The history follows the records while no run holds the lock. A run rewrites it itself once its
    // copy and record are in place; a rewrite from here meanwhile could read the records before the
    // engine wrote the new one and land after the engine's own, leaving the newest copy without figures.
    if (!calisiyor && Kopyalar::gecmis() != *k.bilgiler) Kopyalar::gecmisEsitle();
    k.gecmis = Kopyalar::gecmis();
    return k;
}

struct Model::Olcum {
    AnlikOkumasi okuma;
    std::optional<DiskDolulugu> doluluk;
    SunucuDurum sunucuDurum;
    std::optional<SunucuIlerleme> sunucuIlerleme;
    bool kararVar = false;
    bool ozetYeni = false;                      // the summary read differs from the last tick's
    std::optional<YedekSonucu> sonuc;           // read while idle
    std::optional<QList<GeriYukleme>> kayitlar; // on every 4th tick
    std::optional<std::vector<KopyaBilgisi>> gecmis;
    std::optional<Kopyalar_> kopyalar; // on every 4th tick while an image is attached
};

void Model::yenile() {
    ++sayac_;
    const int n = sayac_;
    const Ayarlar ayarlar = ayarlar_;
    const bool diskOlc = n % 20 == 1 || !disk_;
    const bool ajanDenetle = n % 40 == 5;
    // A finished backup shows in the status row (the last-backup text) and in the cards (the history)
    // on the same tick: the history is read at once when that text changes, and on the next few
    // ticks, as the engine writes the copy's record a moment after the text.
    const bool listeZorla = listeZorla_ > 0;
    if (listeZorla) --listeZorla_;
    const bool listeDonemi = n % 4 == 1 || listeZorla;
    const QString sonYedek = a_.sonYedek;

    kuyrugaKoy([this, ayarlar, diskOlc, ajanDenetle, listeDonemi, sonYedek]() -> std::function<void()> {
        // The permissions and the connection first; they are published on their own.
        Baglanti b;
        b.tamDisk = ortam_.tamDisk ? ortam_.tamDisk() : Izinler::tamDiskErisimi();
        b.arkaPlan = Izinler::arkaPlan(*ortam_.ajanSorgusu);
        BildirimIzni& bildirimIzni = ortam_.bildirimIzni ? *ortam_.bildirimIzni : sistemBildirimIzni();
        Izinler::bildirimDurumu([&b](bool izinli) { b.bildirim = izinli; }, bildirimIzni);
        b.bildirimServisi = b.bildirim || Izinler::bildirimServisi(bildirimIzni);
        Birimler& birimler = ortam_.anlik.birimler ? *ortam_.anlik.birimler : Disk::sistemBirimleri();
        b.sonuc = Disk::baglanti(ayarlar, birimler);
        // Ahead of the state below, which ends the counted work of this tick.
        QMetaObject::invokeMethod(
            this, [this, b] { baglantiYayinla(b); }, Qt::QueuedConnection);

        Olcum o;
        o.sunucuDurum = SunucuDurum::oku(ayarlar.sunucu.depo());
        o.sunucuIlerleme = SunucuIlerleme::oku();
        o.okuma = Anliklar::oku(ayarlar, ortam_.anlik);
        // Compared here, off the window's thread: an unchanged summary is not handed over at all.
        o.ozetYeni = o.okuma.ozet != okunanOzet_;
        if (o.ozetYeni)
            okunanOzet_ = o.okuma.ozet;
        else
            o.okuma.ozet.reset();
        const Anlik& a = o.okuma.anlik;
        const bool listeler = listeDonemi || a.sonYedek != sonYedek;
        // A progress file with no run holding the lock is what a dead run left behind.
        if (!a.calisiyor) o.sunucuIlerleme.reset();

        // Not while a run holds the lock: du walks the store, and a folder it holds open keeps the
        // run from closing the store at its end (fscrypt locks a folder only once nothing has it open).
        if (diskOlc && o.okuma.birimYolu && !a.calisiyor) {
            const QString imaj = *o.okuma.birimYolu + QLatin1Char('/') + ayarlar.imajAdi;
            Calistirici& c = ortam_.calistirici ? *ortam_.calistirici : sistemCalistiricisi();
            const Sonuc du = c.calistir(QStringLiteral("/usr/bin/du"), {QStringLiteral("-sk"), imaj});
            bool sayi = false;
            const double kb = du.cikti.section(QLatin1Char('\t'), 0, 0).toDouble(&sayi);
            o.doluluk = DiskDolulugu{Disk::toplamYer(*o.okuma.birimYolu), Disk::bosYer(*o.okuma.birimYolu),
                                     sayi ? kb * 1024 : 0};
        }
        // A repair that fails is tried again at the next check.
        if (ajanDenetle && ortam_.ajan->dokunulur() && !ortam_.ajan->kurulu())
            if (auto hata = ortam_.ajan->kur()) qCDebug(izApp) << "agent not repaired:" << *hata;

        o.kararVar = QFileInfo::exists(Yedekleme::kararYolu());
        if (a.asama == Yedekleme::Asama::bosta) o.sonuc = YedekSonucu::oku();
        if (listeler) {
            o.kayitlar = GeriYukle::kayitlar();
            if (a.imaj != Disk::Baglanti::yok) o.kopyalar = kopyalariOku(a.calisiyor);
            o.gecmis = Kopyalar::gecmis();
        }
        return [this, o = std::move(o)]() mutable { durumYayinla(std::move(o)); };
    });
}

void Model::baglantiYayinla(const Baglanti& b) {
    IzinDurumu izin = izin_;
    izin.tamDisk = b.tamDisk;
    izin.arkaPlan = b.arkaPlan;
    izin.bildirim = b.bildirim;
    izin.bildirimServisi = b.bildirimServisi;
    if (degistir(izin_, izin)) emit izinDegisti();
    if (!izinOlculdu_ && !izinOlcumuBekliyor_) {
        izinOlcumuBekliyor_ = true;
        ortam_.saat->sonra(0.3, this, [this] {
            izinOlculdu_ = true;
            emit izinOlculduDegisti();
        });
    }
    if (degistir(baglanti_, b.sonuc.durum)) emit baglantiDegisti();
    if (degistir(usbHiz_, b.sonuc.hiz)) emit usbHizDegisti();
    if (b.sonuc.seri && ayarlar_.diskSeri != b.sonuc.seri) {
        ayarlar_.diskSeri = b.sonuc.seri;
        emit ayarlarDegisti();
        // Saved so that the disk's USB device is found while its volume is away; a failure is ignored.
        // Only the serial is changed in the file as it stands now, so a change made meanwhile by the
        // command line is kept; off the main thread, as it reads and writes the disk.
        havuzaKoy([seri = *b.sonuc.seri]() -> std::function<void()> {
            Ayarlar dosyada = Ayarlar::yukle();
            if (dosyada.diskSeri != seri) {
                dosyada.diskSeri = seri;
                if (auto hata = dosyada.kaydet()) qCDebug(izApp) << "disk serial not saved:" << *hata;
            }
            return {};
        });
    }
}

void Model::hizOlc(Anlik& anlik) {
    if (anlik.asama != Yedekleme::Asama::esitleme || anlik.duraklatildi) {
        ornekler_.clear();
        if (!hizGecmisi_.isEmpty()) {
            hizGecmisi_.clear();
            emit hizGecmisiDegisti();
        }
        return;
    }
    const double simdi = ortam_.saat->simdi();
    ornekler_.append({simdi, anlik.bitenBayt});
    while (!ornekler_.isEmpty() && simdi - ornekler_.front().first > hizPenceresi)
        ornekler_.removeFirst();
    const auto& ilk = ornekler_.front();
    const auto& son = ornekler_.back();
    if (son.first - ilk.first <= hizEnAz) return;
    anlik.hiz = std::max(0.0, (son.second - ilk.second) / (son.first - ilk.first));
    hizGecmisi_.append(HizNoktasi::yeni(simdi, anlik.hiz));
    while (!hizGecmisi_.isEmpty() && simdi - hizGecmisi_.front().zaman > hizPenceresi)
        hizGecmisi_.removeFirst();
    emit hizGecmisiDegisti();
}

void Model::durumYayinla(Olcum o) {
    if (degistir(sunucuDurum_, o.sunucuDurum)) emit sunucuDurumDegisti();
    if (degistir(sunucuIlerleme_, o.sunucuIlerleme)) emit sunucuIlerlemeDegisti();

    Anlik anlik = std::move(o.okuma.anlik);
    if (anlik.sonYedek != a_.sonYedek) listeZorla_ = 3;
    hizOlc(anlik);
    if (degistir(a_, anlik)) emit aDegisti();

    if (anlik.diskBagli) {
        if (o.doluluk && degistir(disk_, o.doluluk)) emit diskDegisti();
    } else if (disk_) {
        disk_.reset();
        emit diskDegisti();
    }

    if (o.ozetYeni) {
        ozet_ = std::move(o.okuma.ozet);
        ++ozetSurumu_;
        emit ozetDegisti();
    }

    const bool soru = anlik.asama == Yedekleme::Asama::soru && !o.kararVar;
    if (degistir(soruAcik_, soru)) {
        emit soruAcikDegisti();
        if (soru && !Deneme::etkin() && ortam_.oneGetir) ortam_.oneGetir();
    }

    QString rozet;
    if (anlik.asama == Yedekleme::Asama::esitleme)
        rozet = anlik.duraklatildi ? QStringLiteral("❙❙")
                                   : QString::number(int(std::floor(oran(anlik) * 100))) + QLatin1Char('%');
    if (degistir(rozet_, rozet)) emit rozetDegisti();

    if (o.kayitlar && degistir(kayitlar_, *o.kayitlar)) emit kayitlarDegisti();
    if (o.kopyalar) kopyalarYayinla(*o.kopyalar);
    if (o.gecmis && degistir(gecmis_, *o.gecmis)) emit gecmisDegisti();

    if (sayac_ % 2400 == 2) eskiYedekUyarisi();
    bekleyeniSor(anlik);
    if (anlik.asama == Yedekleme::Asama::bosta && degistir(sonuc_, o.sonuc)) emit sonucDegisti();
}

void Model::kopyalarYayinla(const Kopyalar_& k) {
    bool yeniYedek = false;
    if (k.bilgiler) {
        // A copy newer than every one listed is a new backup: Restore shows it, not the copy last viewed.
        yeniYedek = !kopyalar_.isEmpty() && !k.liste.isEmpty() && !kopyalar_.contains(k.liste.back());
        if (degistir(kopyalar_, k.liste)) emit kopyalarDegisti();
        if (degistir(bilgiler_, *k.bilgiler)) emit bilgilerDegisti();
        if (k.gecmis && degistir(gecmis_, *k.gecmis)) emit gecmisDegisti();
    }
    if (seciliKopya_ && (yeniYedek || !k.liste.contains(*seciliKopya_))) {
        seciliKopya_.reset();
        emit seciliKopyaDegisti();
    }
}

void Model::kopyalarYenile() {
    kuyrugaKoy([this]() -> std::function<void()> {
        const auto imaj = ortam_.anlik.imajDurumu ? ortam_.anlik.imajDurumu() : Disk::imajDurumu();
        Kopyalar_ k;
        if (imaj != Disk::Baglanti::yok) {
            k = kopyalariOku(Anliklar::calisan(ortam_.anlik).has_value());
        } else {
            k.liste = Kopyalar::liste();
            k.bilgiler = Kopyalar::bilgiler();
        }
        return [this, k] { kopyalarYayinla(k); };
    });
}
