/*
 * Keeps a symbol and a wrapping text side by side and derives the look of both from the role, the
 * font and the palette. ayarla stores new values and hands over to ciz, which does all the
 * colouring and sizing; a palette or font change takes the same path through yenidenCiz.
 */
#include "ui/main/SimgeliEtiket.h"

#include "ui/main/Simge.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>

SimgeliEtiket::SimgeliEtiket(QWidget* ust, Yazi::Stil stil, bool kalin)
    : QWidget(ust), stil_(stil), kalin_(kalin) {
    auto* d = new QHBoxLayout(this);
    d->setContentsMargins(0, 0, 0, 0);
    d->setSpacing(6);
    simgeEtiketi_ = new QLabel(this);
    simgeEtiketi_->setObjectName(QStringLiteral("simge"));
    metin_ = new QLabel(this);
    metin_->setObjectName(QStringLiteral("metin"));
    metin_->setWordWrap(true);
    metin_->setTextFormat(Qt::PlainText);
    metin_->setFont(Yazi::yazi(font(), stil_, kalin_));
    metin_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Aligned to the top, so the symbol stays beside the first line when the text wraps.
    d->addWidget(simgeEtiketi_, 0, Qt::AlignTop);
    d->addWidget(metin_, 1);
}

void SimgeliEtiket::ayarla(const QString& metin, const QString& simge, Renk::Rol rol, bool yalnizSimge) {
    const bool ayni =
        metin == metin_->text() && simge == simge_ && rol == rol_ && yalnizSimge == yalnizSimge_;
    if (ayni) return;
    simge_ = simge;
    rol_ = rol;
    yalnizSimge_ = yalnizSimge;
    metin_->setText(metin);
    setAccessibleName(metin);
    ciz();
}

void SimgeliEtiket::yenidenCiz() {
    // Emptying the recorded name makes Simge::goster see a difference; otherwise it would return
    // without drawing.
    simgeEtiketi_->setProperty("simge", QVariant());
    ciz();
}

QString SimgeliEtiket::metin() const {
    return metin_->text();
}

void SimgeliEtiket::changeEvent(QEvent* olay) {
    QWidget::changeEvent(olay);
    if (olay->type() == QEvent::PaletteChange || olay->type() == QEvent::FontChange) {
        metin_->setFont(Yazi::yazi(font(), stil_, kalin_));
        yenidenCiz();
    }
}

void SimgeliEtiket::ciz() {
    const QColor renk = Renk::renk(rol_, palette());
    // The symbol is as tall as one line of the text, so it grows with the font.
    const int boy = QFontMetrics(metin_->font()).height();
    Simge::goster(simgeEtiketi_, simge_, renk, boy);
    simgeEtiketi_->setFixedSize(boy, boy);
    QPalette p = metin_->palette();
    // With `yalnizSimge_` the text gets this widget's normal text colour explicitly, which also
    // undoes a role colour from an earlier call.
    p.setColor(QPalette::WindowText, yalnizSimge_ ? palette().color(QPalette::WindowText) : renk);
    metin_->setPalette(p);
}
