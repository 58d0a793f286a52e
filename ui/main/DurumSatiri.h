#pragma once
// The first row of the overview: where the backup disk stands (its symbol, name or state), when the
// last backup was taken, whether the cable may be unplugged, the USB link's speed, and the
// "Reconnect" button for a disk that was ejected with its cable still in.

#include "app/model/Anlik.h"
#include "core/Disk.h"
#include "ui/main/Renk.h"

#include <QWidget>
#include <optional>

class Model;
class QLabel;
class QPushButton;
class SimgeliEtiket;

class DurumSatiri : public QWidget {
    Q_OBJECT
public:
    // What the row reads.
    struct Girdi {
        Anlik a;
        bool kurulu = false;
        Disk::DiskBaglantisi baglanti;
        bool mesgul = false;
        std::optional<double> usbHiz; // bits per second
        bool sunucuCalisiyor = false; // the run under way is the server backup, which leaves the disk alone
    };
    // One line with a symbol.
    struct Satir {
        QString metin;
        QString simge;
        Renk::Rol renk = Renk::Rol::ikincil;
        bool operator==(const Satir&) const = default;
    };
    // What the row shows.
    struct Gorunus {
        QString diskSimgesi;
        Renk::Rol diskRengi = Renk::Rol::ikincil;
        QString baslik;
        QString sonYedek;
        std::optional<Satir> cikarma;  // the unplug line
        std::optional<Satir> baglanti; // the link line
        bool yenidenBagla = false;     // the Reconnect button is offered
        bool yenidenBaglaEtkin = false;
    };

    static Gorunus turet(const Girdi& g);
    // The disk's symbol and colour, also the tray panel's: the green disk with a check mark while the
    // backup volume is mounted; otherwise the crossed-out disk when no trace of the disk is left
    // (`baglanti` yok), else the plain disk with a check mark in the secondary colour.
    static Satir diskSimgesi(bool diskBagli, Disk::DiskBaglantisi::Durum baglanti);
    // A link speed in bits per second as "5 Gb/s" or "480 Mb/s", truncated toward zero, plain digits.
    static QString hizMetni(double bitSaniye);

    explicit DurumSatiri(Model& m, QWidget* ust = nullptr);

public slots:
    void yenile();

private:
    Model& model_;
    QLabel* simge_;
    QLabel* baslik_;
    QLabel* sonYedek_;
    SimgeliEtiket* cikarma_;
    SimgeliEtiket* baglanti_;
    QPushButton* yenidenBagla_;
};
