// The run commands: one pass of the background agent, a manual disk backup, the manual eject.

#include "app/cli/KomutTablosu.h"
#include "app/agent/KurulumAjan.h"
#include "core/Ayarlar.h"
#include "core/Disk.h"
#include "core/Durdurma.h"
#include "core/Gunluk.h"
#include "core/Kilit.h"
#include "core/Yol.h"
#include "engine/Cikar.h"
#include "engine/YedekSonucu.h"
#include "engine/YedeklemeCalistir.h"
#include "server/SunucuYedekKosul.h"

#include <QFile>
#include <QFileInfo>

namespace Komutlar {

namespace {

// A run whose state folder cannot be written could keep no lock, log or result; it says so where
// the user or the system can still see it and fails. Gives the status to end with, or none.
std::optional<int> durumKlasoruYazilamaz(Baglam& b) {
    const auto sorun = Yedekleme::durumKlasoruSorunu();
    if (!sorun) return std::nullopt;
    const QString metin = QStringLiteral("ERROR: ") + *sorun + QStringLiteral("; no backup can run.");
    Gunluk::sistem(metin);
    return b.hataVer(metin);
}

// A manual backup that cannot begin says why. The run itself ends quietly with 0 then, as the
// agent's passes must (nothing to do is no failure for them), and the person at the terminal would
// read that as a backup made. Gives the status to end with, or none to start the run.
std::optional<int> elleBaslayamaz(Baglam& b) {
    // Settings that do not decode are the run's to report: log, result and notification.
    if (Ayarlar::okumaHatasi()) return std::nullopt;
    if (Kilit::sahibi()) {
        b.hataVer(yedekCalisiyor);
        return YedekCalisiyor;
    }
    if (b.ayarlar.kaynaklar.isEmpty())
        return b.basarisiz(QStringLiteral("no folders to back up: list them in \"kaynaklar\" of ") +
                           Yol::ayarlar());
    if (b.ayarlar.diskUUID.value_or(QString()).isEmpty()) return b.basarisiz(diskSecilmedi);
    if (!Disk::birim(b.ayarlar.diskUUID)) return b.basarisiz(diskYok);
    return std::nullopt;
}

} // namespace

int ajan(Baglam& b) {
    // Armed before either run, so that one stop covers the whole pass.
    Durdurma::kur();
    if (Kurulum::ajanaDokunulur()) Kurulum::eskiKaydiKaldir();
    if (auto durum = durumKlasoruYazilamaz(b)) return *durum;
    // Both markers are noted before a run can consume them.
    const bool yoklama = QFileInfo::exists(Yol::yoklama());
    const bool sunucuSimdi = QFileInfo::exists(SunucuYedek::simdiIsareti());
    if (sunucuSimdi) {
        // The user's server request is never lost to a probe: the probe is answered (this pass is
        // proof that the agent runs) and the manual server run takes place; no disk backup.
        QFile::remove(SunucuYedek::simdiIsareti());
        if (yoklama) QFile::remove(Yol::yoklama());
        sunucuCalistir(true);
        return 0;
    }
    const int durum = Yedekleme::calistir(false);
    // A probe pass never reaches the server backup, and neither does a pass the user stopped.
    if (!yoklama && !Durdurma::durduruldu()) sunucuCalistir(false);
    return durum;
}

int yedekle(Baglam& b) {
    if (auto durum = durumKlasoruYazilamaz(b)) return *durum;
    if (auto durum = elleBaslayamaz(b)) return *durum;
    const std::optional<YedekSonucu> once = YedekSonucu::oku();
    const int durum = Yedekleme::calistir(true);
    // A run that saved nothing says why where it was asked for, not only in its result and log; so
    // does a copy made in part (files it could not read), which still ends with status 0.
    const std::optional<YedekSonucu> r = YedekSonucu::oku();
    const bool dikkat = r && (r->tur == SonucTuru::dikkat || r->tur == SonucTuru::sorun);
    if ((durum != 0 || dikkat) && r && (!once || r->zaman != once->zaman)) {
        QString metin = r->baslik + QStringLiteral(": ") + r->aciklama;
        if (r->oneri) {
            const auto birim = Disk::birim(b.ayarlar.diskUUID);
            metin += QLatin1Char(' ') + (birim ? parolaYolu(*r->oneri, *birim) : *r->oneri);
        }
        b.hataVer(metin);
    }
    return durum;
}

int cikar(Baglam& b) {
    auto [durum, mesaj] = Yedekleme::elleCikar();
    // The refusals and failures are errors; the line of an eject that went well is the answer.
    (durum == 0 ? b.cikti : b.hata) << mesaj << "\n";
    return durum;
}

} // namespace Komutlar
