/*
 * Keeps secrets in a map keyed by service and account, and logs each call before its outcome is
 * decided, so misses and refused stores show up too.
 */
#include "platform/fake/KayitParolaDeposu.h"

Sonuc KayitParolaDeposu::bul(const QString& servis, const QString& hesap) {
    kayit << QStringLiteral("bul %1 %2").arg(servis, hesap);
    auto it = ogeler.find({servis, hesap});
    if (it == ogeler.end()) return {1, QString()};
    return {0, it->second};
}

Sonuc KayitParolaDeposu::kaydet(const QString& servis, const QString& hesap, const QString& etiket,
                                const QString& parola) {
    kayit << QStringLiteral("kaydet %1 %2 %3").arg(servis, hesap, etiket);
    // Returns before the map is touched, so an earlier secret survives.
    if (kaydetKodu != 0) return {kaydetKodu, QStringLiteral("store refused")};
    ogeler[{servis, hesap}] = parola;
    return {};
}
