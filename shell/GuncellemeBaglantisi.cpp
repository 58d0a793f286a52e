/*
 * Builds the updater and its window only where updates are enabled; otherwise both stay empty and
 * a check does nothing.
 */
#include "shell/GuncellemeBaglantisi.h"

#include "app/update/Guncelleyici.h"
#include "shell/GuncellemePenceresi.h"
#include "shell/Kapanis.h"

GuncellemeBaglantisi::GuncellemeBaglantisi() {
    if (!Guncelleyici::etkin()) return;
    guncelleyici_ = std::make_unique<Guncelleyici>(Guncelleyici::pencereAyari());
    pencere_ = new GuncellemePenceresi(*guncelleyici_);
    QObject::connect(pencere_, &GuncellemePenceresi::yenidenBaslat, pencere_, [this] {
        yenidenBaslat_ = true;
        Kapanis::sonlandir();
    });
}

// Defined here, where Guncelleyici is a complete type, as the unique_ptr needs to delete it.
GuncellemeBaglantisi::~GuncellemeBaglantisi() = default;

void GuncellemeBaglantisi::denetle(bool kullanici) {
    if (pencere_) pencere_->denetle(kullanici);
}
