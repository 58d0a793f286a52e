#include "ui/main/IkiSatir.h"

#include "ui/main/Renk.h"
#include "ui/main/Yazi.h"

#include <QApplication>
#include <QPainter>

namespace {

constexpr int bosluk = 3; // above, between and below the lines

} // namespace

IkiSatir::IkiSatir(int girinti, Qt::TextElideMode kisalt, QObject* ust)
    : QStyledItemDelegate(ust), girinti_(girinti), kisalt_(kisalt) {}

QSize IkiSatir::sizeHint(const QStyleOptionViewItem& s, const QModelIndex& i) const {
    QSize r = QStyledItemDelegate::sizeHint(s, i);
    const QFontMetrics alt(Yazi::yazi(s.font, Yazi::Stil::altyazi));
    const int boy = std::max(s.fontMetrics.height(), s.decorationSize.height()) + alt.height() + 3 * bosluk;
    // The second line is elided to the row's width: it never widens the list.
    return {r.width(), boy};
}

void IkiSatir::paint(QPainter* p, const QStyleOptionViewItem& s, const QModelIndex& i) const {
    QStyleOptionViewItem o = s;
    initStyleOption(&o, i);
    const QString alt = i.data(altRolu).toString();
    const QFont altYazi = Yazi::yazi(o.font, Yazi::Stil::altyazi);
    const QFontMetrics altOlcu(altYazi);
    // The first line: the style draws the background, the selection, the icon and the text in the
    // upper part of the row.
    const QRect tum = o.rect;
    const int ustBoy = tum.height() - altOlcu.height() - bosluk;
    QStyleOptionViewItem ust = o;
    ust.rect = QRect(tum.left(), tum.top(), tum.width(), ustBoy);
    const QWidget* w = o.widget;
    QStyle* stil = w ? w->style() : QApplication::style();
    // The background and the selection over the whole row, then the first line in its upper part.
    QStyleOptionViewItem zemin = o;
    zemin.text.clear();
    zemin.icon = QIcon();
    stil->drawPrimitive(QStyle::PE_PanelItemViewItem, &zemin, p, w);
    ust.backgroundBrush = Qt::NoBrush;
    ust.state &= ~QStyle::State_Selected;
    if (o.state & QStyle::State_Selected)
        ust.palette.setColor(QPalette::Text, o.palette.color(QPalette::HighlightedText));
    stil->drawControl(QStyle::CE_ItemViewItem, &ust, p, w);
    if (alt.isEmpty()) return;
    p->save();
    p->setFont(altYazi);
    const bool secili = o.state & QStyle::State_Selected;
    p->setPen(secili ? o.palette.color(QPalette::HighlightedText)
                     : Renk::renk(Renk::Rol::ikincil, o.palette));
    const QRect r(tum.left() + 4 + girinti_, tum.top() + ustBoy, tum.width() - 8 - girinti_,
                  altOlcu.height());
    p->drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                altOlcu.elidedText(alt, kisalt_, r.width()));
    p->restore();
}
