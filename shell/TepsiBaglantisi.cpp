/*
 * Owns the tray icon and checks on a timer whether a hidden start still has a tray to show it.
 */
#include "shell/TepsiBaglantisi.h"

#include "shell/Gorunum.h"
#include "core/Deneme.h"
#include "ui/main/MenuSimgesi.h"

#include <QMainWindow>
#include <QSystemTrayIcon>

TepsiBaglantisi::TepsiBaglantisi(MenuEylemleri eylemler, QMainWindow* ana) : ana_(ana) {
    if (!Gorunum::gorunmezDeneme()) {
        simge_ = std::make_unique<MenuSimgesi>(std::move(eylemler));
        simge_->tepsi()->show();
    }
    // The timer is a member, so these calls end with the object whose `this` they capture.
    QObject::connect(&bekci_, &QTimer::timeout, &bekci_, [this] { tepsisizGoster(); });
    bekci_.start(5000);
}

TepsiBaglantisi::~TepsiBaglantisi() = default;

void TepsiBaglantisi::guncelle(const MenuDurumu& d) {
    if (simge_) simge_->guncelle(d);
}

void TepsiBaglantisi::tepsisizGoster() {
    if (!Gorunum::gizliBasladi() || Gorunum::gorunmezDeneme() || !ana_) return;
    if (simge_ && QSystemTrayIcon::isSystemTrayAvailable()) return;
    // Qt counts a minimized window as visible, so later ticks leave it alone.
    if (ana_->isVisible()) return;
    ana_->showMinimized();
    Deneme::yaz(QStringLiteral("tepsi yok: ana pencere simge durumunda"));
}
