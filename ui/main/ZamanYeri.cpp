/*
 * Provides a simple timeline widget that draws one bar per copy over the last 31 days and reports
 * clicks and hovering. ata stores the copies and asks for a repaint. Painting and the pointer
 * search both place bars with ZamanYeri::konum, so what is hit matches what is drawn. The axis
 * ends at the current time, read anew for each paint and each search, so bars move left as time
 * passes.
 */
#include "ui/main/ZamanYeri.h"

#include "core/Kopyalar.h"
#include "ui/main/Bicim.h"
#include "ui/main/Renk.h"
#include "ui/main/Yazi.h"

#include <QDateTime>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <cmath>

namespace {

constexpr double aralik = 2678400.0; // 31 days
constexpr double kenar = 8.0;

double simdiSaniye() {
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

double saniye(const KopyaBilgisi& k) {
    return double(k.tarih().toMSecsSinceEpoch()) / 1000.0;
}

// Reachable only through ZamanYeri::basit. It declares no signals of its own and emits the
// inherited secildi.
class Basit final : public ZamanYeri {
public:
    explicit Basit(QWidget* ust) : ZamanYeri(ust) {
        // The same object name as the ZamanCizelgesi widget, so a lookup by name finds either one.
        setObjectName(QStringLiteral("zamanCizelgesi"));
        setFixedHeight(70);
        setMouseTracking(true);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    void ata(const std::vector<KopyaBilgisi>& bilgiler, const QString& secili) override {
        bilgiler_ = bilgiler;
        secili_ = secili;
        QStringList adlar;
        for (const KopyaBilgisi& k : bilgiler_)
            adlar << k.ad;
        // Exposes the names and the selection as dynamic properties, readable from outside through
        // QObject without knowing this class.
        setProperty("adlar", adlar);
        setProperty("secili", secili);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter r(this);
        r.setRenderHint(QPainter::Antialiasing);
        const QFont f = Yazi::yazi(font(), Yazi::Stil::altyazi);
        r.setFont(f);
        const QFontMetrics fm(f);
        const double simdi = simdiSaniye();
        // The baseline leaves room for one line of date labels below it, so it follows the font's
        // height within the fixed 70 pixels.
        const double taban = height() - fm.height() - 4;
        QColor cizgi = palette().color(QPalette::WindowText);
        cizgi.setAlphaF(0.2f);
        r.setPen(QPen(cizgi, 1));
        r.drawLine(QPointF(0, taban + 0.5), QPointF(width(), taban + 0.5));
        const QColor ikincil = Renk::renk(Renk::Rol::ikincil, palette());
        r.setPen(ikincil);
        r.drawText(QRectF(0, taban + 2, width() / 2.0, fm.height()), Qt::AlignLeft,
                   Bicim::tarih(simdi - aralik));
        r.drawText(QRectF(width() / 2.0, taban + 2, width() / 2.0, fm.height()), Qt::AlignRight,
                   Bicim::tarih(simdi));
        // Comes after the axis and its dates, which therefore appear even without copies.
        if (bilgiler_.empty()) {
            r.drawText(QRectF(0, 0, width(), taban), Qt::AlignCenter, tr("No backups in the last 30 days."));
            return;
        }
        const QColor vurgu = Renk::renk(Renk::Rol::vurgu, palette());
        for (const KopyaBilgisi& k : bilgiler_) {
            const double x = konum(saniye(k), simdi, width());
            const bool secili = k.ad == secili_;
            QColor c = vurgu;
            c.setAlphaF(secili ? 1.0f : 0.55f);
            r.setPen(Qt::NoPen);
            r.setBrush(c);
            // The selected bar stands out by height as well as opacity. With a baseline at 52 it
            // is 46 high and the others 32.2.
            const double boy = (taban - 6) * (secili ? 1.0 : 0.7);
            r.drawRoundedRect(QRectF(x - 3, taban - boy, 6, boy), 2, 2);
        }
    }

    void mouseReleaseEvent(QMouseEvent* olay) override {
        if (const KopyaBilgisi* k = enYakin(olay->position().x())) emit secildi(k->ad);
    }

    void mouseMoveEvent(QMouseEvent* olay) override {
        const KopyaBilgisi* k = enYakin(olay->position().x());
        if (k)
            QToolTip::showText(olay->globalPosition().toPoint(), Kopyalar::goster(k->ad), this);
        else
            QToolTip::hideText();
    }

private:
    // The copy nearest to `x` within 24 pixels; the earlier one of two at the same distance.
    const KopyaBilgisi* enYakin(double x) const {
        // Read once per search, so that all bars are measured against the same moment. The pointer
        // returned refers into bilgiler_ and holds only until ata replaces the list.
        const double simdi = simdiSaniye();
        const KopyaBilgisi* en = nullptr;
        double uzaklik = 24.0;
        for (const KopyaBilgisi& k : bilgiler_) {
            const double d = std::fabs(konum(saniye(k), simdi, width()) - x);
            // The first candidate may be exactly 24 pixels away, while later ones must be strictly
            // nearer. With bars at 100 and 110 and the pointer at 105, the one at 100 stays.
            if (d <= uzaklik && (!en || d < uzaklik)) {
                en = &k;
                uzaklik = d;
            }
        }
        return en;
    }

    std::vector<KopyaBilgisi> bilgiler_;
    QString secili_;
};

} // namespace

double ZamanYeri::konum(double tarih, double simdi, double genislik) {
    // The share of the 31 days passed at `tarih`: 0 at the left margin, 1 for now. In a width of
    // 216, a copy 15.5 days old lies at 8 + 0.5 * 200 = 108. Older ones fall left of the margin,
    // as nothing is clamped.
    const double oran = (tarih - (simdi - aralik)) / aralik;
    return kenar + oran * std::max(0.0, genislik - 2 * kenar);
}

ZamanYeri* ZamanYeri::basit(QWidget* ust) {
    // `ust` owns the widget; with a null parent the caller must delete it.
    return new Basit(ust);
}
