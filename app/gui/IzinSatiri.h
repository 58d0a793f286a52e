#pragma once
// One row of the permissions screen: a symbol, the title, what the permission is for, where to
// find its switch (only while it is off), and either "On" with a check or the button that turns it on.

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
    bool tamam() const { return tamam_; }

private:
    bool tamam_ = false;
    QLabel* ipucu_ = nullptr;
    QWidget* acik_;
    QPushButton* dugme_;
};
