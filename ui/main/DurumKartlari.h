#pragma once
// The overview's row of four status cards: the last backup and its health, the number of backups,
// the size of the last backup, and the fill of the backup disk.

#include "app/model/DiskDolulugu.h"
#include "core/KopyaBilgisi.h"
#include "engine/Asama.h"
#include "ui/main/Renk.h"

#include <QWidget>
#include <optional>
#include <vector>

class DiskCubugu;
class Model;
class QLabel;
class QTimer;

class DurumKartlari : public QWidget {
    Q_OBJECT
public:
    struct Saglik {
        Renk::Rol renk;
        QString metin;
    };
    // The newest copy of the history (its last entry), or none.
    static std::optional<KopyaBilgisi> son(const std::vector<KopyaBilgisi>& gecmis);
    // How fresh the newest copy is at `simdi` (seconds since 1970): at most a day old "Up to
    // date", at most a week "A few days old", older "Back up soon"; none "No backup yet". When the
    // last run (`sonKosu`, the engine's idle outcome) failed, a copy at most a week old is "The last
    // attempt failed" in orange: that copy is no longer up to date.
    static Saglik saglik(const std::optional<KopyaBilgisi>& son, double simdi,
                         std::optional<Yedekleme::KosuSonucu> sonKosu = std::nullopt);

    // What the four cards say, top line and second line each (an empty second line is hidden).
    struct Metinler {
        QString sonYedek, saglik, sayi, beri, boyut, dosyalar, disk;
        Renk::Rol saglikRengi = Renk::Rol::ikincil;
        bool diskVar = false;
    };
    static Metinler metinler(const std::vector<KopyaBilgisi>& gecmis, const std::optional<DiskDolulugu>& disk,
                             double simdi, std::optional<Yedekleme::KosuSonucu> sonKosu = std::nullopt);

    explicit DurumKartlari(Model& m, QWidget* ust = nullptr);

public slots:
    void yenile();

private:
    Model& model_;
    QLabel *sonYedek_, *saglik_, *sayi_, *beri_, *boyut_, *dosyalar_, *disk_, *bagliDegil_;
    DiskCubugu* cubuk_;
    QTimer* dakika_;
};
