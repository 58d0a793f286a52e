#include "engine/Ozellikler.h"

#include "core/Yol.h"
#include "engine/Yedekleme.h"
#include "platform/DosyaSistemi.h"
#include "platform/GenisOzellikler.h"

#include <QFileInfo>

namespace Ozellikler {

bool kopyalanirMi(const QByteArray& ad, bool yonetici) {
    if (GenisOzellikler::erisimListesiMi(ad)) return true;
    if (ad.startsWith("system.")) return false;
    return yonetici || ad.startsWith("user.");
}

QStringList secenekler(const QString& kaynak, const QStringList& atla, bool yonetici) {
    QStringList yerler;
    for (const QString& a : atla) {
        const QString k = QFileInfo(a).canonicalFilePath();
        if (!k.isEmpty()) yerler << k;
    }
    const QString kok = QFileInfo(kaynak).canonicalFilePath();
    if (kok.isEmpty()) return {};
    const GenisOzellikler::Bulunan b = GenisOzellikler::ara(
        kok, [yonetici](const QByteArray& ad) { return kopyalanirMi(ad, yonetici); }, yerler);
    QStringList r;
    if (b.erisimListesi) r << QStringLiteral("-A");
    if (b.ozellik) r << QStringLiteral("-X");
    return r;
}

std::vector<Eksik> eksikler(const QString& liste, const QString& kaynak, const QString& kopya,
                            bool yonetici) {
    std::vector<Eksik> r;
    for (const QString& s : liste.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const std::optional<Yedekleme::Satir> g = Yedekleme::satirCoz(s);
        if (!g || g->kod == QLatin1String("del")) continue;
        QString goreli = g->yol;
        if (goreli.endsWith(QLatin1Char('/'))) goreli.chop(1);
        if (goreli == QLatin1String(".")) goreli.clear();
        const std::optional<QString> asil =
            goreli.isEmpty() ? std::optional<QString>(kaynak) : Yol::guvenliYol(kaynak, goreli);
        const std::optional<QString> kopyasi =
            goreli.isEmpty() ? std::optional<QString>(kopya) : Yol::guvenliYol(kopya, goreli);
        if (!asil || !kopyasi) continue;
        // Most items have no attributes at all: one call on the original, the copy is read only then.
        if (!GenisOzellikler::varMi(*asil) || !DosyaSistemi::durum(*kopyasi)) continue;
        const auto bunda = GenisOzellikler::oku(*asil);
        const auto onda = GenisOzellikler::oku(*kopyasi);
        Eksik e{*asil, {}};
        for (const auto& [ad, deger] : bunda) {
            if (!deger || !kopyalanirMi(ad, yonetici)) continue;
            const auto o = onda.find(ad);
            if (o == onda.end() || o->second != deger) e.adlar << QString::fromUtf8(ad);
        }
        if (e.adlar.isEmpty()) continue;
        e.adlar.sort();
        r.push_back(std::move(e));
    }
    return r;
}

} // namespace Ozellikler
