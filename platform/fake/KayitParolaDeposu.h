#pragma once
// An in-memory password store for tests: records lookups and stores, and can be told to fail.

#include "platform/ParolaDeposu.h"

#include <QStringList>
#include <map>
#include <utility>

class KayitParolaDeposu final : public ParolaDeposu {
public:
    std::map<std::pair<QString, QString>, QString> ogeler; // (service, account) -> secret
    QStringList kayit;                                     // "bul SERVIS HESAP", "kaydet SERVIS HESAP ETIKET"
    int kaydetKodu = 0; // the exit status a store gives; non-zero stores nothing

    Sonuc bul(const QString& servis, const QString& hesap) override;
    Sonuc kaydet(const QString& servis, const QString& hesap, const QString& etiket,
                 const QString& parola) override;
};
