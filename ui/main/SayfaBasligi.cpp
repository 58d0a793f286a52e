/*
 * Builds a page's title row; the layout belongs to the row widget, and whatever the caller appends
 * after the stretch ends up at the right edge.
 */
#include "ui/main/SayfaBasligi.h"

#include "ui/main/Yazi.h"

#include <QHBoxLayout>
#include <QLabel>

namespace SayfaBasligi {

QHBoxLayout* kur(QWidget* satir, const QString& baslik) {
    auto* duzen = new QHBoxLayout(satir);
    duzen->setContentsMargins(16, 6, 8, 6);
    auto* etiket = new QLabel(baslik, satir);
    etiket->setObjectName(QStringLiteral("sayfaBasligi"));
    etiket->setFont(Yazi::yazi(satir->font(), Yazi::Stil::baslik3, true));
    duzen->addWidget(etiket);
    duzen->addStretch(1);
    return duzen;
}

} // namespace SayfaBasligi
