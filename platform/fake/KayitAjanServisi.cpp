#include "platform/fake/KayitAjanServisi.h"

bool KayitAjanServisi::yoneticiVar() {
    cagrilar << QStringLiteral("yoneticiVar");
    return yonetici;
}

QStringList KayitAjanServisi::dosyalar(const QString& etiket) {
    return {klasor + QLatin1Char('/') + etiket + QStringLiteral(".service"),
            klasor + QLatin1Char('/') + etiket + QStringLiteral(".path"),
            klasor + QLatin1Char('/') + etiket + QStringLiteral(".timer")};
}

std::optional<AjanIsi> KayitAjanServisi::goster(const QString& etiket) {
    cagrilar << QStringLiteral("goster ") + etiket;
    if (auto it = isler.find(etiket); it != isler.end()) return *it;
    return std::nullopt;
}

Sonuc KayitAjanServisi::yukle(const QString& etiket) {
    cagrilar << QStringLiteral("yukle ") + etiket;
    if (yuklemeSonucu.kod == 0 && !isler.contains(etiket))
        isler.insert(etiket, AjanIsi{etiket, false, false});
    return yuklemeSonucu;
}

Sonuc KayitAjanServisi::bosalt(const QString& etiket) {
    cagrilar << QStringLiteral("bosalt ") + etiket;
    return isler.remove(etiket) ? Sonuc{0, {}} : Sonuc{5, QStringLiteral("not loaded")};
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
