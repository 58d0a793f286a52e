#pragma once
// The copy-speed chart of the overview while files are copied: the speed samples of the last two
// minutes as a filled area under a smooth line in the accent colour, with about three speeds marked
// on dashed lines at the trailing edge. 70 pixels high.

#include "app/model/DiskDolulugu.h"

#include <QList>
#include <QPointF>
#include <QPainterPath>
#include <QWidget>

class HizGrafigi : public QWidget {
    Q_OBJECT
public:
    // About `istenen` round values (1, 2 or 5 times a power of ten apart) from 0 that cover `enCok`;
    // just 0 when `enCok` is not above 0 or not a number.
    static QList<double> isaretler(double enCok, int istenen = 3);
    // One smooth path through the points, ordered by x, that never overshoots between two of them
    // (monotone cubic interpolation); the area and the line both follow it.
    static QPainterPath egri(const QList<QPointF>& noktalar);
    // The label of a speed mark: the byte text followed by "/s"; empty for a value that is not a
    // number.
    static QString etiket(double deger);

    explicit HizGrafigi(QWidget* ust = nullptr);

    void ata(const QList<HizNoktasi>& noktalar);
    const QList<HizNoktasi>& noktalar() const { return noktalar_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* olay) override;

private:
    QList<HizNoktasi> noktalar_;
};
