#pragma once
// The windows of the update engine in the window application: a check the user asked for shows its
// progress and its outcome; a check of its own at launch speaks only when it found an update. A
// found update asks before it is installed, the download shows its progress, a postponement until
// the running backup ends says so, and an installed update offers the relaunch.

#include "app/update/Guncelleyici.h"

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

class GuncellemePenceresi : public QDialog {
    Q_OBJECT
public:
    explicit GuncellemePenceresi(Guncelleyici& guncelleyici, QWidget* ust = nullptr);

    // Starts a check; `kullanici`: the user asked, so every outcome is shown.
    void denetle(bool kullanici);

signals:
    // The new version is installed and the user chose to relaunch.
    void yenidenBaslat();

private:
    void asamaGoster(Guncelleyici::Asama a);
    void ilerlemeGoster(qint64 alinan, qint64 toplam);
    void bulunduGoster(const GuncellemeOgesi& oge);
    void guncelGoster();
    void ertelendiGoster(const GuncellemeOgesi&);
    void kurulduGoster(const GuncellemeOgesi& oge);
    void hataGoster(const QString& neden);
    void goster(const QString& baslik, const QString& metin);
    void dugmeler(std::initializer_list<QPushButton*> gorunenler);

    Guncelleyici& guncelleyici_;
    bool kullanici_ = false;
    QLabel* baslik_;
    QLabel* metin_;
    QProgressBar* ilerleme_;
    QPushButton* kur_;
    QPushButton* sonra_;
    QPushButton* tamam_;
    QPushButton* yenidenBaslat_;
};
