#include "engine/EskiDuzen.h"

#include "core/Gunluk.h"
#include "core/Kopyalar.h"
#include "core/Yol.h"
#include "platform/DosyaSistemi.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace Yedekleme {

namespace {

void not_(const QString& isim, const QString& neden) {
    Gunluk::yaz(QStringLiteral("NOTE: old ") + isim + QStringLiteral("/ kept in the image (") + neden +
                QLatin1Char(')'));
}

// The dated copy's moment: the modification time of the old layout's "_son-yedek.txt".
QDateTime kopyaTarihi(const QDateTime& simdi) {
    const auto d = DosyaSistemi::durum(Yol::imajKoku() + QStringLiteral("/_son-yedek.txt"));
    if (!d || d->bag) return simdi;
    return QDateTime::fromSecsSinceEpoch(d->zaman);
}

void tasi(const QString& klasor, const QDateTime& simdi) {
    const QString isim = Kopyalar::yeniAd(kopyaTarihi(simdi));
    const QString kopya = Yol::yedekler() + QLatin1Char('/') + isim;
    const bool yeni = !DosyaSistemi::durum(kopya);
    (void)QDir().mkpath(kopya);
    if (const auto hata = DosyaSistemi::tasi(klasor, kopya + QStringLiteral("/DRIVE"))) {
        // An empty dated folder would count as a copy and stop every later attempt.
        if (yeni) (void)QDir().rmdir(kopya);
        Gunluk::yaz(QStringLiteral("WARNING: old DRIVE/ could not be moved: ") + *hata);
        return;
    }
    Gunluk::yaz(QStringLiteral("old layout: DRIVE/ → yedekler/") + isim + QStringLiteral("/DRIVE"));
}

} // namespace

void eskiDuzeniTasi(const Ayarlar& ayarlar, const QDateTime& simdi) {
    (void)ayarlar;
    for (const QString& isim : {QStringLiteral("DRIVE"), QStringLiteral("_eski")}) {
        const QString klasor = Yol::imajKoku() + QLatin1Char('/') + isim;
        const auto d = DosyaSistemi::durum(klasor);
        if (!d) continue;
        // A file or a symbolic link of that name is nothing of ours to move or remove.
        const QDir dizin(klasor);
        if (!d->klasor || !dizin.isReadable()) {
            not_(isim, QStringLiteral("not a readable folder"));
            continue;
        }
        QStringList ogeler =
            dizin.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        ogeler.removeAll(QStringLiteral(".DS_Store"));
        if (ogeler.isEmpty()) {
            (void)QDir(klasor).removeRecursively();
            continue;
        }
        if (isim != QLatin1String("DRIVE") || !Kopyalar::liste(Yol::yedekler()).isEmpty()) {
            not_(isim, QStringLiteral("not empty"));
            continue;
        }
        tasi(klasor, simdi);
    }
}

} // namespace Yedekleme
