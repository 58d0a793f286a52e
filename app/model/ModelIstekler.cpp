// The requests of Model: to the agent (markers, the kickstart watch, signals, the decision file), to
// the disk and the image, the restores, the settings and the old-backup reminder.

#include "app/model/Model.h"

#include "app/model/AjanDenetimi.h"
#include "app/model/Saat.h"
#include "core/Bildirim.h"
#include "core/Deneme.h"
#include "core/DiskImaj.h"
#include "core/Dugum.h"
#include "core/GeriYukle.h"
#include "core/Gunluk.h"
#include "core/Yol.h"
#include "engine/Programlar.h"
#include "engine/Yedekleme.h"
#include "platform/Karsiliklar.h"
#include "platform/Masaustu.h"
#include "platform/ParolaDeposu.h"
#include "platform/SahipDogrulama.h"
#include "platform/Surec.h"
#include "server/SunucuYedekKosul.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTimeZone>
#include <algorithm>
#include <csignal>
#include <cmath>

namespace {

// The password store that knows one password, the one the user typed.
class YazilanParola final : public ParolaDeposu {
public:
    explicit YazilanParola(QString parola) : parola_(std::move(parola)) {}
    Sonuc bul(const QString&, const QString&) override { return {0, parola_}; }
    Sonuc kaydet(const QString&, const QString&, const QString&, const QString&) override { return {1, {}}; }

private:
    QString parola_;
};

// Attaches the image read-only with `parola`; an image attached already proves nothing about it.
std::optional<QString> parolaylaSaltBagla(const QString& imaj, const Ayarlar& ayarlar,
                                          const QString& parola) {
    Disk::ImajOrtami& sistem = Disk::sistemImajOrtami();
    if (sistem.durum() != Disk::Baglanti::yok) return QStringLiteral("attached already");
    // The test harness's password stands for the stored one, and a typed one must equal it.
    if (const auto test = Deneme::ayar(QStringLiteral("OMBREL_TEST_PAROLA")); test && !test->isEmpty()) {
        if (*test != parola) return QStringLiteral("wrong password");
    }
    YazilanParola depo(parola);
    Disk::ImajOrtami o{.arac = sistem.arac,
                       .depo = depo,
                       .calistirici = sistem.calistirici,
                       .durum = sistem.durum,
                       .ayirmaDenemesi = sistem.ayirmaDenemesi,
                       .ayirmaBeklemesi = sistem.ayirmaBeklemesi,
                       .bosYer = sistem.bosYer};
    return Disk::imajiBagla(imaj, ayarlar, true, o);
}

constexpr int denetimSayisi = 10;      // checks of one kickstart
constexpr double denetimAraligi = 0.5; // seconds between them
constexpr int durmaDenetimi = 60;      // checks, 1 s apart, for a stopped engine before an eject

} // namespace

// --- Requests to the agent ---

void Model::ajaniBaslat(const QString& isaret) {
    ortam_.saat->sonra(1.0, this, [this] { yenile(); });
    havuzaKoy([this, isaret]() -> std::function<void()> {
        // An existing marker is truncated. The watch takes a missing marker for a delivered request,
        // so a marker that cannot be made is a failure of its own, never a silent success.
        QDir().mkpath(QFileInfo(isaret).absolutePath());
        QFile f(isaret);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            const QString neden = f.errorString();
            Gunluk::yaz(QStringLiteral("WARNING: the request %1 could not be made: %2").arg(isaret, neden));
            return [this, neden] {
                mesajAta(tr("The request could not be passed to the background agent: %1").arg(neden));
            };
        }
        f.close();
        // A run that may not touch the agent leaves the marker for the agent's next own run.
        if (!ortam_.ajan->dokunulur()) return {};
        for (int deneme = 1; deneme <= 2; ++deneme) {
            const Sonuc s = ortam_.ajan->baslat();
            for (int i = 0; i < denetimSayisi; ++i) {
                if (!QFileInfo::exists(isaret) || Anliklar::calisan(ortam_.anlik)) return {};
                ortam_.saat->bekle(denetimAraligi);
            }
            if (deneme == 1) {
                Gunluk::yaz(
                    QStringLiteral("WARNING: agent did not start (kickstart %1); reinstalling").arg(s.kod));
                ortam_.ajan->kaldir();
                if (auto hata = ortam_.ajan->kur())
                    Gunluk::yaz(QStringLiteral("WARNING: agent reinstall failed: ") + *hata);
            }
        }
        // So that a later, unrelated agent run does not act on a request the user was told had failed.
        QFile::remove(isaret);
        return [this] {
            mesajAta(Karsiliklar::metin(tr("The background agent could not be started. In System Settings › "
                                           "General › Login Items, check that Dravik Ombrel is allowed, then "
                                           "try again.")));
            yenile();
        };
    });
}

void Model::simdiYedekle() {
    QFile::remove(Yedekleme::kararYolu());
    ajaniBaslat(Yol::simdi());
}

void Model::sunucuyaYedekle() {
    ajaniBaslat(SunucuYedek::simdiIsareti());
}

void Model::bekleyeniSor(const Anlik& anlik) {
    if (!ortam_.ajan->hazir()) return;
    if (!ortam_.ajan->dokunulur() || !anlik.erteleme || anlik.asama != Yedekleme::Asama::bosta || mesgul_ ||
        soruAcik_) {
        ilkBakis_ = true;
        return;
    }
    if (ilkBakis_) {
        if (ortam_.saat->simdi() - *anlik.erteleme < 3600 || hatirlatilan_ == anlik.erteleme) return;
    }
    hatirlatilan_ = anlik.erteleme;
    Gunluk::yaz(tr("Asking again about the postponed backup"));
    ajaniBaslat(Yol::yenidenSor());
    ilkBakis_ = true;
}

void Model::sinyal(int sinyalNo) {
    if (!a_.calisiyor) return;
    const pid_t pid = a_.pid;
    // The group only when the engine leads it and it is not ours: a run started from a script without
    // job control shares the script's group, which must not be stopped with it.
    const auto grup = Surec::grubu(pid);
    const bool grupla = grup && *grup == pid && *grup != Surec::kendiGrubu();
    // The process is pinned, then the lock is read again: the engine seen by the last tick must still
    // be its live owner (the lock checks the owner's start time too), so a recycled id never gets it.
    const auto sahibi = [this, pid] { return Anliklar::calisan(ortam_.anlik) == pid; };
    Surec::dogrulayipSinyal(pid, sinyalNo, grupla, sahibi);
    // A paused engine must wake to handle the stop.
    if (sinyalNo == SIGTERM) {
        Surec::dogrulayipSinyal(pid, SIGCONT, grupla, sahibi);
        emit durdurmaIstendi();
    }
    ortam_.saat->sonra(0.5, this, [this] { yenile(); });
}

void Model::karar(KararIslemi islem, const QSet<qint64>& secilen) {
    Karar k;
    k.islem = islem;
    k.sec.assign(secilen.begin(), secilen.end());
    std::sort(k.sec.begin(), k.sec.end());
    // Small and atomic, and written before the page closes so that no tick reopens it meanwhile. An
    // answer that cannot be written keeps the page open with the reason: the run would wait for it.
    if (auto hata = Yedekleme::kararYaz(k)) {
        mesajAta(tr("The answer could not be passed to the backup: %1").arg(*hata));
        return;
    }
    soruAcikAta(false);
    // The engine looks for the answer once a second: the page follows what it does with it at once,
    // not a whole poll later.
    ortam_.saat->sonra(1.2, this, [this] { yenile(); });
}

// --- Requests to the disk and the image ---

std::vector<Program> Model::programlariBul() {
    return Programlar::bul();
}

std::vector<Program> Model::seciliProgramlar(const Ayarlar& a,
                                             const std::optional<std::vector<Program>>& bulunan) {
    return Programlar::secili(a, bulunan);
}

void Model::diskiCikar(bool durdurup) {
    mesgulAta(true);
    if (durdurup) sinyal(SIGTERM);
    havuzaKoy([this, durdurup]() -> std::function<void()> {
        if (durdurup)
            for (int i = 0; i < durmaDenetimi && Anliklar::calisan(ortam_.anlik); ++i)
                ortam_.saat->bekle(1);
        const auto [durum, ileti] = ortam_.elleCikar ? ortam_.elleCikar() : Yedekleme::elleCikar();
        Q_UNUSED(durum);
        return [this, ileti] {
            mesgulAta(false);
            mesajAta(ileti);
            yenile();
        };
    });
}

void Model::yenidenBagla() {
    if (baglanti_.durum != Disk::DiskBaglantisi::Durum::cikarilmis) return;
    const QString aygit = baglanti_.deger;
    mesgulAta(true);
    havuzaKoy([this, aygit]() -> std::function<void()> {
        Birimler& birimler = ortam_.anlik.birimler ? *ortam_.anlik.birimler : Disk::sistemBirimleri();
        const bool tamam =
            ortam_.yenidenBagla ? ortam_.yenidenBagla(aygit) : Disk::yenidenBagla(aygit, birimler);
        return [this, tamam] {
            mesgulAta(false);
            if (!tamam)
                mesajAta(tr("The disk could not be reconnected. Unplug the cable and plug it in again."));
            yenile();
        };
    });
}

void Model::kilidiAc() {
    const auto uuid = ayarlar_.diskUUID;
    havuzaKoy([this, uuid]() -> std::function<void()> {
        Birimler& birimler = ortam_.anlik.birimler ? *ortam_.anlik.birimler : Disk::sistemBirimleri();
        const auto birim = Disk::birim(uuid, birimler);
        return [this, birim] {
            if (!birim) {
                mesajAta(tr("Connect the backup disk first."));
                return;
            }
            // Without a way to ask, nothing opens.
            if (!ortam_.dogrulama) return;
            // The answer is counted as outstanding work until it comes, on this thread.
            ++bekleyen_;
            QPointer<Model> ben(this);
            // The backup's own password opens it, which proves the owner at least as well as the
            // login password: an account that PAM cannot check (no password, locked) still unlocks.
            auto yedek = [parolaylaBagla = ortam_.parolaylaBagla, birim](const QString& parola) {
                const Ayarlar ayarlar = Ayarlar::yukle();
                const QString imaj = *birim + QLatin1Char('/') + ayarlar.imajAdi;
                return !(parolaylaBagla ? parolaylaBagla(imaj, ayarlar, parola)
                                        : parolaylaSaltBagla(imaj, ayarlar, parola));
            };
            ortam_.dogrulama->yedekParolasiyla(tr("open your backups"), yedek, [ben, birim](bool tamam) {
                if (!ben) return;
                Model* m = ben.data();
                --m->bekleyen_;
                if (!tamam) return;
                m->aciliyor_ = true;
                m->mesgulAta(true);
                m->havuzaKoy([m, birim]() -> std::function<void()> {
                    const Ayarlar ayarlar = Ayarlar::yukle();
                    const QString imaj = *birim + QLatin1Char('/') + ayarlar.imajAdi;
                    // Opened with the backup's password already: the read-only attach is there.
                    const auto hata = m->ortam_.saltBagla ? m->ortam_.saltBagla(imaj, ayarlar)
                                                          : Disk::imajiBagla(imaj, ayarlar, true);
                    return [m, hata] {
                        m->aciliyor_ = false;
                        m->mesgulAta(false);
                        if (hata)
                            m->mesajAta(tr("The backup could not be opened.") + QStringLiteral("\n\n") +
                                        *hata);
                        m->kopyalarYenile();
                        m->yenile();
                    };
                });
            });
        };
    });
}

void Model::kilitle() {
    havuzaKoy([this]() -> std::function<void()> {
        // While a backup runs only this process's own read-only attachment is closed: the engine's
        // writable image is never taken away from under a copy.
        std::optional<QString> hata;
        if (Anliklar::calisan(ortam_.anlik))
            hata = ortam_.saltKapat ? ortam_.saltKapat() : Disk::saltKapat();
        else
            hata = ortam_.imajiAyir ? ortam_.imajiAyir() : Disk::imajiAyir();
        return [this, hata] {
            if (hata)
                mesajAta(Karsiliklar::metin(
                    tr("The backup could not be closed: a Finder window or file may be open.")));
            yenile();
        };
    });
}

// --- Restore requests ---

void Model::yerineKoy(const QString& kopya, const QString& rel) {
    const Ayarlar ayarlar = ayarlar_;
    havuzaKoy([this, kopya, rel, ayarlar]() -> std::function<void()> {
        auto sonuc = GeriYukle::yerineKoy(kopya, rel, std::nullopt, ayarlar);
        std::optional<QList<GeriYukleme>> kayitlar;
        if (std::holds_alternative<GeriYukleme>(sonuc)) kayitlar = GeriYukle::kayitlar();
        return [this, sonuc = std::move(sonuc), kayitlar] {
            if (const auto* s = std::get_if<GeriYukle::Sorun>(&sonuc)) {
                mesajAta(s->mesaj());
                return;
            }
            const GeriYukleme& g = std::get<GeriYukleme>(sonuc);
            if (kayitlar && *kayitlar != kayitlar_) {
                kayitlar_ = *kayitlar;
                emit kayitlarDegisti();
            }
            // A name on one line, as the browser shows it ("line1↵line2.txt").
            const QString ad = Dugum::gorunenAd(QFileInfo(g.hedef).fileName());
            if (g.damgali)
                mesajAta(tr("“%1” was restored. The current version was kept next to it as “%2”.")
                             .arg(ad, Dugum::gorunenAd(QFileInfo(*g.damgali).fileName())));
            else
                mesajAta(tr("“%1” was restored.").arg(ad));
        };
    });
}

void Model::farkliKaydet(const QString& kopya, const QString& rel) {
    if (!ortam_.klasorSec) return;
    const auto klasor = ortam_.klasorSec();
    if (!klasor) return;
    havuzaKoy([this, kopya, rel, klasor]() -> std::function<void()> {
        auto sonuc = GeriYukle::farkliKaydet(kopya, rel, *klasor);
        // Selected in a file manager window; asking it waits on the bus, so from here.
        if (const auto* yol = std::get_if<QString>(&sonuc); yol && !ortam_.goster)
            Masaustu::dosyayiGoster(*yol);
        return [this, sonuc = std::move(sonuc)] {
            if (const auto* s = std::get_if<GeriYukle::Sorun>(&sonuc)) {
                mesajAta(s->mesaj());
                return;
            }
            if (ortam_.goster) ortam_.goster(std::get<QString>(sonuc));
        };
    });
}

void Model::geriAl(const QSet<QString>& idler) {
    havuzaKoy([this, idler]() -> std::function<void()> {
        std::optional<QString> mesaj;
        QList<GeriYukleme> geriAlinan;
        bool copte = false; // a restored item went to the Trash
        const QList<GeriYukleme> once = GeriYukle::kayitlar();
        // Each record is tried; a later failure's message replaces an earlier one.
        for (const QString& id : idler) {
            const auto kayit =
                std::find_if(once.begin(), once.end(), [&](const GeriYukleme& g) { return g.id == id; });
            const bool hedefVar = kayit != once.end() &&
                                  (QFileInfo::exists(kayit->hedef) || QFileInfo(kayit->hedef).isSymLink());
            if (auto s = GeriYukle::geriAl(id)) {
                mesaj = s->mesaj();
            } else if (kayit != once.end()) {
                geriAlinan << *kayit;
                copte = copte || hedefVar;
            }
        }
        // What was done is said too, unless a failure has the word.
        if (!mesaj && geriAlinan.size() == 1) {
            const GeriYukleme& g = geriAlinan.front();
            const QString ad = QFileInfo(g.hedef).fileName();
            mesaj = g.damgali ? tr("“%1” is back as it was before the restore.").arg(ad)
                              : tr("The restore of “%1” was undone.").arg(ad);
            if (copte) *mesaj += QLatin1Char(' ') + tr("The restored version is in the Trash.");
        } else if (!mesaj && geriAlinan.size() > 1) {
            mesaj = tr("%1 restores were undone: the kept items are back in their places.")
                        .arg(geriAlinan.size());
            if (copte) *mesaj += QLatin1Char(' ') + tr("The restored versions are in the Trash.");
        }
        return kayitlarSonrasi(mesaj);
    });
}

std::function<void()> Model::kayitlarSonrasi(std::optional<QString> mesaj) {
    const QList<GeriYukleme> kayitlar = GeriYukle::kayitlar();
    return [this, mesaj = std::move(mesaj), kayitlar] {
        if (mesaj) mesajAta(mesaj);
        if (kayitlar != kayitlar_) {
            kayitlar_ = kayitlar;
            emit kayitlarDegisti();
        }
    };
}

void Model::copeAt(const QSet<QString>& idler) {
    kayitlariIsle(idler, &GeriYukle::copeAt);
}

void Model::kayitlariIsle(const QSet<QString>& idler,
                          std::optional<GeriYukle::Sorun> (*islem)(const QString&)) {
    havuzaKoy([this, idler, islem]() -> std::function<void()> {
        std::optional<QString> mesaj;
        // Each record is tried; a later failure's message replaces an earlier one.
        for (const QString& id : idler)
            if (auto s = islem(id)) mesaj = s->mesaj();
        return kayitlarSonrasi(mesaj);
    });
}

// --- Settings ---

void Model::kaydet() {
    if (auto hata = ayarlar_.kaydet()) mesajAta(*hata);
    yenile();
}

void Model::acilisAyarla(bool acik) {
    acilisTeklifAta(false);
    if (acik) {
        if (auto hata = ortam_.acilis.ac()) mesajAta(*hata);
    } else {
        ortam_.acilis.kapat();
    }
    acilisOlc();
}

void Model::acilisOlc() {
    const bool acik = ortam_.acilis.acik();
    if (acilis_ != acik) {
        acilis_ = acik;
        emit acilisDegisti();
    }
    const bool izinli = !acik || ortam_.acilis.izinli();
    if (acilisIzinli_ != izinli) {
        acilisIzinli_ = izinli;
        emit acilisIzinliDegisti();
    }
}

// --- The reminder ---

void Model::eskiYedekUyarisi() {
    if (!kurulu()) return;
    if (!izin_.hepsi() || Izinler::denemede()) return;
    if (gecmis_.empty()) return;
    const double simdi = ortam_.saat->simdi();
    const double son = double(gecmis_.back().tarih().toMSecsSinceEpoch()) / 1000.0;
    const qint64 gun = qint64(std::trunc((simdi - son) / 86400));
    // The day is taken in UTC.
    const QString bugun =
        QDateTime::fromMSecsSinceEpoch(qint64(simdi * 1000), Qt::UTC).date().toString(Qt::ISODate);
    if (gun < 7) return;
    const QString anahtar = QStringLiteral("eskiYedekUyariGunu");
    if (varsayilanOku(anahtar) == bugun) return;
    varsayilanYaz(anahtar, bugun);
    const QString metin =
        tr("Your last backup was %1 days ago. Connect the backup disk to back up.").arg(gun);
    // The notification service may take seconds to answer.
    havuzaKoy([this, metin]() -> std::function<void()> {
        if (ortam_.bildir)
            ortam_.bildir(metin);
        else
            bildir(metin);
        return {};
    });
}
