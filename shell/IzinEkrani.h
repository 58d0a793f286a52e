#pragma once
// The screen the main window shows instead of its content while a permission the application needs
// is off: full disk access, notifications and the background agent. It has no button to go on: the
// model measures the permissions on every tick, and the main window switches to its content by
// itself once all three are on.

#include "core/Izinler.h"

#include <QScrollArea>
#include <functional>
#include <optional>

class IzinSatiri;
class QLabel;

class IzinEkrani : public QScrollArea {
    Q_OBJECT
public:
    // What the buttons do.
    struct Eylemler {
        std::function<void()> tamDisk;  // opens the full-disk-access settings
        std::function<void()> bildirim; // asks for notifications
        std::function<void()> arkaPlan; // installs the agent and opens its settings
    };

    // What the agent's button needs (the installer and where a message goes).
    struct Ajan {
        std::function<bool()> kurulu;                // installed for this executable
        std::function<std::optional<QString>()> kur; // installs or repairs it; an error text
        std::function<void(const QString&)> mesaj;   // shows a message in the main window
        std::function<void()> ayarlariAc = [] { Izinler::arkaPlanAyari(); };
    };
    // The agent's button: an installed agent only opens its settings; otherwise it is installed
    // first (an error goes to `mesaj`), and the settings open in every case.
    static void arkaPlanEylemi(const Ajan& ajan);
    // The notifications' button: asks, and opens the notification settings when refused.
    static void bildirimEylemi(const std::function<void(const std::function<void(bool)>&)>& iste,
                               const std::function<void()>& ayarlariAc);

    explicit IzinEkrani(Eylemler eylemler, QWidget* ust = nullptr);

    void guncelle(const IzinDurumu& izin);

private:
    IzinSatiri* tamDisk_;
    IzinSatiri* bildirim_;
    IzinSatiri* arkaPlan_;
    QLabel* durumSimgesi_;
    QLabel* durum_;
};
