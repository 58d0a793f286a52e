#pragma once
// The place of the compact timeline in the overview: it is given the copies to draw and the selected
// one, and says which copy the user clicked. The timeline of the restore browser fills it; until one
// is given, `ZamanYeri::dugmeler` stands in with one button per copy, newest last.

#include "core/KopyaBilgisi.h"

#include <QWidget>
#include <vector>

class ZamanYeri : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    // Draws `bilgiler` (oldest first) with `secili` (a copy's name) selected.
    virtual void ata(const std::vector<KopyaBilgisi>& bilgiler, const QString& secili) = 0;

    // The stand-in: a row of buttons, one per copy, labelled with the copy's shown date.
    static ZamanYeri* dugmeler(QWidget* ust);

signals:
    void secildi(const QString& ad);
};
