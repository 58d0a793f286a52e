/*
 * Plays the system's part over two plain lists, one of devices and one of mounts. An operation is
 * logged first, then looks its device up by kernel name, so calls for unknown names are recorded
 * as well. A mount copies the device's node and numbers into the mount list, and an unmount finds
 * it there again by that node.
 */
#include "platform/fake/SahteBirimler.h"

#include <algorithm>

void SahteBirimler::diskEkle(const QString& ad, const QStringList& bolumler, bool harici, unsigned major,
                             unsigned ilkMinor) {
    BlokAygit d;
    d.ad = ad;
    d.dugum = QStringLiteral("/dev/") + ad;
    d.butunDisk = ad;
    d.bolumler = bolumler;
    d.major = major;
    d.minor = ilkMinor;
    d.sicakTakilir = harici;
    aygitlarListesi.push_back(d);
    // The disk takes `ilkMinor` and its partitions the numbers after it: with 16, sdb is 8:16,
    // sdb1 8:17 and sdb2 8:18.
    unsigned n = ilkMinor;
    for (const QString& b : bolumler) {
        BlokAygit p = d;
        p.ad = b;
        p.dugum = QStringLiteral("/dev/") + b;
        p.bolum = true;
        p.bolumler.clear();
        p.minor = ++n;
        aygitlarListesi.push_back(p);
    }
}

// The pointer leads into the vector, so diskEkle or kapat can leave it dangling.
const BlokAygit* SahteBirimler::bul(const QString& ad) const {
    for (const BlokAygit& a : aygitlarListesi)
        if (a.ad == ad) return &a;
    return nullptr;
}

std::optional<UsbKimligi> SahteBirimler::usbAygittan(const QString& ad) {
    auto it = usbler.find(ad);
    if (it == usbler.end()) return std::nullopt;
    return *it;
}

bool SahteBirimler::bagla(const QString& ad) {
    islemler << QStringLiteral("bagla ") + ad;
    const BlokAygit* a = bul(ad);
    if (!a || !baglamaBasarili) return false;
    Baglama b;
    b.kaynak = a->dugum;
    b.hedef = QStringLiteral("/media/") + ad;
    b.kok = QStringLiteral("/");
    b.major = a->major;
    b.minor = a->minor;
    baglar.push_back(b);
    return true;
}

bool SahteBirimler::ayir(const QString& ad) {
    islemler << QStringLiteral("ayir ") + ad;
    const BlokAygit* a = bul(ad);
    if (!a) return false;
    const bool bagli =
        std::any_of(baglar.begin(), baglar.end(), [&](const Baglama& b) { return b.kaynak == a->dugum; });
    // Nothing mounted counts as success and uses up none of the scripted failures.
    if (!bagli) return true;
    if (ayirmaHatasi > 0) {
        --ayirmaHatasi;
        return false;
    }
    std::erase_if(baglar, [&](const Baglama& b) { return b.kaynak == a->dugum; });
    return true;
}

bool SahteBirimler::kapat(const QString& butunDisk) {
    islemler << QStringLiteral("kapat ") + butunDisk;
    if (kapatmaHatasi > 0) {
        --kapatmaHatasi;
        return false;
    }
    // Partitions carry their disk's `butunDisk`, so they go together with it.
    std::erase_if(aygitlarListesi, [&](const BlokAygit& a) { return a.butunDisk == butunDisk; });
    return true;
}
