/*
 * Both buttons end in adim(), which limits the new value, stores it and then emits degisti.
 * degerAta() sets the same value silently, so an owner can write it back without causing another
 * signal.
 */
#include "ui/settings/Adimlayici.h"

#include <QHBoxLayout>
#include <QToolButton>

Adimlayici::Adimlayici(int enAz, int enCok, QWidget* ust)
    : QWidget(ust), enAz_(enAz), enCok_(enCok), azalt_(new QToolButton(this)),
      arttir_(new QToolButton(this)) {
    auto* yatay = new QHBoxLayout(this);
    yatay->setContentsMargins(0, 0, 0, 0);
    yatay->setSpacing(0);
    azalt_->setText(QStringLiteral("−"));
    arttir_->setText(QStringLiteral("+"));
    azalt_->setAccessibleName(tr("Decrement"));
    arttir_->setAccessibleName(tr("Increment"));
    for (QToolButton* d : {azalt_, arttir_}) {
        d->setFixedSize(24, 22);
        yatay->addWidget(d);
    }
    connect(azalt_, &QToolButton::clicked, this, [this] { adim(-1); });
    connect(arttir_, &QToolButton::clicked, this, [this] { adim(1); });
}

void Adimlayici::degerAta(int deger) {
    deger_ = qBound(enAz_, deger, enCok_);
}

void Adimlayici::adim(int fark) {
    const int yeni = qBound(enAz_, deger_ + fark, enCok_);
    // At the end of the range a click stays silent: with a range of 1 to 5 and the value 5, "+"
    // asks for 6, gets 5 and emits nothing.
    if (yeni == deger_) return;
    deger_ = yeni;
    emit degisti(yeni);
}
