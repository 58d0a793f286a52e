#pragma once
// A one-line label that shortens its text in the middle ("…") to the width it gets; the full text
// stays its tooltip.

#include <QLabel>

class KisaltilmisEtiket final : public QLabel {
    Q_OBJECT
public:
    explicit KisaltilmisEtiket(QWidget* ust = nullptr);
    void metinAta(const QString& metin);
    const QString& metin() const { return tam_; }
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* olay) override;

private:
    void kisalt();
    QString tam_;
};
