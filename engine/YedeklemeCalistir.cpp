#include "engine/YedeklemeCalistir.h"

#include "core/Bildirim.h"
#include "core/Disk.h"
#include "core/Dosya.h"
#include "core/Durdurma.h"
#include "core/Gunluk.h"
#include "core/Izinler.h"
#include "core/Kilit.h"
#include "core/Yol.h"
#include "engine/Asama.h"
#include "engine/Ozet.h"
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

KosuSonucu& sonuc() {
    static KosuSonucu s = KosuSonucu::iptal;
    return s;
}

std::optional<KurtulusKopyasi>& kurtulus() {
    static std::optional<KurtulusKopyasi> k;
    return k;
}

const QStringList& rsyncTemel() {
    static const QStringList t{QStringLiteral("-rlptgo")};
    return t;
}

QString isK() {
    return Yol::isKlasoru();
}
QString ozetYolu() {
    return Ozet::yol();
}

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

void baslangicYaz(double bayt) {
    Dosya::atomikYaz(isK() + QStringLiteral("/baslangic"),
                     QByteArray::number(static_cast<qint64>(bayt)) + '\n');
}

std::optional<double> baslangicOku() {
    const auto metin = Dosya::oku(isK() + QStringLiteral("/baslangic"));
    if (!metin) return std::nullopt;
    bool tamam = false;
    const qint64 bayt = metin->trimmed().toLongLong(&tamam, 10);
    if (!tamam) return std::nullopt;
    return static_cast<double>(bayt);
}

std::optional<pid_t> calisanPid() {
    return Kilit::sahibi();
}

int calistir(bool elleArg) {
    // Armed first, before any thread of ours starts, so that every later thread blocks the signals.
    Durdurma::kur();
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
        if (auto sorulan = Dosya::oku(Yol::sorulan()); sorulan && Disk::ayniTakilis(takilis, *sorulan))
            return 0;
    }

    if (!Kilit::al()) {
        if (auto sahip = Kilit::sahibi())
            Gunluk::yaz(QStringLiteral("NOTE: a backup or server run is going on (process %1)").arg(*sahip));
        return 0;
    }
    Dosya::atomikYaz(Yol::sorulan(), kimlik.toUtf8());

    if (!Izinler::tamDiskErisimi()) {
        YedekSonucu r;
        r.tur = SonucTuru::dikkat;
        r.baslik = tr("Full Disk Access is off");
        r.aciklama = tr("No backup was made.");
        r.oneri = tr("Open Dravik Ombrel and turn on Full Disk Access; then connect the disk again.");
        r.yaz();
        bildir(r.baslik + QStringLiteral(". ") + *r.oneri);
        Gunluk::yaz(r.baslik);
        // The idle stage goes first, so a run that takes the lock next never has its stage overwritten.
        bosta(KosuSonucu::iptal);
        Kilit::birak();
        return 0;
    }

    asama(Asama::basliyor);
    const int durum = akis(ayarlar, *birim, imaj, elle);

    if (sonuc() == KosuSonucu::ertelendi) {
        ertelemeYaz({kimlik, QDateTime::currentSecsSinceEpoch()});
    } else {
        QFile::remove(Yol::ertelendi());
    }
    bosta(Durdurma::durduruldu() ? KosuSonucu::durduruldu : sonuc());
    Kilit::birak();
    return durum;
}

} // namespace Yedekleme
