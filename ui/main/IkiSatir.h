#pragma once
// A list row of two lines: the item's text (with its icon) in the list's font, and under it a second
// line in the caption style and the secondary colour, on one line, elided as the row asks, indented
// as the row asks. The version list and the search results draw their rows with it.

#include <QStyledItemDelegate>

class IkiSatir final : public QStyledItemDelegate {
public:
    // The second line's text, under this role.
    static constexpr int altRolu = Qt::UserRole + 20;

    // `girinti`: the second line's indent in pixels; `kisalt`: where a long second line is elided.
    IkiSatir(int girinti, Qt::TextElideMode kisalt, QObject* ust = nullptr);

    QSize sizeHint(const QStyleOptionViewItem& s, const QModelIndex& i) const override;
    void paint(QPainter* p, const QStyleOptionViewItem& s, const QModelIndex& i) const override;

private:
    int girinti_;
    Qt::TextElideMode kisalt_;
};
