#pragma once
// The bar of the backup disk's fill inside the overview's disk card: the backups in the accent
// colour, the other files in gray and the free space in a light gray, left to right, on a capsule
// 12 pixels high; its tool tip names the three amounts.

#include "app/model/DiskDolulugu.h"

#include <QWidget>

class DiskCubugu : public QWidget {
    Q_OBJECT
public:
    // The bytes of the other files: the volume less the free space and the backups, at least 0.
    static double diger(const DiskDolulugu& d);
    // "Backups %1 · other files %2 · free %3".
    static QString ipucu(const DiskDolulugu& d);

    explicit DiskCubugu(QWidget* ust = nullptr);

    void ata(const DiskDolulugu& d);
    const DiskDolulugu& doluluk() const { return d_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* olay) override;

private:
    DiskDolulugu d_;
};
