/*
 * Draws speed samples as a filled curve over a labelled scale. ata stores the samples and asks for
 * a repaint; paintEvent derives the rest from them each time. There isaretler picks the scale from
 * the highest speed, the samples are mapped to pixels, and egri joins them into the path used for
 * both area and line. The samples must be in time order, since the first and last one set the
 * horizontal range.
 */
#include "ui/main/HizGrafigi.h"

#include "ui/main/Bicim.h"
#include "ui/main/Renk.h"
#include "ui/main/Yazi.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

// The step is the first of 1, 2, 5 or 10 times a power of ten that reaches enCok / istenen. For 70
// and 3 marks that is 23.3, so the step is 50 and the marks are 0, 50 and 100.
QList<double> HizGrafigi::isaretler(double enCok, int istenen) {
    QList<double> l{0};
    // Written as a negation so that a NaN is caught too. The list still holds 0, which lets
    // paintEvent call last() on it.
    if (!(enCok > 0) || !std::isfinite(enCok) || istenen < 1) return l;
    const double kaba = enCok / istenen;
    const double us = std::pow(10.0, std::floor(std::log10(kaba)));
    double adim = us;
    for (const double k : {1.0, 2.0, 5.0, 10.0})
        if (k * us >= kaba) {
            adim = k * us;
            break;
        }
    // Runs on to the mark that covers enCok. The factor just below 1 keeps rounding from adding a
    // spare mark when enCok is itself a multiple: 60 gives 0, 20, 40, 60.
    for (double v = adim; v < enCok + adim * 0.999; v += adim)
        l << v;
    return l;
}

QPainterPath HizGrafigi::egri(const QList<QPointF>& p) {
    QPainterPath yol;
    const qsizetype n = p.size();
    if (n == 0) return yol;
    yol.moveTo(p[0]);
    if (n == 1) return yol;
    // Fritsch-Carlson: the secants, then tangents that keep each piece monotone.
    QList<double> egim(n - 1), teget(n);
    for (qsizetype i = 0; i + 1 < n; ++i) {
        const double dx = p[i + 1].x() - p[i].x();
        // Two points at the same x count as flat instead of dividing by zero.
        egim[i] = dx > 0 ? (p[i + 1].y() - p[i].y()) / dx : 0;
    }
    teget[0] = egim[0];
    teget[n - 1] = egim[n - 2];
    // Where the slope changes sign or is flat the tangent is 0, so a peak stays at its sample;
    // elsewhere it is the mean of both slopes.
    for (qsizetype i = 1; i + 1 < n; ++i)
        teget[i] = egim[i - 1] * egim[i] <= 0 ? 0 : (egim[i - 1] + egim[i]) / 2;
    // Tangents too steep for their piece are scaled back until a² + b² is 9. Slopes 1 and 9 give a
    // middle tangent of 5; in the first piece a = 1 and b = 5, so it shrinks to about 2.94.
    // Scaling only shortens tangents, so the piece before stays within its limit.
    for (qsizetype i = 0; i + 1 < n; ++i) {
        if (egim[i] == 0) {
            teget[i] = teget[i + 1] = 0;
            continue;
        }
        const double a = teget[i] / egim[i], b = teget[i + 1] / egim[i];
        const double h = a * a + b * b;
        if (h > 9) {
            const double t = 3 / std::sqrt(h);
            teget[i] = t * a * egim[i];
            teget[i + 1] = t * b * egim[i];
        }
    }
    // Each piece becomes a Bézier curve whose control points lie a third of the way in from its
    // ends, along the tangents.
    for (qsizetype i = 0; i + 1 < n; ++i) {
        const double dx = (p[i + 1].x() - p[i].x()) / 3;
        yol.cubicTo(QPointF(p[i].x() + dx, p[i].y() + teget[i] * dx),
                    QPointF(p[i + 1].x() - dx, p[i + 1].y() - teget[i + 1] * dx), p[i + 1]);
    }
    return yol;
}

QString HizGrafigi::etiket(double deger) {
    if (std::isnan(deger)) return {};
    return Bicim::hiz(deger);
}

HizGrafigi::HizGrafigi(QWidget* ust) : QWidget(ust) {
    setObjectName(QStringLiteral("hizGrafigi"));
    setFixedHeight(70);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(tr("Speed"));
}

void HizGrafigi::ata(const QList<HizNoktasi>& noktalar) {
    if (noktalar == noktalar_) return;
    noktalar_ = noktalar;
    update();
}

QSize HizGrafigi::sizeHint() const {
    return {400, 70};
}

QSize HizGrafigi::minimumSizeHint() const {
    return {120, 70};
}

void HizGrafigi::paintEvent(QPaintEvent*) {
    if (noktalar_.isEmpty()) return;
    QPainter r(this);
    r.setRenderHint(QPainter::Antialiasing);
    const QFont yazi = Yazi::yazi(font(), Yazi::Stil::altyazi);
    r.setFont(yazi);
    const QFontMetrics fm(yazi);

    double enCok = 0;
    for (const HizNoktasi& n : noktalar_)
        enCok = std::max(enCok, n.hiz);
    const QList<double> isaret = isaretler(enCok);
    // At least 1, so that samples which are all zero do not divide by zero and lie on the bottom
    // line.
    const double tavan = std::max(isaret.last(), 1.0);
    int etiketGenisligi = 0;
    for (const double v : isaret)
        etiketGenisligi = std::max(etiketGenisligi, fm.horizontalAdvance(etiket(v)));

    // Half a text line is left free at top and bottom because labels are centred on their marks,
    // including the lowest and highest.
    const int ustBosluk = fm.height() / 2, altBosluk = fm.height() / 2;
    const QRectF alan(0, ustBosluk, width() - etiketGenisligi - 6, height() - ustBosluk - altBosluk);
    const double ilk = noktalar_.first().zaman, son = noktalar_.last().zaman;
    // A single sample, or several with one time, would give a range of 0; with 1 they land at the
    // left edge.
    const double aralik = son > ilk ? son - ilk : 1;
    auto nokta = [&](const HizNoktasi& n) {
        return QPointF(alan.left() + alan.width() * (n.zaman - ilk) / aralik,
                       alan.bottom() - alan.height() * std::max(0.0, n.hiz) / tavan);
    };

    // The marks: dashed lines across, their labels at the trailing edge.
    const QColor ikincil = Renk::renk(Renk::Rol::ikincil, palette());
    QPen kesik(ikincil, 0.5);
    kesik.setDashPattern({2, 3});
    for (const double v : isaret) {
        const double y = alan.bottom() - alan.height() * v / tavan;
        r.setPen(kesik);
        r.drawLine(QPointF(alan.left(), y), QPointF(alan.right(), y));
        r.setPen(ikincil);
        r.drawText(QRectF(alan.right() + 6, y - fm.height() / 2.0, etiketGenisligi, fm.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, etiket(v));
    }

    QList<QPointF> noktalar;
    noktalar.reserve(noktalar_.size());
    for (const HizNoktasi& n : noktalar_)
        noktalar << nokta(n);
    const QPainterPath cizgi = egri(noktalar);
    // The area is a closed copy taken down to the baseline; cizgi stays open, so the outline has
    // no sides or bottom edge.
    QPainterPath alanYolu = cizgi;
    alanYolu.lineTo(noktalar.last().x(), alan.bottom());
    alanYolu.lineTo(noktalar.first().x(), alan.bottom());
    alanYolu.closeSubpath();
    QColor vurgu = Renk::renk(Renk::Rol::vurgu, palette());
    QColor dolgu = vurgu;
    dolgu.setAlphaF(0.18f);
    r.fillPath(alanYolu, dolgu);
    r.setPen(QPen(vurgu, 1.5));
    r.setBrush(Qt::NoBrush);
    r.drawPath(cizgi);
}
