#include "engine/Asama.h"

#include "core/Dosya.h"
#include "core/Yol.h"
#include "platform/Surec.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <cmath>

namespace Yedekleme {

QString asamaSatiri(const QString& asama, const std::optional<QString>& ayrinti, double zaman) {
    const qint64 saniye = static_cast<qint64>(std::trunc(zaman));
    const QString detay = ayrinti ? *ayrinti : QString::number(Surec::kendi());
    return asama + QLatin1Char('\t') + QString::number(saniye) + QLatin1Char('\t') + detay +
           QLatin1Char('\n');
}

void asama(const QString& asama_, const std::optional<QString>& ayrinti, double zaman) {
    const QString yol = Yol::asama();
    QDir().mkpath(QFileInfo(yol).absolutePath());
    Dosya::atomikYaz(yol, asamaSatiri(asama_, ayrinti, zaman).toUtf8());
}

void asama(const QString& asama_, const std::optional<QString>& ayrinti) {
    asama(asama_, ayrinti, static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0);
}

} // namespace Yedekleme
