/*
 * Derives the fonts of the text styles by scaling a given base font, keeping its family or using
 * the system's fixed-width one.
 */
#include "ui/main/Yazi.h"

#include <QFontDatabase>

namespace Yazi {

namespace {

// The size of a style relative to the body text.
double oran(Stil stil) {
    switch (stil) {
    case Stil::baslik2:
        return 1.55;
    case Stil::baslik3:
        return 1.3;
    case Stil::baslik:
    case Stil::govde:
        return 1.0;
    case Stil::aciklama:
        return 0.95;
    case Stil::altyazi:
        return 0.85;
    }
    return 1.0;
}

void boyutla(QFont& f, const QFont& temel, Stil stil) {
    // A font sized in pixels reports a point size of -1 and is scaled in pixels instead, never
    // below 8: 16 at 0.85 gives 14.
    if (temel.pointSizeF() > 0)
        f.setPointSizeF(temel.pointSizeF() * oran(stil));
    else
        f.setPixelSize(qMax(8, qRound(temel.pixelSize() * oran(stil))));
}

} // namespace

QFont yazi(const QFont& temel, Stil stil, bool kalin) {
    QFont f = temel;
    boyutla(f, temel, stil);
    if (kalin || stil == Stil::baslik) f.setWeight(QFont::DemiBold);
    return f;
}

QFont sabit(const QFont& temel, Stil stil) {
    // Only the size follows temel here.
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    boyutla(f, temel, stil);
    return f;
}

} // namespace Yazi
