#pragma once
// The updater as the window application holds it: the update engine and its window, made only where
// updates are enabled, and whether the user chose to relaunch into an installed update (the process
// quits at once; the relaunch comes after the event loop has ended).

#include <QPointer>
#include <memory>

class Guncelleyici;
class GuncellemePenceresi;

class GuncellemeBaglantisi {
public:
    GuncellemeBaglantisi();
    ~GuncellemeBaglantisi();

    // Starts a check when updates are enabled; `kullanici`: the user asked, so every outcome shows.
    void denetle(bool kullanici);

    // True once the user chose to relaunch into the installed update.
    bool yenidenBaslatilacak() const { return yenidenBaslat_; }

private:
    std::unique_ptr<Guncelleyici> guncelleyici_;
    QPointer<GuncellemePenceresi> pencere_;
    bool yenidenBaslat_ = false;
};
