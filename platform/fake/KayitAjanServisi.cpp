/*
 * Answers the agent-service calls from members the test fills in, while the registration files are
 * looked up on the real disk. istenen pairs contents with the paths of dosyalar, guncel compares
 * such pairs with the disk, and program reads the first path back. Nothing here writes those
 * files, so they must be put in `klasor` before guncel or program can succeed. The job table
 * `isler` is the state that yukle, bosalt, baslat and goster share.
 */
#include "platform/fake/KayitAjanServisi.h"

#include <QFile>

bool KayitAjanServisi::yoneticiVar() {
    cagrilar << QStringLiteral("yoneticiVar");
    return yonetici;
}

// The order matters: program reads the first path, and istenen fills the list by position.
QStringList KayitAjanServisi::dosyalar(const QString& etiket) {
    return {klasor + QLatin1Char('/') + etiket + QStringLiteral(".service"),
            klasor + QLatin1Char('/') + etiket + QStringLiteral(".path"),
            klasor + QLatin1Char('/') + etiket + QStringLiteral(".timer")};
}

// The service file holds the program and "--ajan"; each trigger file holds the template's text.
std::optional<std::vector<AjanDosyasi>> KayitAjanServisi::istenen(const QString& etiket,
                                                                  const QString& calistirilabilir,
                                                                  const QString& sablonKlasoru) {
    const QStringList yollar = dosyalar(etiket);
    std::vector<AjanDosyasi> r{{yollar.at(0), calistirilabilir.toUtf8() + "\n--ajan\n"}};
    for (const char* tur : {"path", "timer"}) {
        QFile f(sablonKlasoru + QStringLiteral("/ajan-sablonu.") + QLatin1String(tur));
        // One unreadable template voids the whole answer, so a caller never gets a partial set.
        if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
        // `r` already holds the service entry, so its size is 1 for "path" and 2 for "timer",
        // which picks the matching entry of `yollar`.
        r.push_back({yollar.at(r.size()), f.readAll()});
    }
    return r;
}

std::optional<QString> KayitAjanServisi::yolHatasi(const QString&) {
    return yolHatasiMetni;
}

bool KayitAjanServisi::guncel(const std::vector<AjanDosyasi>& istenen) {
    for (const AjanDosyasi& d : istenen) {
        QFile f(d.yol);
        if (!f.open(QIODevice::ReadOnly) || f.readAll() != d.icerik) return false;
    }
    // An empty list would pass the loop unchecked, so it counts as not current.
    return !istenen.empty();
}

std::optional<QString> KayitAjanServisi::program(const QString& etiket) {
    QFile f(dosyalar(etiket).first());
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray satir = f.readLine().trimmed();
    if (satir.isEmpty()) return std::nullopt;
    return QString::fromUtf8(satir);
}

std::optional<AjanIsi> KayitAjanServisi::goster(const QString& etiket) {
    cagrilar << QStringLiteral("goster ") + etiket;
    if (auto it = isler.find(etiket); it != isler.end()) return *it;
    return std::nullopt;
}

Sonuc KayitAjanServisi::yukle(const QString& etiket) {
    cagrilar << QStringLiteral("yukle ") + etiket;
    // A job already in the table keeps the state the test gave it; a failing status leaves the
    // table unchanged.
    if (yuklemeSonucu.kod == 0 && !isler.contains(etiket))
        isler.insert(etiket, AjanIsi{etiket, false, false});
    return yuklemeSonucu;
}

Sonuc KayitAjanServisi::bosalt(const QString& etiket) {
    cagrilar << QStringLiteral("bosalt ") + etiket;
    // The removal itself tells whether the job was loaded, so a second bosalt of one label gives
    // status 5.
    return isler.remove(etiket) ? Sonuc{0, {}} : Sonuc{5, QStringLiteral("not loaded")};
}

Sonuc KayitAjanServisi::yenidenOku() {
    cagrilar << QStringLiteral("yenidenOku");
    return {0, {}};
}

Sonuc KayitAjanServisi::baslat(const QString& etiket) {
    cagrilar << QStringLiteral("baslat ") + etiket;
    return isler.contains(etiket) ? Sonuc{0, {}} : Sonuc{5, QStringLiteral("not loaded")};
}

AjanDurumu KayitAjanServisi::durum(const QString& etiket) {
    cagrilar << QStringLiteral("durum ") + etiket;
    return kayitDurumu;
}

std::optional<QString> KayitAjanServisi::kaydiSil(const QString& etiket) {
    cagrilar << QStringLiteral("kaydiSil ") + etiket;
    return kayitSilmeHatasi;
}
