/*
 * Draws dated copies as bars on a scrolling, zooming time axis and turns pointer input into a
 * hovered or clicked copy. ayarla stores the data and derives the range and the drawn positions
 * through ZamanGeometri. Painting and hit testing then share one mapping, built from sol_ (the
 * left edge in seconds), gorunurSure() and cizimAlani(). Zooming passes through carpanAta and
 * scrolling through the scroll bar's valueChanged, and both end in a new sol_ and a repaint. The
 * scroll bar mirrors sol_, so code that changes the span or sol_ must call kaydirmaKur afterwards.
 */
#include "ui/main/ZamanCizelgesi.h"

#include "core/Bayt.h"
#include "core/Kopyalar.h"

#include <QGestureEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPinchGesture>
#include <QScrollBar>
#include <QWheelEvent>
#include <cmath>

namespace {

constexpr double lejantBoyu = 18;
constexpr double eksenBoyu = 16;
// One scroll step is a thousandth of the visible span, so its length in seconds changes with the
// zoom.
constexpr int kaydirmaAdimi = 1000; // scroll steps per visible span

double saniye(const KopyaBilgisi& b) {
    return double(b.tarih().toMSecsSinceEpoch()) / 1000.0;
}

QColor turuncu() {
    return QColor(255, 149, 0);
}
QColor kirmizi() {
    return QColor(255, 59, 48);
}

} // namespace

ZamanCizelgesi::ZamanCizelgesi(bool kucuk, int yukseklik, QWidget* ust) : QWidget(ust), kucuk_(kucuk) {
    setObjectName(QStringLiteral("zamanCizelgesi"));
    setAccessibleName(tr("Backup timeline"));
    setMouseTracking(true);
    // The full form adds the legend's height, so both forms get the same plot: at 120 without a
    // scroll bar, 150 - 16 - 20 = 114 full and 132 - 16 - 2 = 114 compact.
    setFixedHeight(yukseklik + (kucuk ? 0 : int(lejantBoyu)) + 12);
    setMinimumWidth(200);
    grabGesture(Qt::PinchGesture);
    kaydirma_ = new QScrollBar(Qt::Horizontal, this);
    kaydirma_->setObjectName(QStringLiteral("zamanKaydirma"));
    // Runs for user scrolling and for wheelEvent's setValue, but not for kaydirmaKur, which blocks
    // the signal.
    connect(kaydirma_, &QScrollBar::valueChanged, this, [this](int deger) {
        const double adim = gorunurSure() / kaydirmaAdimi;
        sol_ = aralik_.alt + deger * adim;
        update();
    });
    // Gives the widget a range of nonzero width before the first paint. It needs kaydirma_, so it
    // comes after the scroll bar is created.
    ayarla({}, std::nullopt, {}, Olcek::ay);
}

void ZamanCizelgesi::ayarla(std::vector<KopyaBilgisi> bilgiler, std::optional<QString> secili,
                            QSet<QString> vurgulu, Olcek olcek) {
    // Both comparisons need the old olcek_ and bilgiler_, so they come before the assignments
    // below. ilk_ makes the first call count as a new scale even when it passes the default one.
    const bool yeniOlcek = ilk_ || olcek != olcek_;
    const bool yeniKimlik = yeniOlcek || bilgiler.size() != bilgiler_.size();
    ilk_ = false;
    bilgiler_ = std::move(bilgiler);
    secili_ = std::move(secili);
    vurgulu_ = std::move(vurgulu);
    olcek_ = olcek;
    aralik_ = ZamanGeometri::aralik(bilgiler_, olcek_);
    // These are positions in bilgiler_, so the two must be replaced together.
    gosterilen_ = ZamanGeometri::gosterilen(bilgiler_, aralik_);
    // The zoom is reset before enYeniyeKaydir, which computes the left edge from the visible span.
    if (yeniOlcek) carpan_ = cb_ = 1.0;
    if (yeniKimlik) {
        uzerinde_.reset();
        enYeniyeKaydir();
    } else {
        // With the same scale and count, sol_ and the zoom stay, so a mere change of selection
        // doesn't move the view. Only the scroll bar is fitted to the new range.
        kaydirmaKur();
    }
    update();
}

void ZamanCizelgesi::carpanAta(double carpan) {
    // The right edge is taken with the old factor, before carpan_ changes. In a range from 0 to
    // 10000 with 6000 to 8000 visible, doubling the span moves sol_ to 4000. A span of 9000 would
    // give -1000, which is clamped to 0.
    const double sag = sol_ + gorunurSure();
    carpan_ = ZamanGeometri::carpanSinirla(carpan);
    sol_ = std::clamp(sag - gorunurSure(), aralik_.alt, aralik_.ust - gorunurSure());
    kaydirmaKur();
    update();
}

double ZamanCizelgesi::gorunurSure() const {
    return ZamanGeometri::gorunur(olcek_, aralik_, carpan_);
}

void ZamanCizelgesi::enYeniyeKaydir() {
    sol_ = aralik_.ust - gorunurSure();
    kaydirmaKur();
}

void ZamanCizelgesi::kaydirmaKur() {
    const double adim = gorunurSure() / kaydirmaAdimi;
    // Steps needed to move the view from the oldest to the newest end: a range of 3000 s with 1800
    // s visible has steps of 1.8 s and a maximum of 667. When everything fits, it is 0 and the bar
    // is hidden.
    const int en = int(std::lround((aralik_.genislik() - gorunurSure()) / adim));
    // Without the blocker, setValue would write the position back into sol_ rounded to whole
    // steps, and the right edge would drift while zooming.
    const QSignalBlocker durdur(kaydirma_);
    kaydirma_->setRange(0, std::max(0, en));
    kaydirma_->setPageStep(kaydirmaAdimi);
    kaydirma_->setSingleStep(kaydirmaAdimi / 20);
    kaydirma_->setValue(int(std::lround((sol_ - aralik_.alt) / adim)));
    kaydirma_->setVisible(en > 0);
}

QRectF ZamanCizelgesi::cizimAlani() const {
    const double ust = kucuk_ ? 2 : lejantBoyu + 2;
    // A visible scroll bar takes its height from the plot, so the plot area changes when
    // kaydirmaKur shows or hides it.
    const double alt = height() - eksenBoyu - (kaydirma_->isVisible() ? kaydirma_->height() : 0);
    return QRectF(8, ust, width() - 16, std::max(10.0, alt - ust));
}

double ZamanCizelgesi::xAn(double an) const {
    const QRectF a = cizimAlani();
    // Linear and not clamped: moments outside the visible span give x values outside the plot,
    // which callers must expect.
    return a.left() + (an - sol_) / gorunurSure() * a.width();
}

std::optional<double> ZamanCizelgesi::xKonumu(const QString& ad) const {
    for (int i : gosterilen_) {
        if (bilgiler_[size_t(i)].ad != ad) continue;
        const double x = xAn(saniye(bilgiler_[size_t(i)]));
        const QRectF a = cizimAlani();
        // The half unit of tolerance keeps a bar lying exactly on an edge from being lost to
        // rounding.
        if (x < a.left() - 0.5 || x > a.right() + 0.5) return std::nullopt;
        return x;
    }
    return std::nullopt;
}

QStringList ZamanCizelgesi::gosterilenAdlar() const {
    QStringList r;
    for (int i : gosterilen_)
        r << bilgiler_[size_t(i)].ad;
    return r;
}

std::optional<int> ZamanCizelgesi::noktadaki(double x) const {
    const QRectF a = cizimAlani();
    if (a.width() <= 0) return std::nullopt;
    // The inverse of xAn, turning the pointer's x into a moment. The result of this method is a
    // position in bilgiler_, not in gosterilen_.
    const double an = sol_ + (x - a.left()) / a.width() * gorunurSure();
    return ZamanGeometri::enYakin(bilgiler_, gosterilen_, an, x,
                                  [this](double t) -> std::optional<double> { return xAn(t); });
}

void ZamanCizelgesi::resizeEvent(QResizeEvent* olay) {
    QWidget::resizeEvent(olay);
    const int h = kaydirma_->sizeHint().height();
    // The scroll bar is in no layout, so it is placed by hand along the bottom edge.
    kaydirma_->setGeometry(0, height() - h, width(), h);
}

void ZamanCizelgesi::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette& pal = palette();
    const QColor vurgu = pal.color(QPalette::Highlight);
    QFont kucukYazi = font();
    kucukYazi.setPointSizeF(font().pointSizeF() * 0.85);
    p.setFont(kucukYazi);

    // The legend, right-aligned.
    if (!kucuk_) {
        struct Girdi {
            QString ad;
            QColor renk;
            bool daire;
        };
        std::vector<Girdi> girdiler{{tr("Changed data"), vurgu, false}};
        if (!vurgulu_.isEmpty()) girdiler.push_back({tr("Selected item changed"), turuncu(), false});
        girdiler.push_back({tr("Files deleted"), kirmizi(), true});
        const QFontMetrics fm(kucukYazi);
        double x = width() - 8;
        // Entries are placed from the right edge leftwards, so the list is walked backwards to
        // read in its own order. Each takes its text width, 13 for the mark and 12 as the gap to
        // its neighbour.
        for (auto it = girdiler.rbegin(); it != girdiler.rend(); ++it) {
            const double w = fm.horizontalAdvance(it->ad);
            x -= w;
            p.setPen(pal.color(QPalette::PlaceholderText));
            p.drawText(QPointF(x, 13), it->ad);
            x -= 13;
            p.setPen(Qt::NoPen);
            p.setBrush(it->renk);
            if (it->daire)
                p.drawEllipse(QRectF(x + 1, 4, 7, 7));
            else
                p.drawRoundedRect(QRectF(x, 3, 9, 9), 2, 2);
            x -= 12;
        }
    }

    const QRectF a = cizimAlani();
    p.save();
    // Clips at the sides only, so bars scrolled out are cut off while the axis labels below the
    // plot remain visible.
    p.setClipRect(QRectF(a.left(), 0, a.width(), height()));
    const double gorunur = gorunurSure();

    // Dashed grid lines and labels at calendar boundaries.
    const ZamanGeometri::Adim adim = ZamanGeometri::eksenAdimi(gorunur, kucuk_);
    QPen kesikli(pal.color(QPalette::Mid), 0.5, Qt::CustomDashLine);
    kesikli.setDashPattern({4, 6});
    for (const QDateTime& an : ZamanGeometri::isaretler(sol_, sol_ + gorunur, adim)) {
        const double x = xAn(double(an.toMSecsSinceEpoch()) / 1000.0);
        p.setPen(kesikli);
        p.drawLine(QPointF(x, a.top()), QPointF(x, a.bottom()));
        p.setPen(pal.color(QPalette::PlaceholderText));
        p.drawText(QPointF(x + 2, a.bottom() + 12), ZamanGeometri::etiket(an, gorunur));
    }

    // Bars, dots and the selection's rule.
    const double enBuyuk = ZamanGeometri::enBuyuk(bilgiler_);
    const double genislik = kucuk_ ? 5 : 9;
    const double nokta = kucuk_ ? 4 : 5.5;
    // Maps a value from 0 to yEnCok onto the plot from the bottom up. In a plot 114 high, 1.0
    // becomes a bar of 95 and the minimum 0.18 one of about 17.
    auto y = [&](double deger) { return a.bottom() - deger / ZamanGeometri::yEnCok * a.height(); };
    for (int i : gosterilen_) {
        const KopyaBilgisi& b = bilgiler_[size_t(i)];
        const double x = xAn(saniye(b));
        const double h = ZamanGeometri::boy(b, enBuyuk);
        QColor r;
        switch (ZamanGeometri::renk(b, vurgulu_)) {
        case ZamanGeometri::CubukRengi::vurgulu:
            r = turuncu();
            break;
        case ZamanGeometri::CubukRengi::istatistiksiz:
            r = QColor(142, 142, 147);
            break;
        case ZamanGeometri::CubukRengi::vurgu:
            r = vurgu;
            break;
        }
        r.setAlphaF(ZamanGeometri::opaklik(b, secili_, uzerinde_));
        p.setPen(Qt::NoPen);
        p.setBrush(r);
        p.drawRoundedRect(QRectF(x - genislik / 2, y(h), genislik, a.bottom() - y(h)), 2, 2);
        if (b.silinen.value_or(0) >= 1) {
            p.setBrush(kirmizi());
            // The dot sits 0.1 above the bar's top. Even on the tallest bar that is 1.1, still
            // below the axis end of 1.2.
            p.drawEllipse(QPointF(x, y(h + 0.1)), nokta / 2 + 0.5, nokta / 2 + 0.5);
        }
        // Without a selection, secili_ is empty and equals no name.
        if (b.ad == secili_) {
            QColor c = vurgu;
            c.setAlphaF(0.35);
            p.setPen(QPen(c, 1));
            p.drawLine(QPointF(x, a.top()), QPointF(x, a.bottom()));
        }
    }
    // Lifts the clip so that the balloon may reach past the plot's sides. It is drawn last, to lie
    // above the bars.
    p.restore();

    // The balloon: the hovered copy, or in the full form the one OMBREL_BALON names.
    std::optional<int> balon;
    if (uzerinde_) {
        // The hovered copy is remembered by name, so its position is looked up again in the
        // present list. A name that is gone gives no balloon.
        for (int i : gosterilen_)
            if (bilgiler_[size_t(i)].ad == *uzerinde_) balon = i;
    } else if (!kucuk_ && !gosterilen_.empty() && qEnvironmentVariableIsSet("OMBREL_BALON")) {
        // The value "ilk" picks the first drawn copy in list order, any other value the last.
        balon = qEnvironmentVariable("OMBREL_BALON") == QLatin1String("ilk") ? gosterilen_.front()
                                                                             : gosterilen_.back();
    }
    if (balon) balonCiz(p, *balon);
}

void ZamanCizelgesi::balonCiz(QPainter& p, int i) const {
    const KopyaBilgisi& b = bilgiler_[size_t(i)];
    const auto x = xKonumu(b.ad);
    // A copy scrolled out of view gets no balloon.
    if (!x) return;
    const QString ust = Kopyalar::goster(b.ad);
    const QString alt =
        b.aktarilan
            ? tr("%1 changed · %2 files deleted").arg(Bayt::metin(*b.aktarilan)).arg(b.silinen.value_or(0))
            : tr("Taken over from the previous backup");
    QFont kalin = font();
    kalin.setPointSizeF(font().pointSizeF() * 0.85);
    kalin.setWeight(QFont::DemiBold);
    QFont ince = font();
    ince.setPointSizeF(font().pointSizeF() * 0.78);
    const QFontMetrics fk(kalin), fi(ince);
    const double w = std::max(fk.horizontalAdvance(ust), fi.horizontalAdvance(alt)) + 16;
    // Two text lines with 2 between them and 4 above and below. The baselines further down use the
    // same numbers, so change them together.
    const double h = fk.height() + fi.height() + 2 + 8;
    const double sol = ZamanGeometri::balonSolu(*x, width(), w);
    const QRectF kutu(sol, cizimAlani().top() + 18 - h / 2, w, h);
    QColor zemin = palette().color(QPalette::ToolTipBase);
    zemin.setAlphaF(0.95);
    p.setPen(QPen(palette().color(QPalette::Mid), 0.5));
    p.setBrush(zemin);
    p.drawRoundedRect(kutu, 6, 6);
    p.setPen(palette().color(QPalette::ToolTipText));
    p.setFont(kalin);
    p.drawText(QPointF(kutu.left() + 8, kutu.top() + 4 + fk.ascent()), ust);
    p.setFont(ince);
    p.drawText(QPointF(kutu.left() + 8, kutu.top() + 6 + fk.height() + fi.ascent()), alt);
}

void ZamanCizelgesi::mouseMoveEvent(QMouseEvent* olay) {
    std::optional<QString> yeni;
    if (const auto i = noktadaki(olay->position().x())) yeni = bilgiler_[size_t(*i)].ad;
    // Repaints only when the pointer reaches another copy or leaves the reach of a bar, not on
    // each move.
    if (yeni != uzerinde_) {
        uzerinde_ = yeni;
        update();
    }
}

void ZamanCizelgesi::leaveEvent(QEvent*) {
    if (uzerinde_) {
        uzerinde_.reset();
        update();
    }
}

void ZamanCizelgesi::mouseReleaseEvent(QMouseEvent* olay) {
    // Clicks count down to the end of the axis labels. Below that lies the scroll bar's strip.
    if (olay->button() != Qt::LeftButton || olay->position().y() > cizimAlani().bottom() + eksenBoyu) return;
    if (const auto i = noktadaki(olay->position().x())) emit secildi(bilgiler_[size_t(*i)].ad);
}

void ZamanCizelgesi::wheelEvent(QWheelEvent* olay) {
    const QPoint d = olay->angleDelta();
    if (olay->modifiers() & Qt::ControlModifier) {
        // Exponential, so equal turns back and forth cancel out within the zoom bounds. A usual
        // notch of 120 gives 1.0015^120, about 1.2.
        carpanAta(carpan_ * std::pow(1.0015, d.y()));
        cb_ = carpan_;
    } else if ((olay->modifiers() & Qt::ShiftModifier) || d.x() != 0) {
        const int adim = d.x() != 0 ? d.x() : d.y();
        // A delta of 120 moves 100 steps, a tenth of the visible span. setValue keeps within the
        // bar's range and updates sol_ through valueChanged.
        kaydirma_->setValue(kaydirma_->value() - adim * kaydirmaAdimi / 1200);
    } else {
        // A plain vertical wheel is left unaccepted so that a surrounding scroll area can use it.
        olay->ignore();
        return;
    }
    olay->accept();
}

bool ZamanCizelgesi::event(QEvent* olay) {
    if (olay->type() == QEvent::Gesture) {
        auto* g = static_cast<QGestureEvent*>(olay);
        if (auto* pinch = static_cast<QPinchGesture*>(g->gesture(Qt::PinchGesture))) {
            // totalScaleFactor counts from the start of the gesture, so it multiplies cb_, the
            // zoom at that start. From 2, totals of 1.1 and 1.5 give 2.2 and 3. Using carpan_
            // would compound them, so cb_ moves on only when the pinch ends.
            carpanAta(cb_ * pinch->totalScaleFactor());
            if (pinch->state() == Qt::GestureFinished || pinch->state() == Qt::GestureCanceled) cb_ = carpan_;
            return true;
        }
    }
    if (olay->type() == QEvent::NativeGesture) {
        auto* n = static_cast<QNativeGestureEvent*>(olay);
        if (n->gestureType() == Qt::ZoomNativeGesture) {
            // This value is the change since the previous event, so it multiplies the current
            // zoom: 0.1 enlarges it by a tenth.
            carpanAta(carpan_ * (1 + n->value()));
            cb_ = carpan_;
            return true;
        }
    }
    return QWidget::event(olay);
}
