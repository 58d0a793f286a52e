#pragma once
// The panel that drops down from the tray icon: status lines, progress, the unplug warning, "Back
// Up Now", "Eject Disk" and the ways to the main window, the settings, About, the update check and
// Quit. It holds no state of its own: guncelle() redraws it from the model's values.

#include "ui/main/MenuDurumu.h"

#include <QFrame>

class QHBoxLayout;
class QLabel;
class QProgressBar;
class QPushButton;

class MenuIcerigi : public QFrame {
    Q_OBJECT
public:
    explicit MenuIcerigi(MenuEylemleri eylemler, QWidget* ust = nullptr);

    // Redraws from `d`; `simdi` is the moment the relative dates are measured from.
    void guncelle(const MenuDurumu& d, const QDateTime& simdi = QDateTime::currentDateTime());

    // The texts of the panel's lines, for a state (the rules the panel draws by).
    static QString sonYedekMetni(const MenuDurumu& d, const QDateTime& simdi);
    static QString sunucuMetni(const MenuDurumu& d, const QDateTime& simdi);
    static QString ilerlemeMetni(const MenuDurumu& d);
    enum class Uyari { yok, yedekleniyor, cikar };
    static Uyari uyariSec(const MenuDurumu& d);
    // "5 minutes ago", "yesterday", "in 2 hours": the named relative form of a date.
    static QString goreli(const QDateTime& tarih, const QDateTime& simdi);

private:
    QHBoxLayout* baslikKur();
    QWidget* ilerlemeKur();
    MenuEylemleri eylemler_;
    QLabel* diskSimgesi_;
    QLabel* sonYedek_;
    QLabel* sunucu_;
    QWidget* bekleyen_;
    QWidget* ilerlemeKutusu_;
    QProgressBar* ilerleme_;
    QLabel* ilerlemeMetni_;
    QWidget* uyari_;
    QLabel* uyariSimgesi_;
    QLabel* uyariMetni_;
    QPushButton* yedekle_;
    QPushButton* cikar_;
    QPushButton* guncelleme_;
};
