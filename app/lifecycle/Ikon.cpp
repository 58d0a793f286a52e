#include "app/lifecycle/Ikon.h"

#include <QDir>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace Ikon {

const std::vector<Boy>& boylar() {
    static const std::vector<Boy> b = {
        {QStringLiteral("16x16"), 16},    {QStringLiteral("16x16@2x"), 32},
        {QStringLiteral("32x32"), 32},    {QStringLiteral("32x32@2x"), 64},
        {QStringLiteral("128x128"), 128}, {QStringLiteral("128x128@2x"), 256},
        {QStringLiteral("256x256"), 256}, {QStringLiteral("256x256@2x"), 512},
        {QStringLiteral("512x512"), 512}, {QStringLiteral("512x512@2x"), 1024},
    };
    return b;
}

QImage ciz(int piksel) {
    QImage resim(piksel, piksel, QImage::Format_ARGB32_Premultiplied);
    if (resim.isNull()) return resim;
    resim.fill(Qt::transparent);
    const double s = piksel;
    QPainter p(&resim);
    p.setRenderHint(QPainter::Antialiasing);

    // The tile: a rounded square over the middle 80 %, lighter at the top than at the bottom.
    QLinearGradient gecis(0, 0.1 * s, 0, 0.9 * s);
    gecis.setColorAt(0, QColor::fromRgbF(0.2f, 0.55f, 1.0f, 1.0f));
    gecis.setColorAt(1, QColor::fromRgbF(0.12f, 0.25f, 0.8f, 1.0f));
    QPainterPath karo;
    karo.addRoundedRect(QRectF(0.1 * s, 0.1 * s, 0.8 * s, 0.8 * s), 0.18 * s, 0.18 * s);
    p.fillPath(karo, gecis);

    // The glyph, white: the disk, a flat box with a light, low in the tile ...
    const QColor beyaz(Qt::white);
    QPainterPath disk;
    disk.addRoundedRect(QRectF(0.29 * s, 0.58 * s, 0.42 * s, 0.14 * s), 0.035 * s, 0.035 * s);
    QPainterPath isik;
    isik.addEllipse(QPointF(0.63 * s, 0.65 * s), 0.022 * s, 0.022 * s);
    p.fillPath(disk.subtracted(isik), beyaz);

    // ... and above it an arrow running round the two hands of a clock.
    const QPointF merkez(0.5 * s, 0.385 * s);
    const double r = 0.13 * s;
    QPen kalem(beyaz, 0.04 * s, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(kalem);
    p.setBrush(Qt::NoBrush);
    const QRectF cember(merkez.x() - r, merkez.y() - r, 2 * r, 2 * r);
    p.drawArc(cember, 60 * 16, 280 * 16);
    // The arrow head at the arc's start (60 degrees), pointing along the turn.
    const double a = qDegreesToRadians(60.0);
    const QPointF uc(merkez.x() + r * std::cos(a), merkez.y() - r * std::sin(a));
    QPainterPath bas;
    bas.moveTo(uc + QPointF(0.075 * s, -0.01 * s));
    bas.lineTo(uc + QPointF(-0.03 * s, -0.065 * s));
    bas.lineTo(uc + QPointF(-0.015 * s, 0.05 * s));
    bas.closeSubpath();
    p.setPen(Qt::NoPen);
    p.fillPath(bas, beyaz);
    p.setPen(QPen(beyaz, 0.03 * s, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(merkez, merkez + QPointF(0, -0.075 * s));
    p.drawLine(merkez, merkez + QPointF(0.055 * s, 0.035 * s));
    p.end();
    return resim;
}

int setiYaz(const QString& klasor) {
    QDir().mkpath(klasor);
    int yazilan = 0;
    for (const Boy& b : boylar()) {
        QImage resim = ciz(b.piksel);
        if (resim.isNull()) continue;
        if (resim.save(klasor + QStringLiteral("/icon_") + b.ad + QStringLiteral(".png"), "PNG")) ++yazilan;
    }
    return yazilan;
}

} // namespace Ikon
