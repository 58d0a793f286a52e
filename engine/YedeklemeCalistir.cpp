#include "engine/YedeklemeCalistir.h"

#include "core/Ayarlar.h"
#include "core/Bildirim.h"
#include "core/Ceviri.h"
#include "core/Disk.h"
#include "core/Dosya.h"
#include "core/Durdurma.h"
#include "core/Gunluk.h"
#include "core/Izinler.h"
#include "core/Kilit.h"
#include "core/Yol.h"
#include "engine/Akis.h"
#include "engine/Asama.h"
#include "engine/Iz.h"
#include "engine/Karar.h"
#include "engine/YedekSonucu.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace Yedekleme {

namespace {

constexpr Ceviri tr{"Yedekleme"};

bool varMi(const QString& yol) {
    return QFileInfo::exists(yol);
}

// A run that cannot go on: the ERROR line for the log, then a "dikkat" result and a notification
// (its title and `bildirim`), so that neither the log view nor the overview stays silent.
void dikkatleBitir(const QString& gunlukSatiri, const QString& baslik, const QString& aciklama,
                   const QString& oneri, const QString& bildirim) {
    Gunluk::yaz(QStringLiteral("ERROR: ") + gunlukSatiri);
    YedekSonucu r;
    r.tur = SonucTuru::dikkat;
    r.baslik = baslik;
    r.aciklama = aciklama;
    r.oneri = oneri;
    r.yaz();
    bildir(baslik + QStringLiteral(". ") + bildirim);
}

// No backup runs until the settings file (named in `hata`) can be read again.
void ayarlarOkunamadi(const QString& hata) {
    const QString bekler = tr("Backups wait until the settings are fixed.");
    dikkatleBitir(hata + QStringLiteral(" No backup runs until it is fixed."),
                  tr("The settings could not be read"), bekler + QLatin1Char(' ') + hata,
                  tr("Correct the settings file or remove it and choose your folders and disk again."),
                  bekler);
}

void kilitAlinamadi() {
    const QString oneri = tr("Keep the state folder on a local disk.");
    dikkatleBitir(QStringLiteral("the lock %1 could not be taken, although no other run holds it: the file "
                                 "system of the state folder %2 allows no exclusive rename or no folder")
                      .arg(Yol::kilit(), Yol::durum()),
                  tr("The backup could not start"),
                  tr("No backup was made: the state folder's file system does not allow the backup's lock.") +
                      QLatin1Char(' ') + Yol::durum(),
                  oneri, oneri);
}

void birimUygunDegil(const QString& sorun) {
    const QString oneri = tr("Choose a disk formatted as ext4 (or Btrfs or XFS) for backups.");
    dikkatleBitir(sorun, tr("The backup disk cannot hold backups"),
                  tr("No backup was made.") + QLatin1Char(' ') + sorun, oneri, oneri);
}

} // namespace

void ertelemeYaz(const Erteleme& e) {
    Dosya::atomikYaz(Yol::ertelendi(),
                     (e.takilis + QLatin1Char('\t') + QString::number(e.zaman) + QLatin1Char('\n')).toUtf8());
}

std::optional<Erteleme> ertelemeOku() {
    const auto metin = Dosya::oku(Yol::ertelendi());
    if (!metin) return std::nullopt;
    const QStringList parcalar = metin->split(QLatin1Char('\t'), Qt::SkipEmptyParts);
    if (parcalar.size() < 2) return std::nullopt;
    bool tamam = false;
    const qint64 zaman = parcalar[1].trimmed().toLongLong(&tamam, 10);
    if (!tamam) return std::nullopt;
    return Erteleme{parcalar[0], zaman};
}

std::optional<QString> durumKlasoruSorunu() {
    const QString klasor = Yol::durum();
    const auto sorun = [&](int no) {
        return QStringLiteral("The state folder %1 cannot be written: %2")
            .arg(klasor, QString::fromLocal8Bit(std::strerror(no)));
    };
    if (!QDir().mkpath(klasor)) {
        // mkpath gives no reason; the closest existing folder's answer is the one that counts.
        QString ust = klasor;
        while (!ust.isEmpty() && !QFileInfo::exists(ust))
            ust = QFileInfo(ust).path();
        return sorun(::access(QFile::encodeName(ust).constData(), W_OK | X_OK) != 0 ? errno : ENOTDIR);
    }
    // A real file, not access(2): a read-only mount, a full disk or a foreign owner all answer here.
    QByteArray sablon = QFile::encodeName(klasor) + "/.yazma-denemesi-XXXXXX";
    const int fd = ::mkstemp(sablon.data());
    if (fd < 0) return sorun(errno);
    ::close(fd);
    ::unlink(sablon.constData());
    return std::nullopt;
}

int calistir(bool elleArg) {
    // Armed first, before any thread of ours starts, so that every later thread blocks the signals.
    Durdurma::kur();
    bool elle = elleArg;
    QDir().mkpath(Yol::durum());
    if (!elle && varMi(Yol::yoklama())) {
        qCDebug(izEngine) << "run not started: the poll marker asked only for a check";
        QFile::remove(Yol::yoklama());
        return 0;
    }
    if (varMi(Yol::simdi())) {
        QFile::remove(Yol::simdi());
        elle = true;
    }
    const bool yenidenSor = varMi(Yol::yenidenSor());
    QFile::remove(Yol::yenidenSor());

    // Settings that cannot be read load as the defaults, which name no folder and no disk: the run
    // would end quietly every time while the user believes the backups go on.
    if (auto hata = Ayarlar::okumaHatasi()) {
        ayarlarOkunamadi(*hata);
        return 1;
    }
    const Ayarlar ayarlar = Ayarlar::yukle();
    if (ayarlar.kaynaklar.isEmpty()) {
        qCDebug(izEngine) << "run not started: no folders to back up";
        return 0;
    }
    const auto birim = Disk::birim(ayarlar.diskUUID);
    if (!birim) {
        // Seen away: its next mount is a new one, whatever id the mount table gives it.
        Disk::takilisUnut(ayarlar.diskUUID);
        qCDebug(izEngine) << "run not started: the disk"
                          << ayarlar.diskUUID.value_or(QStringLiteral("(none chosen)")) << "is not mounted";
        return 0;
    }
    const QString imaj = *birim + QLatin1Char('/') + ayarlar.imajAdi;
    const auto takilis = Disk::takilis(*birim);
    const QString kimlik = takilis.value_or(QString());

    // Ask once per mounting; an unknown identity never counts as already asked.
    if (!elle && !yenidenSor) {
        if (auto sorulan = Dosya::oku(Yol::sorulan()); sorulan && Disk::ayniTakilis(takilis, *sorulan)) {
            qCDebug(izEngine) << "run not started: this mounting was asked about already:" << kimlik;
            return 0;
        }
    }

    if (!Kilit::al()) {
        if (auto sahip = Kilit::sahibi()) {
            qCDebug(izEngine) << "run not started: process" << *sahip << "holds the lock";
            Gunluk::yaz(QStringLiteral("NOTE: a backup or server run is going on (process %1)").arg(*sahip));
            return 0;
        }
        // No run holds it, yet it could not be taken: the state folder's file system refuses what the
        // lock needs. Every later run would end the same way.
        kilitAlinamadi();
        return 1;
    }
    // Released on every way out, after the idle stage: a run that takes the lock next never has its
    // stage overwritten.
    const auto kilit = qScopeGuard([] { Kilit::birak(); });
    Dosya::atomikYaz(Yol::sorulan(), kimlik.toUtf8());

    // Asked once per mounting, like the question: each automatic run would otherwise say it again.
    if (auto sorun = Disk::birimSorunu(*birim)) {
        birimUygunDegil(*sorun);
        bosta(KosuSonucu::hata);
        return 1;
    }

    if (!Izinler::tamDiskErisimi()) {
        YedekSonucu r;
        r.tur = SonucTuru::dikkat;
        r.baslik = tr("Full Disk Access is off");
        r.aciklama = tr("No backup was made.");
        r.oneri = tr("Open Dravik Ombrel and turn on Full Disk Access; then connect the disk again.");
        r.yaz();
        bildir(r.baslik + QStringLiteral(". ") + *r.oneri);
        Gunluk::yaz(r.baslik);
        bosta(KosuSonucu::iptal);
        return 0;
    }

    qCDebug(izEngine) << "run starts:" << (elle ? "manual" : "automatic") << "on" << *birim << "mounting"
                      << kimlik << (yenidenSor ? "(asked again)" : "");
    asama(Asama::basliyor);
    const AkisSonucu son = akis(ayarlar, *birim, imaj, elle);

    if (son.sonuc == KosuSonucu::ertelendi) {
        // Dated by the answer, when the window wrote it, not by the end of the run: detaching the image
        // may take seconds after it. An answer that came otherwise (the wait ran out) is dated now.
        const QFileInfo cevap(kararYolu());
        ertelemeYaz({kimlik, cevap.exists() ? cevap.lastModified().toSecsSinceEpoch()
                                            : QDateTime::currentSecsSinceEpoch()});
    } else {
        QFile::remove(Yol::ertelendi());
    }
    bosta(son.sonuc);
    return son.durum;
}

} // namespace Yedekleme
