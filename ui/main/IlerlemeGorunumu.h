#pragma once
// The content of the overview's "Progress" section: what the engine is doing now (a headline with
// the stage's title, symbol and colour; while files are copied a bar and the figures Copied, Speed
// and Time left; during the other stages a busy bar), and once the engine is idle with a result on
// record, the result card in its place.

#include "app/model/Anlik.h"
#include "engine/YedekSonucu.h"
#include "ui/main/Renk.h"

#include <QPointer>
#include <QWidget>
#include <optional>

class Bilgi;
class Model;
class QLabel;
class QProgressBar;
class QTimer;
class SimgeliEtiket;
#include "ui/main/SonucKarti.h"

class IlerlemeGorunumu : public QWidget {
    Q_OBJECT
public:
    static QString baslik(const Anlik& a);
    static QString simge(const Anlik& a);
    static Renk::Rol renk(const Anlik& a);
    // The card shows while the engine is idle and a result is on record.
    static bool kartGoster(const Anlik& a, const std::optional<YedekSonucu>& sonuc);
    // The three figures of the copy: copied, speed, time left.
    struct Rakamlar {
        QString kopyalanan, hiz, kalan;
    };
    static Rakamlar rakamlar(const Anlik& a);

    explicit IlerlemeGorunumu(Model& m, QWidget* ust = nullptr);

    SonucKarti* kart() const { return kart_; }
    // The headline's symbol turns (while files are copied and the engine is not paused).
    bool donuyor() const;

public slots:
    void yenile();

private:
    void dondur();

    Model& model_;
    QWidget* ilerleme_;
    SimgeliEtiket* baslik_;
    QLabel* baslikSimgesi_;
    QProgressBar* cubuk_;
    QProgressBar* belirsiz_;
    QWidget* rakamlar_;
    Bilgi* kopyalanan_;
    Bilgi* hiz_;
    Bilgi* kalan_;
    QLabel* not_;
    QPointer<SonucKarti> kart_;
    QTimer* donme_;
    double aci_ = 0;
};
