/*
 * Stacks a small secondary-coloured caption over a value that can be replaced later. The caption's
 * colour is computed from the widget's palette, so it is set at construction and again on each
 * palette change.
 */
#include "ui/main/Bilgi.h"

#include "ui/main/Renk.h"
#include "ui/main/Yazi.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

Bilgi::Bilgi(const QString& ad, const QString& deger, QWidget* ust) : QWidget(ust) {
    auto* d = new QVBoxLayout(this);
    d->setContentsMargins(0, 0, 0, 0);
    d->setSpacing(1);
    ad_ = new QLabel(ad, this);
    ad_->setObjectName(QStringLiteral("ad"));
    ad_->setFont(Yazi::yazi(font(), Yazi::Stil::altyazi));
    deger_ = new QLabel(deger, this);
    deger_->setObjectName(QStringLiteral("deger"));
    // Shows markup characters in a value literally.
    deger_->setTextFormat(Qt::PlainText);
    d->addWidget(ad_);
    d->addWidget(deger_);
    renklendir();
}

void Bilgi::degerAta(const QString& deger) {
    if (deger_->text() != deger) deger_->setText(deger);
}

QString Bilgi::deger() const {
    return deger_->text();
}

void Bilgi::changeEvent(QEvent* olay) {
    QWidget::changeEvent(olay);
    if (olay->type() == QEvent::PaletteChange) renklendir();
}

void Bilgi::renklendir() {
    // Changes the label's palette, not the widget's own, so `changeEvent` is not set off again.
    QPalette p = ad_->palette();
    p.setColor(QPalette::WindowText, Renk::renk(Renk::Rol::ikincil, palette()));
    ad_->setPalette(p);
}
