#pragma once
// One figure of the progress view: a caption above its value (the desktop's fonts draw their
// digits at one width, so a changing figure does not jitter).

#include <QWidget>

class QLabel;

class Bilgi : public QWidget {
    Q_OBJECT
public:
    // `ad` is the caption (already translated), `deger` the value as it stands.
    Bilgi(const QString& ad, const QString& deger, QWidget* ust = nullptr);

    void degerAta(const QString& deger);
    QString deger() const;

protected:
    void changeEvent(QEvent* olay) override;

private:
    void renklendir();

    QLabel* ad_;
    QLabel* deger_;
};
