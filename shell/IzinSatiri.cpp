/*
 * Builds one row of widgets and switches it between three states: on, off with a button, and off
 * with a reason instead. The constructor creates the widgets once; the state methods only change
 * visibility and the reason's text, so the states can follow each other in any order.
 */
#include "shell/IzinSatiri.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

IzinSatiri::IzinSatiri(const QString& ad, const QString& simge, const QString& baslik,
                       const QString& aciklama, const std::optional<QString>& ipucu, const QString& dugme,
                       std::function<void()> eylem, QWidget* ust)
    : QWidget(ust) {
    // `ad` is the prefix of the children's names: a row named "disk" holds "diskBaslik" and
    // "diskDugme". Each row needs its own, or a search by name cannot tell them apart.
    setObjectName(ad);
    auto* yatay = new QHBoxLayout(this);
    yatay->setContentsMargins(16, 16, 16, 16);
    yatay->setSpacing(14);
    auto* s = new QLabel(this);
    s->setPixmap(QIcon::fromTheme(simge).pixmap(22, 22));
    s->setFixedWidth(30);
    s->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    yatay->addWidget(s, 0, Qt::AlignTop);

    auto* sutun = new QVBoxLayout;
    sutun->setSpacing(3);
    auto* b = new QLabel(baslik, this);
    b->setObjectName(ad + QStringLiteral("Baslik"));
    QFont kalin = b->font();
    kalin.setBold(true);
    b->setFont(kalin);
    sutun->addWidget(b);
    auto* a = new QLabel(aciklama, this);
    a->setObjectName(ad + QStringLiteral("Aciklama"));
    a->setWordWrap(true);
    a->setStyleSheet(QStringLiteral("color: palette(placeholder-text);"));
    sutun->addWidget(a);
    // Without a hint `ipucu_` stays null, so the state methods test it before use.
    if (ipucu) {
        ipucu_ = new QLabel(*ipucu, this);
        ipucu_->setObjectName(ad + QStringLiteral("Ipucu"));
        ipucu_->setWordWrap(true);
        QFont kucuk = ipucu_->font();
        kucuk.setPointSizeF(kucuk.pointSizeF() * 0.85);
        ipucu_->setFont(kucuk);
        ipucu_->setStyleSheet(QStringLiteral("color: palette(placeholder-text);"));
        sutun->addWidget(ipucu_);
    }
    yok_ = new QLabel(this);
    yok_->setObjectName(ad + QStringLiteral("Yok"));
    yok_->setWordWrap(true);
    yok_->setStyleSheet(QStringLiteral("color: palette(placeholder-text);"));
    sutun->addWidget(yok_);
    // Stretch 1 gives the spare width to the text, so the symbol and the button keep theirs.
    yatay->addLayout(sutun, 1);
    yatay->addSpacing(12);

    // The check and its word share one container, so a single setVisible() switches both.
    acik_ = new QWidget(this);
    acik_->setObjectName(ad + QStringLiteral("Acik"));
    auto* al = new QHBoxLayout(acik_);
    al->setContentsMargins(0, 0, 0, 0);
    al->setSpacing(4);
    auto* tik = new QLabel(acik_);
    tik->setPixmap(QIcon::fromTheme(QStringLiteral("emblem-ok-symbolic")).pixmap(16, 16));
    auto* on = new QLabel(tr("On"), acik_);
    on->setStyleSheet(QStringLiteral("color: #26a269;"));
    al->addWidget(tik);
    al->addWidget(on);
    acik_->setAccessibleName(tr("On"));
    yatay->addWidget(acik_, 0, Qt::AlignTop);

    dugme_ = new QPushButton(dugme, this);
    dugme_->setObjectName(ad + QStringLiteral("Dugme"));
    // A screen reader hears the title too, since several rows may carry the same button text.
    dugme_->setAccessibleName(baslik + QStringLiteral(": ") + dugme);
    dugme_->setDefault(true);
    connect(dugme_, &QPushButton::clicked, this, [eylem = std::move(eylem)] {
        if (eylem) eylem();
    });
    yatay->addWidget(dugme_, 0, Qt::AlignTop);
    // Must come last: it uses `acik_`, `dugme_` and `yok_` without a null check.
    tamamYap(false);
}

void IzinSatiri::tamamYap(bool tamam) {
    tamam_ = tamam;
    if (ipucu_) ipucu_->setVisible(!tamam);
    acik_->setVisible(tamam);
    dugme_->setVisible(!tamam);
    yok_->setVisible(false);
}

void IzinSatiri::yokYap(const QString& neden) {
    // Goes first, because it shows the hint and the button again and hides `yok_`; the lines below
    // then override that.
    tamamYap(false);
    if (ipucu_) ipucu_->setVisible(false);
    dugme_->setVisible(false);
    yok_->setText(neden);
    yok_->setVisible(true);
}
