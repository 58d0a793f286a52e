#include "engine/YedeklemeCalistir.h"

#include "core/Bildirim.h"
#include "core/Disk.h"
#include "core/Gunluk.h"
#include "core/Izinler.h"
#include "core/Json.h"
#include "core/Kilit.h"
#include "core/Yol.h"
#include "engine/Asama.h"
#include "engine/Durdurma.h"
#include "engine/YedekSonucu.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>

namespace Yedekleme {

namespace {

QString tr(const char* metin) {
    return QCoreApplication::translate("Yedekleme", metin);
}

bool varMi(const QString& yol) {
    return QFileInfo::exists(yol);
}

} // namespace

QString& sonuc() {
    static QString s = QStringLiteral("iptal");
    return s;
}

std::optional<KurtulusKopyasi>& kurtulus() {
    static std::optional<KurtulusKopyasi> k;
    return k;
}

const QStringList& rsyncTemel() {
    static const QStringList t{QStringLiteral("-rlptgo"), QStringLiteral("-D"), QStringLiteral("-H")};
    return t;
}

QString isK() {
    return Yol::isKlasoru();
}
QString ozetYolu() {
    return isK() + QStringLiteral("/ozet.json");
}

std::optional<pid_t> calisanPid() {
    return Kilit::sahibi();
}

int calistir(bool elleArg) {
    // Armed first, before any thread of ours starts, so that every later thread blocks the signals.
    durdurmaKur();
    bool elle = elleArg;
    QDir().mkpath(Yol::durum());
    if (!elle && varMi(Yol::yoklama())) {
        QFile::remove(Yol::yoklama());
        return 0;
    }
    if (varMi(Yol::simdi())) {
        QFile::remove(Yol::simdi());
        elle = true;
    }
    const bool yenidenSor = varMi(Yol::yenidenSor());
    QFile::remove(Yol::yenidenSor());

    const Ayarlar ayarlar = Ayarlar::yukle();
    if (ayarlar.kaynaklar.isEmpty()) return 0;
    const auto birim = Disk::birim(ayarlar.diskUUID);
    if (!birim) return 0;
    const QString imaj = *birim + QLatin1Char('/') + ayarlar.imajAdi;
    const auto takilis = Disk::takilis(*birim);
    const QString kimlik = takilis.value_or(QString());

    // Ask once per mounting; an unknown identity never counts as already asked.
    if (!elle && !yenidenSor) {
        if (auto sorulan = oku(Yol::sorulan()); sorulan && Disk::ayniTakilis(takilis, *sorulan)) return 0;
    }

    if (!Kilit::al()) {
        if (auto sahip = Kilit::sahibi())
            Gunluk::yaz(QStringLiteral("NOTE: a backup or server run is going on (process %1)").arg(*sahip));
        return 0;
    }
    atomikYaz(Yol::sorulan(), kimlik.toUtf8());

    if (!Izinler::tamDiskErisimi()) {
        YedekSonucu r;
        r.tur = QStringLiteral("dikkat");
        r.baslik = tr("Full Disk Access is off");
        r.aciklama = tr("No backup was made.");
        r.oneri = tr("Open Dravik Ombrel and turn on Full Disk Access; then connect the disk again.");
        r.yaz();
        bildir(r.baslik + QStringLiteral(". ") + *r.oneri);
        Gunluk::yaz(r.baslik);
        // The idle stage goes first, so a run that takes the lock next never has its stage overwritten.
        asama(QStringLiteral("bosta"), QStringLiteral("iptal"));
        Kilit::birak();
        return 0;
    }

    asama(QStringLiteral("basliyor"));
    const int durum = akis(ayarlar, *birim, imaj, elle);

    if (sonuc() == QLatin1String("ertelendi")) {
        const qint64 an = QDateTime::currentSecsSinceEpoch();
        atomikYaz(Yol::ertelendi(),
                  (kimlik + QLatin1Char('\t') + QString::number(an) + QLatin1Char('\n')).toUtf8());
    } else {
        QFile::remove(Yol::ertelendi());
    }
    asama(QStringLiteral("bosta"), durduruldu() ? QStringLiteral("durduruldu") : sonuc());
    Kilit::birak();
    return durum;
}

} // namespace Yedekleme
