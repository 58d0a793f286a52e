/*
 * Shows caller-made widgets as clickable rows, with divider lines between them, in a scroll area.
 * Each row is wrapped in a frame that paints the highlight and reports clicks by its position; the
 * list turns the position into an identifier and emits the wished selection. Nothing changes on
 * the click itself: the highlight moves once the caller answers through secimAta. Identifiers and
 * frames lie in two vectors that share one index, so they are cleared and filled together.
 */
#include "ui/settings/CubukluListe.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// One padded row: paints the selection behind its content and takes every click inside it.
class Satir final : public QFrame {
public:
    Satir(QWidget* icerik, std::function<void()> tik) : tik_(std::move(tik)) {
        setObjectName(QStringLiteral("satir"));
        auto* yatay = new QHBoxLayout(this);
        yatay->setContentsMargins(8, 5, 8, 5);
        yatay->addWidget(icerik, 1);
        // Lets clicks over the content, its labels included, fall through to this frame. A button
        // placed inside a row would therefore get no clicks.
        icerik->setAttribute(Qt::WA_TransparentForMouseEvents);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    void seciliAta(bool secili) {
        if (secili_ == secili) return;
        secili_ = secili;
        setProperty("secili", secili);
        update();
    }

protected:
    void paintEvent(QPaintEvent* olay) override {
        if (secili_) {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            QColor renk = palette().color(QPalette::Highlight);
            renk.setAlphaF(0.25);
            p.setPen(Qt::NoPen);
            p.setBrush(renk);
            p.drawRoundedRect(rect(), 5, 5);
        }
        QFrame::paintEvent(olay);
    }
    void mouseReleaseEvent(QMouseEvent* olay) override {
        // Qt sends the release to the widget that was pressed, so a press dragged off the row
        // before the release is dropped here.
        if (olay->button() == Qt::LeftButton && rect().contains(olay->position().toPoint())) tik_();
    }

private:
    std::function<void()> tik_;
    bool secili_ = false;
};

} // namespace

CubukluListe::CubukluListe(QWidget* ust)
    : QScrollArea(ust), belge_(new QWidget), dikey_(new QVBoxLayout(belge_)) {
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFrameShape(QFrame::StyledPanel);
    dikey_->setContentsMargins(0, 4, 0, 4);
    dikey_->setSpacing(0);
    // The stretch takes up spare height and keeps a few rows at the top instead of spread out.
    dikey_->addStretch();
    setWidget(belge_);
    // Stays after setWidget, which turns the background fill of its widget on.
    belge_->setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
}

// Rebuilds everything: three elements give three rows, two dividers and the closing stretch, six
// layout items. `secim_` is left as it was, so a row with the selected identifier is highlighted
// again, and if none has it no row is.
void CubukluListe::ogelerAta(std::vector<Oge> ogeler) {
    while (dikey_->count() > 0) {
        QLayoutItem* oge = dikey_->takeAt(0);
        // Deleted later, not at once: a click can lead the caller back here while the clicked row
        // is still inside its mouse handler.
        if (QWidget* w = oge->widget()) w->deleteLater();
        delete oge;
    }
    kimlikler_.clear();
    cerceveler_.clear();
    for (size_t i = 0; i < ogeler.size(); ++i) {
        const int sira = static_cast<int>(i);
        auto* satir = new Satir(ogeler[i].satir, [this, sira] { tiklandi(sira); });
        satir->setParent(belge_);
        dikey_->addWidget(satir);
        // Shown now, not once the layout gets round to it, so that the height below counts it.
        satir->show();
        kimlikler_.push_back(ogeler[i].kimlik);
        cerceveler_.push_back(satir);
        if (i + 1 < ogeler.size()) {
            auto* ara = new QWidget(belge_);
            ara->setObjectName(QStringLiteral("ayirici"));
            auto* yatay = new QHBoxLayout(ara);
            yatay->setContentsMargins(36, 0, 0, 0);
            auto* cizgi = new QFrame(ara);
            cizgi->setFrameShape(QFrame::HLine);
            cizgi->setFrameShadow(QFrame::Plain);
            cizgi->setForegroundRole(QPalette::Mid);
            yatay->addWidget(cizgi);
            dikey_->addWidget(ara);
            ara->show();
        }
    }
    dikey_->addStretch();
    belgeBoyu();
    // The bar is asked for again on every change, whatever was set meanwhile.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    boya();
}

void CubukluListe::belgeBoyu() {
    // The document is never shorter than its rows: the area alone does not always learn of rows
    // that were added while it was hidden, and would squeeze them into the visible height.
    dikey_->invalidate();
    belge_->setMinimumHeight(dikey_->minimumSize().height());
}

void CubukluListe::showEvent(QShowEvent* olay) {
    QScrollArea::showEvent(olay);
    belgeBoyu();
}

void CubukluListe::secimAta(const std::optional<QString>& secim) {
    secim_ = secim;
    boya();
}

QWidget* CubukluListe::satir(int i) const {
    return i >= 0 && i < satirSayisi() ? cerceveler_[static_cast<size_t>(i)] : nullptr;
}

void CubukluListe::tiklandi(int i) {
    const QString& kimlik = kimlikler_[static_cast<size_t>(i)];
    // A click on the selected row asks for none, on another row for that row's identifier. The
    // signal carries a copy, so a receiver may call ogelerAta, which clears `kimlikler_`, while it
    // is being sent.
    emit secimIstegi(secim_ == kimlik ? std::nullopt : std::optional<QString>(kimlik));
}

void CubukluListe::boya() {
    // The cast holds because ogelerAta puts nothing but Satir frames into `cerceveler_`. Rows that
    // share the selected identifier are highlighted together.
    for (size_t i = 0; i < cerceveler_.size(); ++i)
        static_cast<Satir*>(cerceveler_[i])->seciliAta(secim_ && *secim_ == kimlikler_[i]);
}
