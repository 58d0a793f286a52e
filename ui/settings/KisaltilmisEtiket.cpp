/*
 * Keeps the full text in tam_ and shows a shortened copy of it, cut again at each new text and
 * each resize.
 */
#include "ui/settings/KisaltilmisEtiket.h"

#include <QFontMetrics>

KisaltilmisEtiket::KisaltilmisEtiket(QWidget* ust) : QLabel(ust) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setTextInteractionFlags(Qt::NoTextInteraction);
}

void KisaltilmisEtiket::metinAta(const QString& metin) {
    tam_ = metin;
    setToolTip(metin);
    setAccessibleName(metin);
    kisalt();
}

// Without this the shown text would set the minimum width, and the label could not be squeezed
// below it.
QSize KisaltilmisEtiket::minimumSizeHint() const {
    return {fontMetrics().horizontalAdvance(QStringLiteral("M…M")), QLabel::minimumSizeHint().height()};
}

void KisaltilmisEtiket::resizeEvent(QResizeEvent* olay) {
    QLabel::resizeEvent(olay);
    kisalt();
}

void KisaltilmisEtiket::kisalt() {
    setText(fontMetrics().elidedText(tam_, Qt::ElideMiddle, qMax(width(), 10)));
}
