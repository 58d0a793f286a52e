/*
 * Keeps a tray icon, its context menu and a drop-down panel in line with one stored state.
 * guncelle() stores each new state, then updates the icon, tooltip and menu actions, and the panel
 * only while it is visible. A click on the icon creates the panel if needed, redraws it from the
 * stored state and places it on the screen.
 */
#include "ui/main/MenuSimgesi.h"

#include "ui/main/MenuIcerigi.h"
#include "ui/main/Simge.h"

#include <QAction>
#include <QCursor>
#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QScreen>
#include <QSystemTrayIcon>

QString MenuSimgesi::simgeSec(const MenuDurumu& d) {
    // The first match wins: a pause counts only during a copy, and a running copy hides an earlier
    // failure.
    if (d.esitleme && d.duraklatildi) return QStringLiteral("media-playback-pause-symbolic");
    if (d.esitleme) return QStringLiteral("emblem-synchronizing-symbolic");
    if (d.sonHata) return QStringLiteral("dialog-warning-symbolic");
    return QStringLiteral("drive-harddisk-symbolic");
}

MenuSimgesi::MenuSimgesi(MenuEylemleri eylemler, QObject* ust)
    : QObject(ust), eylemler_(std::move(eylemler)) {
    setObjectName(QStringLiteral("menuSimgesi"));
    tepsi_ = new QSystemTrayIcon(this);
    tepsi_->setObjectName(QStringLiteral("tepsi"));
    // The menu has no parent, so the destructor deletes it.
    menu_ = new QMenu;
    menu_->setObjectName(QStringLiteral("tepsiMenusu"));
    auto ekle = [this](const QString& ad, const QString& metin, const std::function<void()>& eylem) {
        QAction* a = menu_->addAction(metin);
        // guncelle() finds the actions by these names, so both places must agree.
        a->setObjectName(ad);
        connect(a, &QAction::triggered, this, [eylem] {
            if (eylem) eylem();
        });
        return a;
    };
    ekle(QStringLiteral("anaPencereyiAc"), tr("Open Dravik Ombrel"), eylemler_.anaPencereyiAc);
    menu_->addSeparator();
    ekle(QStringLiteral("simdiYedekle"), tr("Back Up Now"), eylemler_.simdiYedekle);
    ekle(QStringLiteral("diskiCikar"), tr("Eject Disk"), eylemler_.diskiCikar);
    menu_->addSeparator();
    ekle(QStringLiteral("ayarlar"), tr("Settings…"), eylemler_.ayarlar);
    ekle(QStringLiteral("hakkinda"), tr("About"), eylemler_.hakkinda);
    ekle(QStringLiteral("guncellemeDenetle"), tr("Check for Updates…"), eylemler_.guncellemeDenetle);
    menu_->addSeparator();
    ekle(QStringLiteral("cik"), tr("Quit"), eylemler_.cik);
    tepsi_->setContextMenu(menu_);
    connect(tepsi_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason neden) {
        // Other reasons, such as the context click, are left to the menu.
        if (neden == QSystemTrayIcon::Trigger || neden == QSystemTrayIcon::MiddleClick) paneliAc();
    });
    guncelle(MenuDurumu{});
}

MenuSimgesi::~MenuSimgesi() {
    // The panel has no parent either; if it was never opened, the pointer is null and delete does
    // nothing.
    delete panel_.data();
    delete menu_;
}

MenuIcerigi* MenuSimgesi::panel() {
    if (!panel_) panel_ = new MenuIcerigi(eylemler_);
    return panel_;
}

void MenuSimgesi::paneliAc() {
    MenuIcerigi* p = panel();
    // Redrawing first settles the panel's size, which the placement below measures, and renews the
    // relative dates.
    p->guncelle(durum_);
    // Below the icon when the tray tells where it is, else at the pointer; always inside the screen.
    QRect yer = tepsi_->geometry();
    QPoint nokta = yer.isValid() ? yer.bottomLeft() : QCursor::pos();
    if (QScreen* ekran = QGuiApplication::screenAt(nokta)) {
        const QRect alan = ekran->availableGeometry();
        // With an area from 0 to 1919 and a width of 300, x 1900 becomes 1619. The inner max keeps
        // the upper bound from falling below the lower one, which std::clamp requires.
        nokta.setX(std::clamp(nokta.x(), alan.left(), std::max(alan.left(), alan.right() - p->width())));
        // Too low a panel opens upwards instead: with bottom 1079 and height 400, y 1050 becomes
        // 650.
        if (nokta.y() + p->height() > alan.bottom())
            nokta.setY(std::max(alan.top(), nokta.y() - p->height()));
    }
    p->move(nokta);
    p->show();
    p->raise();
    p->activateWindow();
}

void MenuSimgesi::guncelle(const MenuDurumu& d) {
    durum_ = d;
    const QString ad = simgeSec(d);
    // By its theme name, so that a panel that draws the icon itself recolours the symbolic icon
    // for its own background; where the tray takes the picture, the symbol's dark ink is drawn.
    QIcon simge = Simge::ikon(ad);
    if (simge.isNull()) simge = Simge::ikon(QStringLiteral("drive-harddisk-symbolic"));
    tepsi_->setIcon(simge);
    tepsi_->setToolTip(tr("Dravik Ombrel") + QStringLiteral("\n") +
                       MenuIcerigi::sonYedekMetni(d, QDateTime::currentDateTime()));
    for (QAction* a : menu_->actions()) {
        if (a->objectName() == QLatin1String("simdiYedekle")) a->setEnabled(d.imajVar && !d.calisiyor);
        if (a->objectName() == QLatin1String("diskiCikar"))
            a->setEnabled(d.diskBagli && !d.calisiyor && !d.mesgul);
        if (a->objectName() == QLatin1String("guncellemeDenetle")) a->setEnabled(d.guncellemeEtkin);
    }
    // A hidden panel is skipped, since paneliAc() redraws it from durum_ before showing it.
    if (panel_ && panel_->isVisible()) panel_->guncelle(d);
}
