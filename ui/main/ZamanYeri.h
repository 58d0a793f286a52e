#pragma once
// The place of the compact timeline in the overview: it is given the copies to draw and the selected
// one, and says which copy the user clicked. The timeline of the restore browser fills it; until one
// is given, `ZamanYeri::basit` stands in: one bar per copy on the axis of the last 31 days, the
// selected one in full colour, a click choosing the nearest bar.

#include "core/KopyaBilgisi.h"

#include <QWidget>
#include <vector>

class ZamanYeri : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    // Draws `bilgiler` (oldest first) with `secili` (a copy's name) selected.
    virtual void ata(const std::vector<KopyaBilgisi>& bilgiler, const QString& secili) = 0;

    // The stand-in.
    static ZamanYeri* basit(QWidget* ust);
    // Where the stand-in draws a copy made at `tarih` (seconds since 1970) at `simdi` in a width of
    // `genislik` pixels: the last 31 days across, now at the right edge less a margin.
    static double konum(double tarih, double simdi, double genislik);

signals:
    void secildi(const QString& ad);
};
