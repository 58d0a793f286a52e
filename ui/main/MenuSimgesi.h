#pragma once
// The tray icon: its symbol tells the state of the disk backup at a glance, its tool tip what the
// task bar cannot show (the badge); a click opens the panel, and its context menu repeats the
// panel's commands for the desktops that show only a menu.

#include "ui/main/MenuDurumu.h"

#include <QObject>
#include <QPointer>
#include <QString>

class QMenu;
class QSystemTrayIcon;
class MenuIcerigi;

class MenuSimgesi : public QObject {
    Q_OBJECT
public:
    // The theme's symbolic icon for a state: paused copy, copy, failed while idle, else the drive.
    // Symbolic icons carry no colour of their own: a panel that draws them tints them for its
    // background.
    static QString simgeSec(const MenuDurumu& d);

    MenuSimgesi(MenuEylemleri eylemler, QObject* ust = nullptr);
    ~MenuSimgesi() override;

    void guncelle(const MenuDurumu& d);
    const MenuDurumu& durum() const { return durum_; }
    QString simge() const { return simgeSec(durum_); }
    // The panel, made on first use; shown below the icon (or at the pointer) by a click.
    MenuIcerigi* panel();
    void paneliAc();
    QSystemTrayIcon* tepsi() const { return tepsi_; }

private:
    MenuEylemleri eylemler_;
    MenuDurumu durum_;
    QSystemTrayIcon* tepsi_ = nullptr;
    QMenu* menu_ = nullptr;
    QPointer<MenuIcerigi> panel_;
};
