#pragma once
// One row of the permissions screen: a symbol, the title, what the permission is for, where to
// find its switch (only while it is off), and either "On" with a check or the button that turns it on;
// or, where the system has nothing to turn on, a line that says so instead of the button.

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;

class IzinSatiri : public QWidget {
    Q_OBJECT
public:
    IzinSatiri(const QString& ad, const QString& simge, const QString& baslik, const QString& aciklama,
               const std::optional<QString>& ipucu, const QString& dugme, std::function<void()> eylem,
               QWidget* ust = nullptr);

    void tamamYap(bool tamam);
    // Off with nothing the user could turn on: `neden` stands in place of the hint and the button.
    void yokYap(const QString& neden);
    bool tamam() const { return tamam_; }

private:
    bool tamam_ = false;
    QLabel* ipucu_ = nullptr;
    QLabel* yok_;
    QWidget* acik_;
    QPushButton* dugme_;
};
