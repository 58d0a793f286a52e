#pragma once
// The timeline of dated copies: one bar per copy on a time axis that scrolls sideways and zooms,
// its height the amount of changed data, orange for the highlighted copies, gray without
// statistics, a red dot where files were deleted, a line at the selected copy; a balloon for the
// copy under the pointer, and a click near a bar hands that copy's name out. It keeps only its zoom
// and pointer state; the caller gives the copies, the selection and the scale.

#include "app/model/Bolum.h"
#include "core/KopyaBilgisi.h"
#include "ui/main/ZamanGeometri.h"

#include <QSet>
#include <QWidget>
#include <optional>
#include <vector>

class QScrollBar;

class ZamanCizelgesi final : public QWidget {
    Q_OBJECT
public:
    // `kucuk`: the compact form (no legend, no forced balloon, narrower bars, half the labels).
    explicit ZamanCizelgesi(bool kucuk = false, int yukseklik = 120, QWidget* ust = nullptr);

    // The copies (any order), the selected copy, the highlighted copies and the scale. A new scale
    // resets the zoom; a new scale or a new number of copies scrolls back to the newest copies.
    void ayarla(std::vector<KopyaBilgisi> bilgiler, std::optional<QString> secili, QSet<QString> vurgulu,
                Olcek olcek);

    double carpan() const { return carpan_; }
    // Sets the zoom factor (clamped to its bounds), keeping the right edge where it is.
    void carpanAta(double carpan);
    const std::optional<QString>& uzerinde() const { return uzerinde_; }
    // The plot area in the widget's coordinates, and the x position of a copy's bar in them (none
    // when the copy is not shown or lies outside the visible part).
    QRectF cizimAlani() const;
    std::optional<double> xKonumu(const QString& ad) const;
    // The visible time span in seconds and its left edge.
    double gorunurSure() const;
    double solKenar() const { return sol_; }
    // The names of the copies drawn.
    QStringList gosterilenAdlar() const;

signals:
    // A click near a bar.
    void secildi(const QString& ad);

protected:
    void paintEvent(QPaintEvent* olay) override;
    void mouseMoveEvent(QMouseEvent* olay) override;
    void mouseReleaseEvent(QMouseEvent* olay) override;
    void leaveEvent(QEvent* olay) override;
    void wheelEvent(QWheelEvent* olay) override;
    void resizeEvent(QResizeEvent* olay) override;
    bool event(QEvent* olay) override;

private:
    std::optional<int> noktadaki(double x) const;
    double xAn(double an) const;
    void kaydirmaKur();
    void enYeniyeKaydir();
    void balonCiz(class QPainter& p, int i) const;

    const bool kucuk_;
    std::vector<KopyaBilgisi> bilgiler_;
    std::optional<QString> secili_;
    QSet<QString> vurgulu_;
    Olcek olcek_ = Olcek::ay;
    bool ilk_ = true;
    ZamanGeometri::Aralik aralik_;
    std::vector<int> gosterilen_;
    double carpan_ = 1.0;
    double cb_ = 1.0;
    double sol_ = 0;
    std::optional<QString> uzerinde_;
    QScrollBar* kaydirma_ = nullptr;
};
