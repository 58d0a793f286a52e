/*
 * Wraps one compact timeline in a margin-free layout, hands it the dated copies and passes its
 * selection signal on as the base class's own.
 */
#include "ui/main/KucukZamanCizelgesi.h"

#include "ui/main/ZamanCizelgesi.h"

#include <QVBoxLayout>

KucukZamanCizelgesi::KucukZamanCizelgesi(QWidget* ust) : ZamanYeri(ust) {
    setObjectName(QStringLiteral("kucukZamanCizelgesi"));
    auto* d = new QVBoxLayout(this);
    d->setContentsMargins(0, 0, 0, 0);
    cizelge_ = new ZamanCizelgesi(true, 70, this);
    d->addWidget(cizelge_);
    connect(cizelge_, &ZamanCizelgesi::secildi, this, &ZamanYeri::secildi);
}

void KucukZamanCizelgesi::ata(const std::vector<KopyaBilgisi>& bilgiler, const QString& secili) {
    // An empty id means no selection, so it becomes nullopt.
    cizelge_->ayarla(bilgiler, secili.isEmpty() ? std::nullopt : std::optional<QString>(secili), {},
                     Olcek::ay);
}
