#pragma once
// A stepper: a "−" and a "+" button that change a whole number by one within a range. It shows no
// value of its own; `degisti` carries the value a click asks for, already within the range.

#include <QWidget>

class QToolButton;

class Adimlayici final : public QWidget {
    Q_OBJECT
public:
    Adimlayici(int enAz, int enCok, QWidget* ust = nullptr);
    void degerAta(int deger); // shown value; clamps, emits nothing
    int deger() const { return deger_; }
    QToolButton* azalt() const { return azalt_; }
    QToolButton* arttir() const { return arttir_; }

signals:
    void degisti(int yeni);

private:
    void adim(int fark);
    int enAz_, enCok_, deger_ = 0;
    QToolButton* azalt_;
    QToolButton* arttir_;
};
