#pragma once
// A stepper: a label and two buttons, − and +, that move a whole number within a range by a step.
// It holds only the shown value; the owner gives the label's text for each value.

#include <QWidget>
#include <functional>

class QLabel;
class QToolButton;

class Adimlayici final : public QWidget {
    Q_OBJECT

public:
    Adimlayici(int en, int enCok, int adim, std::function<QString(int)> etiket, QWidget* ust = nullptr);

    int deger() const { return deger_; }
    // Shows `deger` clamped to the range, without announcing a change.
    void degerAta(int deger);

signals:
    // A click changed the value.
    void degisti(int deger);

private:
    void goster();

    int en_, enCok_, adim_;
    int deger_ = 0;
    std::function<QString(int)> etiketMetni_;
    QLabel* etiket_;
    QToolButton* eksi_;
    QToolButton* arti_;
};
