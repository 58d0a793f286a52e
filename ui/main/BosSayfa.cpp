#include "ui/main/BosSayfa.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QVBoxLayout>

BosSayfa::BosSayfa(const QString& ad, const QString& simge, const QString& baslik, const QString& metin,
                   Gorunus gorunus, QWidget* ust)
    : QWidget(ust) {
    setObjectName(ad);
    duzen_ = new QVBoxLayout(this);
    duzen_->addStretch();
    auto* i = new QLabel(this);
    i->setPixmap(QIcon::fromTheme(simge).pixmap(gorunus.simgeBoyu));
    i->setAlignment(Qt::AlignCenter);
    auto* b = new QLabel(baslik, this);
    b->setObjectName(ad + QStringLiteral("Baslik"));
    QFont f = b->font();
    f.setPointSizeF(f.pointSizeF() * gorunus.baslikOrani);
    f.setBold(true);
    b->setFont(f);
    b->setAlignment(Qt::AlignCenter);
    aciklama_ = new QLabel(metin, this);
    aciklama_->setObjectName(ad + QStringLiteral("Aciklama"));
    aciklama_->setAlignment(Qt::AlignCenter);
    aciklama_->setWordWrap(true);
    aciklama_->setForegroundRole(QPalette::PlaceholderText);
    duzen_->addWidget(i);
    duzen_->addWidget(b);
    if (gorunus.enGenis <= 0) {
        duzen_->addWidget(aciklama_);
        return;
    }
    // Centred by stretches, not by an alignment: a wrapped text aligned in its cell is given the
    // height of its one-line hint and is cut; in a row of its own it gets the height of its lines.
    aciklama_->setMaximumWidth(gorunus.enGenis);
    auto* satir = new QHBoxLayout;
    satir->addStretch(0);
    satir->addWidget(aciklama_, 1);
    satir->addStretch(0);
    duzen_->addLayout(satir);
}
