#pragma once
// A test view of the screenshot hook: the General settings tab, which each time its content is
// recomputed (every change of the model's busy flag) first runs "/bin/sleep 0.01" on the calling
// thread and waits for it, then shows the tab disabled while the model is busy. With the
// screenshot's flipping busy flag it runs a child program from inside every view update.

#include <QWidget>

class Model;

class GovdedeKomut final : public QWidget {
public:
    explicit GovdedeKomut(Model& m, QWidget* ust = nullptr);
    // Content recomputations so far.
    int hesaplama() const { return hesaplama_; }

private:
    void hesapla();

    Model& model_;
    QWidget* icerik_;
    int hesaplama_ = 0;
};
