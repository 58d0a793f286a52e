/*
 * Shows a labelled number with a minus and a plus button that move it by a fixed step within
 * bounds. Clicks and degerAta both clamp the value and refresh through goster, but only clicks
 * emit degisti, so setting it from code causes no signal.
 */
#include "ui/server/Adimlayici.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <algorithm>

Adimlayici::Adimlayici(int en, int enCok, int adim, std::function<QString(int)> etiket, QWidget* ust)
    : QWidget(ust), en_(en), enCok_(enCok), adim_(adim), deger_(en), etiketMetni_(std::move(etiket)) {
    auto* satir = new QHBoxLayout(this);
    satir->setContentsMargins(0, 0, 0, 0);
    etiket_ = new QLabel(this);
    etiket_->setObjectName(QStringLiteral("etiket"));
    eksi_ = new QToolButton(this);
    eksi_->setObjectName(QStringLiteral("eksi"));
    eksi_->setText(QStringLiteral("−"));
    arti_ = new QToolButton(this);
    arti_->setObjectName(QStringLiteral("arti"));
    arti_->setText(QStringLiteral("+"));
    satir->addWidget(etiket_, 1);
    satir->addWidget(eksi_);
    satir->addWidget(arti_);
    auto adimAt = [this](int yon) {
        // The last step is cut short at a bound: from 1 to 10 by 4 the values are 1, 5, 9, 10, and
        // going back gives 6.
        const int yeni = std::clamp(deger_ + yon * adim_, en_, enCok_);
        if (yeni == deger_) return;
        deger_ = yeni;
        goster();
        emit degisti(deger_);
    };
    connect(eksi_, &QToolButton::clicked, this, [adimAt] { adimAt(-1); });
    connect(arti_, &QToolButton::clicked, this, [adimAt] { adimAt(1); });
    goster();
}

void Adimlayici::degerAta(int deger) {
    deger_ = std::clamp(deger, en_, enCok_);
    goster();
}

void Adimlayici::goster() {
    // The label function is called on each refresh, starting in the constructor, so it must not be
    // empty.
    const QString metin = etiketMetni_(deger_);
    if (etiket_->text() != metin) etiket_->setText(metin);
    eksi_->setAccessibleName(metin + QStringLiteral(" −"));
    arti_->setAccessibleName(metin + QStringLiteral(" +"));
    eksi_->setEnabled(deger_ > en_);
    arti_->setEnabled(deger_ < enCok_);
}
