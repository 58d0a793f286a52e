/*
 * Drives an update from the feed to the installed version as a chain of phases held in asama_.
 * denetle() reads the feed into oge_, kur() downloads that item into the temporary folder
 * hazirlik_, and indirmeBitti() hands the file to the worker for the signature, the unpacking and
 * the version check. yerlestir() then exchanges the prefix, at once or when ertelemeyiDenetle()
 * finds the backup over. A failing step ends in hata(), which drops the reply, the file and the
 * folder. Worker steps get copies of what they need; members change on the engine's own thread.
 */
#include "app/update/Guncelleyici.h"

#include "app/update/GuncellemeArsivi.h"
#include "core/Deneme.h"
#include "core/Gunluk.h"
#include "core/Komut.h"
#include "core/UygulamaBilgisi.h"
#include "engine/CalisanKosu.h"
#include "platform/Paket.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkReply>
#include <QUrl>

bool Guncelleyici::etkin() {
    if (!Paket::paketten()) return false;
    return !Deneme::etkin() || Deneme::ayar(QStringLiteral("OMBREL_FEED")).has_value();
}

Guncelleyici::Ayar Guncelleyici::varsayilan() {
    Ayar a;
    a.akis = Deneme::ayar(QStringLiteral("OMBREL_FEED"))
                 .value_or(Paket::deger(QStringLiteral("SUFeedURL")).value_or(QString()));
    // A missing feed or key is no error here: it stays empty, and denetle() refuses it with its
    // own reason.
    a.anahtar = Paket::deger(QStringLiteral("SUPublicEDKey")).value_or(QString());
    a.onek = Paket::onek();
    a.calisanSurum = UygulamaBilgisi::yapi();
    // Kept as a function, so that each look at the backup lock is fresh and not the state at
    // construction.
    a.yedekCalisiyor = [] { return Yedekleme::calisanPid().has_value(); };
    a.calistirici = &sistemCalistiricisi();
    return a;
}

Guncelleyici::Ayar Guncelleyici::pencereAyari() {
    Ayar a = varsayilan();
    a.hatalarGunluge = true;
    return a;
}

Guncelleyici::Guncelleyici(Ayar ayar, QObject* ust) : QObject(ust), ayar_(std::move(ayar)) {
    // The worker steps dereference this pointer without a test, so it must be set before any step
    // can run.
    if (!ayar_.calistirici) ayar_.calistirici = &sistemCalistiricisi();
    if (!ayar_.onek.isEmpty()) {
        // Tells the two good outcomes apart: no reason and false means nothing was left behind, no
        // reason and true means something was put right, which is worth a log line.
        bool vardi = false;
        if (auto h = GuncellemeArsivi::yarimKalaniTamamla(ayar_.onek, &vardi, ayar_.yerlestirme))
            Gunluk::yaz(QStringLiteral("WARNING: a half-done update of ") + ayar_.onek +
                        QStringLiteral(" is still there: ") + *h);
        else if (vardi)
            Gunluk::yaz(QStringLiteral("Yarım kalan güncelleme toparlandı: ") + ayar_.onek);
    }
    erteleme_.setInterval(ayar_.ertelemeAraligiMs);
    connect(&erteleme_, &QTimer::timeout, this, &Guncelleyici::ertelemeyiDenetle);
}

Guncelleyici::~Guncelleyici() {
    // Disconnected before the abort, because abort() emits finished at once and would run the
    // download's handlers in a half-destroyed engine.
    if (cevap_) {
        cevap_->disconnect(this);
        cevap_->abort();
    }
    // A half-done exchange must finish (or be undone) before its folder goes.
    havuz_.waitForDone();
}

void Guncelleyici::asamaYap(Asama a) {
    // Entering the same phase again sends no signal. A second failure in a row is therefore seen
    // through basarisiz alone, which hata() emits each time.
    if (asama_ == a) return;
    asama_ = a;
    emit asamaDegisti(a);
}

// The common end of every failed step. It empties indirilen_ and hazirlik_, so a caller must
// return right after it and not touch them again. The reply is disconnected first, since abort()
// emits finished and would come back here, and it is freed with deleteLater() because this may run
// inside one of its own signals.
void Guncelleyici::hata(const QString& neden) {
    if (cevap_) {
        cevap_->disconnect(this);
        cevap_->abort();
        cevap_->deleteLater();
    }
    // The file goes before the folder that holds it.
    indirilen_.reset();
    hazirlik_.reset();
    // A check that found nothing is no failure and never comes here.
    if (ayar_.hatalarGunluge) Gunluk::yaz(QStringLiteral("Güncelleme denetlenemedi: ") + neden);
    asamaYap(Asama::basarisiz);
    emit basarisiz(neden);
}

bool Guncelleyici::denetlenebilir() const {
    switch (asama_) {
    case Asama::denetleniyor:
    case Asama::indiriliyor:
    case Asama::aciliyor:
    case Asama::bekliyor:
    case Asama::kuruluyor:
        return false;
    // Idle, found, installed and failed: in these no reply or worker step is pending that a new
    // check could collide with.
    default:
        return true;
    }
}

void Guncelleyici::denetle() {
    if (!denetlenebilir()) return;
    // The earlier offer is forgotten first, so a check that fails leaves nothing for kur() to
    // install.
    oge_.reset();
    const QUrl adres(ayar_.akis);
    if (ayar_.akis.trimmed().isEmpty() || !adres.isValid())
        return hata(QStringLiteral("no update feed is configured"));
    if (ayar_.anahtar.trimmed().isEmpty()) return hata(QStringLiteral("no update key is configured"));
    asamaYap(Asama::denetleniyor);
    QNetworkRequest istek(adres);
    istek.setTransferTimeout(ayar_.aktarimSuresiMs);
    cevap_ = ag_.get(istek);
    connect(cevap_, &QNetworkReply::finished, this, [this, c = cevap_.data()] {
        // The reply is freed only once control is back in the event loop, so reading it below is
        // still valid.
        c->deleteLater();
        if (c->error() != QNetworkReply::NoError) return hata(c->errorString());
        auto r = GuncellemeAkisi::oku(c->readAll());
        if (auto* neden = std::get_if<QString>(&r)) return hata(*neden);
        oge_ = GuncellemeAkisi::enYeni(std::get<std::vector<GuncellemeOgesi>>(r), ayar_.calisanSurum);
        if (!oge_) {
            asamaYap(Asama::bosta);
            emit guncellemeYok();
            return;
        }
        // The phase changes before the signal, so a slot that calls kur() directly passes its test
        // for bulundu.
        asamaYap(Asama::bulundu);
        emit bulundu(*oge_);
    });
}

void Guncelleyici::kur() {
    if (asama_ != Asama::bulundu || !oge_) return;
    // A negative length stands for a feed that gave none. Without a length neither the running
    // limit nor the final comparison of the download would work.
    if (oge_->uzunluk < 0) return hata(QStringLiteral("the update feed gives no length for the archive"));
    if (oge_->imza.isEmpty()) return hata(QStringLiteral("the update is not signed"));
    // The feed names the download: it is fetched the way the feed itself was, never from a local
    // file or another kind of place the feed's writer picks.
    const QString sema = QUrl(ayar_.akis).scheme();
    // The schemes must be equal: with an https feed an https archive passes, while http, file or
    // an address without a scheme is refused.
    if (oge_->adres.scheme() != sema)
        return hata(
            QStringLiteral("the update feed points the download at %1, not at %2")
                .arg(oge_->adres.scheme().isEmpty() ? QStringLiteral("no scheme") : oge_->adres.scheme(),
                     sema));
    // The limit itself still passes: 1073741824 bytes are accepted, 1073741825 are not.
    if (oge_->uzunluk > enUzunArsiv)
        return hata(
            QStringLiteral("the update feed gives an archive of %1 bytes, more than an update may have")
                .arg(oge_->uzunluk));
    // Beside the prefix, on its file system, so the exchange is one rename.
    const QFileInfo onek(ayar_.onek);
    // For the prefix /opt/ombrel this gives /opt/.ombrel.guncelleme-XXXXXX, where QTemporaryDir
    // replaces the six X with characters of its own.
    hazirlik_ = std::make_unique<QTemporaryDir>(onek.absolutePath() + QStringLiteral("/.") + onek.fileName() +
                                                QStringLiteral(".guncelleme-XXXXXX"));
    if (!hazirlik_->isValid())
        return hata(QStringLiteral("cannot create a folder beside ") + ayar_.onek + QStringLiteral(": ") +
                    hazirlik_->errorString());
    indirilen_ = std::make_unique<QFile>(hazirlik_->filePath(QStringLiteral("arsiv.tar.gz")));
    if (!indirilen_->open(QIODevice::WriteOnly)) return hata(indirilen_->errorString());
    alinan_ = 0;
    asamaYap(Asama::indiriliyor);
    QNetworkRequest istek(oge_->adres);
    istek.setTransferTimeout(ayar_.aktarimSuresiMs);
    cevap_ = ag_.get(istek);
    connect(cevap_, &QNetworkReply::readyRead, this, [this] {
        const QByteArray parca = cevap_->readAll();
        alinan_ += parca.size();
        // Tested before the write, so the file never grows past the announced length. With 1000
        // bytes announced, pieces of 600 and 500 bytes stop the download at 1100, with only 600
        // written.
        if (alinan_ > oge_->uzunluk)
            return hata(
                QStringLiteral("the archive is longer than the %1 bytes the feed gives").arg(oge_->uzunluk));
        if (indirilen_->write(parca) != parca.size()) return hata(indirilen_->errorString());
        emit ilerleme(alinan_, oge_->uzunluk);
    });
    connect(cevap_, &QNetworkReply::finished, this, &Guncelleyici::indirmeBitti);
}

void Guncelleyici::indirmeBitti() {
    QNetworkReply* c = cevap_;
    c->deleteLater();
    // Takes the bytes that arrived after the last readyRead; they count towards the length like
    // the others.
    const QByteArray kalan = c->readAll();
    alinan_ += kalan.size();
    // Comes before the length tests, so a broken connection is reported with its own reason and
    // not as a short download.
    if (c->error() != QNetworkReply::NoError) return hata(c->errorString());
    if (alinan_ > oge_->uzunluk || indirilen_->write(kalan) != kalan.size() || !indirilen_->flush())
        return hata(
            QStringLiteral("the archive is longer than the %1 bytes the feed gives").arg(oge_->uzunluk));
    if (alinan_ != oge_->uzunluk)
        return hata(
            QStringLiteral("the download is cut short: %1 of %2 bytes").arg(alinan_).arg(oge_->uzunluk));
    // Closed here because the worker opens the archive again by its name.
    indirilen_->close();
    asamaYap(Asama::aciliyor);
    // Not a byte is unpacked before the signature holds.
    const QString arsiv = indirilen_->fileName(), yeni = hazirlik_->filePath(QStringLiteral("yeni"));
    // Copied into locals, since the worker's function runs on another thread and must not read the
    // engine's members.
    const QString imza = oge_->imza, anahtar = ayar_.anahtar, surum = oge_->surum,
                  calisan = ayar_.calisanSurum;
    const qint64 enCok = GuncellemeArsivi::acilmaSiniri(alinan_);
    Calistirici* cal = ayar_.calistirici;
    arkada(
        [=]() -> std::optional<QString> {
            // The order matters: each step relies on the one before, and the first reason given
            // ends the chain. An empty result means all three passed.
            if (auto h = GuncellemeArsivi::imzaDogrula(arsiv, imza, anahtar)) return h;
            if (auto h = GuncellemeArsivi::ac(arsiv, yeni, *cal, enCok)) return h;
            // The signed contents name their version; the feed's number is not signed.
            return GuncellemeArsivi::surumDenetle(yeni, surum, calisan);
        },
        [this](std::optional<QString> h) {
            if (h) return hata(*h);
            if (ayar_.ertele && ayar_.yedekCalisiyor && ayar_.yedekCalisiyor()) {
                // The flag is not cleared again, so one engine logs a postponement once, even if a
                // later update has to wait too.
                if (!ertelemeYazildi_)
                    Gunluk::yaz(QStringLiteral("Güncelleme ") + oge_->gorunenSurum +
                                QStringLiteral(": yedek bitince kurulacak"));
                ertelemeYazildi_ = true;
                asamaYap(Asama::bekliyor);
                emit ertelendi(*oge_);
                erteleme_.start();
                return;
            }
            yerlestir();
        });
}

void Guncelleyici::ertelemeyiDenetle() {
    // Guards against a tick or an outside call when nothing is waiting; yerlestir() needs the
    // unpacked version in hazirlik_.
    if (asama_ != Asama::bekliyor) return erteleme_.stop();
    // The timer repeats, so returning is enough to look again after the next interval.
    if (ayar_.yedekCalisiyor && ayar_.yedekCalisiyor()) return;
    erteleme_.stop();
    yerlestir();
}

void Guncelleyici::yerlestir() {
    asamaYap(Asama::kuruluyor);
    const QString yeni = hazirlik_->filePath(QStringLiteral("yeni")), onek = ayar_.onek;
    Calistirici* cal = ayar_.calistirici;
    const GuncellemeArsivi::Yerlestirme y = ayar_.yerlestirme;
    arkada([=] { return GuncellemeArsivi::yerlestir(yeni, onek, *cal, y); },
           [this](std::optional<QString> h) {
               if (h) {
                   // An exchange that could not be undone left old parts in the preparation folder.
                   if (GuncellemeArsivi::yarimKaldi(ayar_.onek)) hazirlik_->setAutoRemove(false);
                   // hata() destroys hazirlik_, and with it the folder, so automatic removal has
                   // to be switched off before this call.
                   return hata(*h);
               }
               // The new version has started: the old one, now in the preparation folder, goes.
               indirilen_.reset();
               hazirlik_.reset();
               // The journal goes after the folder: if the process dies between the two, the next
               // start still finds the journal and can clear up by it.
               GuncellemeArsivi::kaydiKapat(ayar_.onek);
               // What is installed is the version later checks compare with, until the relaunch.
               ayar_.calisanSurum = oge_->surum;
               asamaYap(Asama::kuruldu);
               emit kuruldu(*oge_);
           });
}

// An empty result from `is` means success. Only `sonra` may use the engine's members, as `is` runs
// on the worker.
void Guncelleyici::arkada(std::function<std::optional<QString>()> is,
                          std::function<void(std::optional<QString>)> sonra) {
    arka_.baslat(std::move(is), std::move(sonra));
}
