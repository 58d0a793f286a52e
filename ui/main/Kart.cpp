/*
 * Stacks a caption and the content handed to ekle() in one vertical layout, from top to bottom in
 * the order of the calls.
 */
#include "ui/main/Kart.h"

#include "ui/main/SimgeliEtiket.h"

#include <QVBoxLayout>

Kart::Kart(const QString& baslik, const QString& simge, QWidget* ust) : QWidget(ust) {
    duzen_ = new QVBoxLayout(this);
    duzen_->setContentsMargins(0, 0, 0, 0);
    duzen_->setSpacing(4);
    baslik_ = new SimgeliEtiket(this, Yazi::Stil::altyazi);
    baslik_->setObjectName(QStringLiteral("kartBasligi"));
    baslik_->ayarla(baslik, simge, Renk::Rol::ikincil);
    duzen_->addWidget(baslik_);
    // Expanding lets cards that stand side by side share the spare width of their row.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void Kart::ekle(QWidget* icerik) {
    duzen_->addWidget(icerik);
}

QString Kart::baslik() const {
    return baslik_->metin();
}
