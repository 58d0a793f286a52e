#pragma once
// The History tab: whether old dated copies are thinned out, and how many hours, days, weeks,
// months and years keep their newest copy. Every click is written into the model's settings and
// saved at once; the retention rows are disabled, their values still shown, while thinning is off.

#include "core/Ayarlar.h"

#include <QWidget>

class Adimlayici;
class Model;
class QCheckBox;
class QLabel;

class SaklamaAyarlari final : public QWidget {
    Q_OBJECT
public:
    explicit SaklamaAyarlari(Model& m, QWidget* ust = nullptr);

    // The value text of a count: "all" for 0, else the plain number.
    static QString degerMetni(qint64 sayi);

private:
    struct Satir {
        qint64 Saklama::*alan;
        QWidget* kutu;
        QLabel* etiket;
        QLabel* deger;
        Adimlayici* adim;
    };
    // One retention row for the count at `alan`, named after `ad` ("saatlik": satir_saatlik,
    // deger_saatlik, adim_saatlik).
    QWidget* sayi(qint64 Saklama::*alan, const QString& ad, const QString& etiket, const QString& birim);
    void yenile();

    Model& model_;
    QCheckBox* seyrelt_ = nullptr;
    std::vector<Satir> satirlar_;
};
