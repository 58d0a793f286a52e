/*
 * Paints a disk's fill as one horizontal capsule cut into three stretches laid end to end, each as
 * wide as its share of the volume's total. ata() stores the amounts, renews the tool tip and asks
 * for a repaint; paintEvent() then works from the stored amounts.
 */
#include "ui/main/DiskCubugu.h"

#include "core/Bayt.h"
#include "ui/main/Renk.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

double DiskCubugu::diger(const DiskDolulugu& d) {
    // A total of 100 with 30 free and 80 of backups would leave -10; the result is 0.
    return std::max(0.0, d.toplam - d.bos - d.yedek);
}

QString DiskCubugu::ipucu(const DiskDolulugu& d) {
    return tr("Backups %1 · other files %2 · free %3")
        .arg(Bayt::metin(d.yedek), Bayt::metin(diger(d)), Bayt::metin(d.bos));
}

DiskCubugu::DiskCubugu(QWidget* ust) : QWidget(ust) {
    setObjectName(QStringLiteral("diskCubugu"));
    setFixedHeight(12);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void DiskCubugu::ata(const DiskDolulugu& d) {
    // The tool tip is empty before the first call, so amounts equal to the default ones still get
    // their text.
    if (d == d_ && !toolTip().isEmpty()) return;
    d_ = d;
    setToolTip(ipucu(d));
    setAccessibleName(toolTip());
    update();
}

QSize DiskCubugu::sizeHint() const {
    return {160, 12};
}

QSize DiskCubugu::minimumSizeHint() const {
    return {40, 12};
}

void DiskCubugu::paintEvent(QPaintEvent*) {
    QPainter r(this);
    r.setRenderHint(QPainter::Antialiasing);
    const QRectF alan = rect();
    QPainterPath kapsul;
    kapsul.addRoundedRect(alan, alan.height() / 2, alan.height() / 2);
    r.setClipPath(kapsul);
    // The floor of 1 keeps the division below defined while the total is 0.
    const double eksen = std::max(d_.toplam, 1.0);
    QColor diger = QColor(128, 128, 128), bos = QColor(128, 128, 128);
    diger.setAlphaF(0.6f);
    bos.setAlphaF(0.18f);
    const struct {
        double deger;
        QColor renk;
    } parcalar[] = {
        {d_.yedek, Renk::renk(Renk::Rol::vurgu, palette())},
        {DiskCubugu::diger(d_), diger},
        {d_.bos, bos},
    };
    double x = alan.left();
    for (const auto& p : parcalar) {
        // At 200 pixels wide, 250 out of a total of 1000 takes 50 pixels.
        const double w = alan.width() * std::max(0.0, p.deger) / eksen;
        r.fillRect(QRectF(x, alan.top(), w, alan.height()), p.renk);
        x += w;
    }
}
