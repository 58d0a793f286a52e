#pragma once
// One card of the overview's row of status cards: a caption with a symbol in the secondary style
// above the card's content, taking the width it is offered.

#include <QWidget>

class QVBoxLayout;
class SimgeliEtiket;

class Kart : public QWidget {
    Q_OBJECT
public:
    // `baslik` is the caption (already translated), `simge` its symbol; the content is added below.
    Kart(const QString& baslik, const QString& simge, QWidget* ust = nullptr);

    void ekle(QWidget* icerik);
    QString baslik() const;

private:
    QVBoxLayout* duzen_;
    SimgeliEtiket* baslik_;
};
