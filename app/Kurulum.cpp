#include "app/Kurulum.h"

#include "core/Disk.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace Kurulum {

namespace {

bool satirSonuVar(const QString& parola) {
    return parola.contains(QLatin1Char('\n')) || parola.contains(QLatin1Char('\r'));
}

QString satirSonuHatasi() {
    return QCoreApplication::translate("Kurulum", "The password must not contain a line break.");
}

QString imajYolu(const QString& birimYolu, const Ayarlar& ayarlar) {
    return birimYolu + QLatin1Char('/') + ayarlar.imajAdi;
}

// lstat-like: a dangling symbolic link at the path counts as something there.
bool birSeyVar(const QString& yol) {
    QFileInfo bilgi(yol);
    return bilgi.exists() || bilgi.isSymLink();
}

} // namespace

bool parolaKaydet(const QString& parola, const Ayarlar& ayarlar, Disk::ImajOrtami& ortam) {
    if (satirSonuVar(parola)) return false;
    Sonuc s = ortam.depo.kaydet(ayarlar.anahtar, ParolaDepolari::hesapAdi(), QString::fromUtf8(parolaEtiketi),
                                parola);
    if (s.kod != 0) return false;
    std::optional<QString> okunan = Disk::parola(ayarlar, ortam.depo);
    return okunan && *okunan == parola;
}

std::optional<QString> imajOlustur(const QString& birimYolu, const Ayarlar& ayarlar, const QString& parola,
                                   Disk::ImajOrtami& ortam) {
    if (satirSonuVar(parola)) return satirSonuHatasi();
    if (auto sorun = Disk::birimSorunu(birimYolu)) return sorun;
    const QString yol = imajYolu(birimYolu, ayarlar);
    if (birSeyVar(yol)) return std::nullopt;
    Sonuc s = ortam.arac.olustur(yol, parola);
    if (s.kod == 0) return std::nullopt;
    QString metin = s.cikti.trimmed();
    if (metin.isEmpty()) metin = QStringLiteral("create failed (%1)").arg(s.kod);
    return metin;
}

std::optional<QString> imajKur(const QString& birimYolu, const Ayarlar& ayarlar, const QString& parola,
                               Disk::ImajOrtami& ortam) {
    if (satirSonuVar(parola)) return satirSonuHatasi();
    // Before anything is stored: a volume that cannot hold backups gets no password and no image.
    if (auto sorun = Disk::birimSorunu(birimYolu)) return sorun;
    // The password stored for an existing image is the one that opens it: it is never replaced.
    if (birSeyVar(imajYolu(birimYolu, ayarlar))) return std::nullopt;
    if (!parolaKaydet(parola, ayarlar, ortam))
        return QCoreApplication::translate("Kurulum", "The password could not be stored in the keyring.");
    return imajOlustur(birimYolu, ayarlar, parola, ortam);
}

} // namespace Kurulum
