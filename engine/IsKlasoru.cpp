/*
 * Names the work folder's paths and keeps the starting byte count there as text between calls.
 */
#include "engine/IsKlasoru.h"

#include "core/Dosya.h"
#include "core/Yol.h"
#include "engine/Ozet.h"

#include <QByteArray>

namespace Yedekleme {

QString isK() {
    return Yol::isKlasoru();
}
QString ozetYolu() {
    return Ozet::yol();
}

void baslangicYaz(double bayt) {
    // The cast drops any fraction: 1536.7 is stored as "1536" and a line feed.
    Dosya::atomikYaz(isK() + QStringLiteral("/baslangic"),
                     QByteArray::number(static_cast<qint64>(bayt)) + '\n');
}

std::optional<double> baslangicOku() {
    const auto metin = Dosya::oku(isK() + QStringLiteral("/baslangic"));
    if (!metin) return std::nullopt;
    bool tamam = false;
    const qint64 bayt = metin->trimmed().toLongLong(&tamam, 10);
    // Empty text fails the conversion too, so it gives none rather than zero.
    if (!tamam) return std::nullopt;
    return static_cast<double>(bayt);
}

} // namespace Yedekleme
