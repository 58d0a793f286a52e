#pragma once
// An agent service for tests: a job table the test sets up, changed by yukle and bosalt as the real
// manager would, and a record of every call ("yukle <label>", ...). Its files are real files in
// `klasor`; a service file's first line is the program it starts.

#include "platform/AjanServisi.h"

#include <QHash>

class KayitAjanServisi final : public AjanServisi {
public:
    bool yonetici = true;                              // the answer of yoneticiVar
    QString klasor;                                    // the folder of dosyalar
    QHash<QString, AjanIsi> isler;                     // the jobs the manager has, by label
    Sonuc yuklemeSonucu;                               // the answer of yukle; status 0 loads the job
    AjanDurumu kayitDurumu = AjanDurumu::kayitliDegil; // the answer of durum
    std::optional<QString> yolHatasiMetni;             // the answer of yolHatasi
    std::optional<QString> kayitSilmeHatasi;           // the answer of kaydiSil
    QStringList cagrilar;

    bool yoneticiVar() override;
    QStringList dosyalar(const QString& etiket) override;
    std::optional<std::vector<AjanDosyasi>> istenen(const QString& etiket, const QString& calistirilabilir,
                                                    const QString& sablonKlasoru) override;
    [[nodiscard]] std::optional<QString> yolHatasi(const QString& calistirilabilir) override;
    bool guncel(const std::vector<AjanDosyasi>& istenen) override;
    std::optional<QString> program(const QString& etiket) override;
    std::optional<AjanIsi> goster(const QString& etiket) override;
    Sonuc yukle(const QString& etiket) override;
    Sonuc bosalt(const QString& etiket) override;
    Sonuc yenidenOku() override;
    Sonuc baslat(const QString& etiket) override;
    AjanDurumu durum(const QString& etiket) override;
    [[nodiscard]] std::optional<QString> kaydiSil(const QString& etiket) override;
};
