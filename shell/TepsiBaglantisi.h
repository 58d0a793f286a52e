#pragma once
// The tray as the window application holds it: the tray icon with its panel (none in an invisible
// test run), and the fallback where no tray shows it: a hidden start never leaves the user with
// nothing, it shows the main window minimized, now and whenever the tray goes away later (the
// desktop restarts; looked at every 5 s).

#include "ui/main/MenuDurumu.h"

#include <QTimer>
#include <memory>

class MenuSimgesi;
class QMainWindow;

class TepsiBaglantisi {
public:
    // `ana` is the main window, which outlives this.
    TepsiBaglantisi(MenuEylemleri eylemler, QMainWindow* ana);
    ~TepsiBaglantisi();

    // Redraws the tray icon and its panel.
    void guncelle(const MenuDurumu& d);

    // Shows the main window minimized when the start was hidden and no tray shows the icon.
    void tepsisizGoster();

private:
    QMainWindow* ana_;
    std::unique_ptr<MenuSimgesi> simge_;
    QTimer bekci_;
};
