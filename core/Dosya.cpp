#include "core/Dosya.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

namespace Dosya {

std::optional<QString> oku(const QString& yol) {
    QFile f(yol);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    QByteArray veri = f.readAll();
    if (f.error() != QFileDevice::NoError) return std::nullopt;
    QStringDecoder cozucu(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString metin = cozucu(veri);
    if (cozucu.hasError()) return std::nullopt;
    return metin;
}

bool atomikYaz(const QString& yol, const QByteArray& veri) {
    QSaveFile f(yol);
    f.setDirectWriteFallback(false);
    if (!f.open(QIODevice::WriteOnly)) return false;
    if (f.write(veri) != veri.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

} // namespace Dosya
