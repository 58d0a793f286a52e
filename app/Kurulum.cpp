#include "app/Kurulum.h"

#include "core/Disk.h"
#include "engine/Kurtulus.h"
#include "platform/Karsiliklar.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTextBoundaryFinder>
#include <unistd.h>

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

// A text as one POSIX shell word, in single quotes only when it needs them.
QString kabukKelimesi(const QString& metin) {
    static const QString duz = QStringLiteral("/-_.:=+,@%");
    bool temiz = !metin.isEmpty();
    for (QChar c : metin)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && !duz.contains(c)) temiz = false;
    return temiz ? metin : Kurtulus::tirnak(metin);
}

} // namespace

int parolaUzunlugu(const QString& parola) {
    QTextBoundaryFinder sinir(QTextBoundaryFinder::Grapheme, parola);
    int n = 0;
    while (sinir.toNextBoundary() > 0)
        ++n;
    return n;
}

QString varsayilanImajAdi(const QString& birimYolu, Disk::ImajOrtami& ortam) {
    return ortam.arac.destek(birimYolu).hal == BirimDestegi::Hal::gocryptfs
               ? QStringLiteral("Ombrel.gocryptfs")
               : QStringLiteral("Ombrel");
}

QString yoneticiKomutlari(const BirimDestegi& destek) {
    QStringList satirlar;
    for (const QStringList& komut : destek.yonetici) {
        QStringList kelimeler;
        for (const QString& k : komut)
            kelimeler << kabukKelimesi(k);
        satirlar << kelimeler.join(QLatin1Char(' '));
    }
    return satirlar.join(QLatin1Char('\n'));
}

std::optional<QString> birimiHazirla(const QString& birimYolu, Disk::ImajOrtami& ortam) {
    BirimDestegi d = ortam.arac.destek(birimYolu);
    if (d.hal == BirimDestegi::Hal::kapali)
        return QCoreApplication::translate(
                   "Kurulum",
                   "This ext4 volume has its encryption feature turned off, so its backups would run "
                   "through gocryptfs at a fraction of the disk's speed. Unmount it, turn the feature on as "
                   "an administrator with the command below, mount it again and set it up again:") +
               QLatin1Char('\n') + yoneticiKomutlari(d);
    if (d.hal != BirimDestegi::Hal::hazirlik) return std::nullopt;
    if (::geteuid() == 0) {
        Sonuc s = ortam.arac.hazirla(birimYolu);
        if (s.kod != 0)
            return s.cikti.trimmed().isEmpty() ? QStringLiteral("fscrypt setup failed (%1)").arg(s.kod)
                                               : s.cikti.trimmed();
        d = ortam.arac.destek(birimYolu);
        if (d.hal != BirimDestegi::Hal::hazirlik) return std::nullopt;
    }
    return QCoreApplication::translate(
               "Kurulum", "This volume can encrypt its folders itself but is not prepared for it "
                          "yet. Prepare it as an administrator with:") +
           QLatin1Char('\n') + yoneticiKomutlari(d);
}

std::optional<QString> yoneticiOlarakCalistir(const BirimDestegi& destek, Calistirici& calistirici) {
    for (const QStringList& komut : destek.yonetici) {
        // pkexec wants the program's absolute path; the commands carry it.
        Sonuc s = calistirici.calistir(QStringLiteral("/usr/bin/pkexec"), komut, QString());
        if (s.kod != 0) {
            QString metin = s.cikti.trimmed();
            return metin.isEmpty() ? QStringLiteral("%1 failed (%2)").arg(komut.first()).arg(s.kod) : metin;
        }
    }
    return std::nullopt;
}

namespace {

// A name that asks for gocryptfs needs nothing of the volume.
std::optional<QString> hazirlikGerekirse(const QString& birimYolu, const Ayarlar& ayarlar,
                                         Disk::ImajOrtami& ortam) {
    if (ayarlar.imajAdi.endsWith(QLatin1String(".gocryptfs"))) return std::nullopt;
    return birimiHazirla(birimYolu, ortam);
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
    if (auto hata = hazirlikGerekirse(birimYolu, ayarlar, ortam)) return hata;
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
    // A volume that cannot take the image yet keeps the keyring as it was.
    if (auto hata = hazirlikGerekirse(birimYolu, ayarlar, ortam)) return hata;
    // One keyring item serves the settings whatever disk they name: a creation that fails puts back
    // the password stored before, so the image in use until now still opens.
    const Sonuc onceki = ortam.depo.bul(ayarlar.anahtar, ParolaDepolari::hesapAdi());
    if (!parolaKaydet(parola, ayarlar, ortam))
        return Karsiliklar::metin(
            QCoreApplication::translate("Kurulum", "The password could not be saved in the Keychain."));
    std::optional<QString> hata = imajOlustur(birimYolu, ayarlar, parola, ortam);
    if (hata && onceki.kod == 0)
        ortam.depo.kaydet(ayarlar.anahtar, ParolaDepolari::hesapAdi(), QString::fromUtf8(parolaEtiketi),
                          onceki.cikti);
    return hata;
}

} // namespace Kurulum
