#pragma once
// Volumes for tests: the facts are plain members a test fills, and every operation is recorded and
// answered as told. Mounting and unmounting change `baglar` as the system would.

#include "platform/Birimler.h"

#include <QHash>
#include <QStringList>

class SahteBirimler final : public Birimler {
public:
    std::vector<Baglama> baglar;
    std::vector<BlokAygit> aygitlarListesi;
    QHash<QString, BirimKimligi> kimlikler; // by device node
    QHash<QString, UsbKimligi> usbler;      // by kernel name of a whole disk
    std::vector<UsbKimligi> usbListesi;

    bool baglamaBasarili = true;
    int ayirmaHatasi = 0;  // the first this many unmounts fail
    int kapatmaHatasi = 0; // the first this many power-offs fail
    QStringList islemler;  // "bagla sdb1", "ayir sdb1", "kapat sdb", "esitle"

    // A whole disk with partitions (`bolumler` names), external unless told otherwise.
    void diskEkle(const QString& ad, const QStringList& bolumler, bool harici = true, unsigned major = 8,
                  unsigned ilkMinor = 16);

    std::vector<Baglama> baglamalar() override { return baglar; }
    std::vector<BlokAygit> aygitlar() override { return aygitlarListesi; }
    BirimKimligi kimlik(const QString& dugum) override { return kimlikler.value(dugum); }
    std::optional<UsbKimligi> usbAygittan(const QString& ad) override;
    std::vector<UsbKimligi> usbAygitlari() override { return usbListesi; }
    bool bagla(const QString& ad) override;
    bool ayir(const QString& ad) override;
    bool kapat(const QString& butunDisk) override;
    void esitle() override { islemler << QStringLiteral("esitle"); }

    const BlokAygit* bul(const QString& ad) const;
};
