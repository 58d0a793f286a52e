#include "ui/main/ZamanYeri.h"

#include "core/Kopyalar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLayoutItem>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

namespace {

class Dugmeler final : public ZamanYeri {
public:
    explicit Dugmeler(QWidget* ust) : ZamanYeri(ust) {
        setObjectName(QStringLiteral("zamanCizelgesi"));
        auto* d = new QHBoxLayout(this);
        d->setContentsMargins(0, 0, 0, 0);
        alan_ = new QScrollArea(this);
        alan_->setFrameShape(QFrame::NoFrame);
        alan_->setWidgetResizable(true);
        alan_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        alan_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto* ic = new QWidget(alan_);
        satir_ = new QHBoxLayout(ic);
        satir_->setContentsMargins(0, 0, 0, 0);
        alan_->setWidget(ic);
        alan_->setMinimumHeight(70);
        d->addWidget(alan_);
    }

    void ata(const std::vector<KopyaBilgisi>& bilgiler, const QString& secili) override {
        QStringList adlar;
        for (const KopyaBilgisi& b : bilgiler)
            adlar << b.ad;
        if (adlar == adlar_ && secili == secili_) return;
        adlar_ = adlar;
        secili_ = secili;
        while (QLayoutItem* o = satir_->takeAt(0)) {
            delete o->widget();
            delete o;
        }
        if (adlar.isEmpty()) {
            auto* bos = new QLabel(tr("No backups in the last 30 days."), alan_->widget());
            bos->setObjectName(QStringLiteral("zamanBos"));
            bos->setEnabled(false);
            satir_->addWidget(bos);
        }
        for (const QString& ad : adlar) {
            auto* d = new QToolButton(alan_->widget());
            d->setObjectName(QStringLiteral("kopya"));
            d->setProperty("ad", ad);
            d->setText(Kopyalar::goster(ad));
            d->setCheckable(true);
            d->setChecked(ad == secili);
            d->setAutoRaise(true);
            connect(d, &QToolButton::clicked, this, [this, ad] { emit secildi(ad); });
            satir_->addWidget(d);
        }
        satir_->addStretch(1);
        // The newest copy is in view.
        alan_->widget()->adjustSize();
        alan_->horizontalScrollBar()->setValue(alan_->horizontalScrollBar()->maximum());
    }

private:
    QScrollArea* alan_;
    QHBoxLayout* satir_;
    QStringList adlar_;
    QString secili_;
};

} // namespace

ZamanYeri* ZamanYeri::dugmeler(QWidget* ust) {
    return new Dugmeler(ust);
}
