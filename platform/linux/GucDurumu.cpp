#include "platform/GucDurumu.h"

#include <QDir>
#include <QFile>

namespace {

// One attribute file of a source, trimmed; empty when missing or unreadable.
QString nitelik(const QString& klasor, const char* ad) {
    QFile f(klasor + QLatin1Char('/') + QLatin1String(ad));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.read(4096)).trimmed();
}

std::optional<qint64> sayiNitelik(const QString& klasor, const char* ad) {
    bool tamam = false;
    const qint64 n = nitelik(klasor, ad).toLongLong(&tamam);
    if (!tamam) return std::nullopt;
    return n;
}

// Charge in whole percent from the pair "now"/"full" (energy in µWh, else charge in µAh), else the
// driver's own percentage; none when the battery gives neither.
std::optional<int> sarjOku(const QString& klasor) {
    for (const auto& [simdi, dolu] :
         {std::pair{"energy_now", "energy_full"}, std::pair{"charge_now", "charge_full"}}) {
        auto s = sayiNitelik(klasor, simdi);
        auto d = sayiNitelik(klasor, dolu);
        if (s && d && *d > 0 && *s >= 0) return static_cast<int>(qMin<qint64>(*s * 100 / *d, 100));
    }
    auto yuzde = sayiNitelik(klasor, "capacity");
    if (yuzde && *yuzde >= 0 && *yuzde <= 100) return static_cast<int>(*yuzde);
    return std::nullopt;
}

} // namespace

namespace GucDurumu {

QString varsayilanKok() {
    return QStringLiteral("/sys/class/power_supply");
}

GucBilgisi oku(const QString& kok) {
    GucBilgisi bilgi;
    bool disKaynakVar = false;  // an external source reports itself at all
    bool disKaynakAcik = false; // an external source is online
    bool bosaliyor = false;     // a system battery says it is discharging
    bool pilVar = false;
    QStringList adlar = QDir(kok).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& ad : adlar) {
        const QString klasor = kok + QLatin1Char('/') + ad;
        const QString tur = nitelik(klasor, "type");
        if (tur == QLatin1String("Battery")) {
            // Batteries of a mouse or a keyboard do not power the computer.
            if (nitelik(klasor, "scope") == QLatin1String("Device")) continue;
            pilVar = true;
            if (nitelik(klasor, "status") == QLatin1String("Discharging")) bosaliyor = true;
            if (!bilgi.sarj) bilgi.sarj = sarjOku(klasor);
        } else if (!tur.isEmpty() && tur != QLatin1String("UPS")) {
            disKaynakVar = true;
            if (nitelik(klasor, "online") == QLatin1String("1")) disKaynakAcik = true;
        }
    }
    bilgi.pilde = pilVar && !disKaynakAcik && (bosaliyor || disKaynakVar);
    return bilgi;
}

} // namespace GucDurumu
