#include "shell/GovdedeKomut.h"

#include "app/model/Model.h"
#include "core/Komut.h"
#include "ui/settings/AyarlarOrtami.h"
#include "ui/settings/GenelAyarlar.h"

#include <QVBoxLayout>

GovdedeKomut::GovdedeKomut(Model& m, QWidget* ust)
    : QWidget(ust), model_(m), icerik_(new GenelAyarlar(m, sistemAyarlarOrtami(), this)) {
    setObjectName(QStringLiteral("govdedeKomut"));
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(icerik_);
    connect(&model_, &Model::mesgulDegisti, this, &GovdedeKomut::hesapla);
    hesapla();
}

void GovdedeKomut::hesapla() {
    ++hesaplama_;
    // On purpose on this thread: the stress of a child program inside a view update.
    komut(QStringLiteral("/bin/sleep"), {QStringLiteral("0.01")});
    icerik_->setEnabled(!model_.mesgul());
}
