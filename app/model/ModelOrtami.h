#pragma once
// Everything the model asks of the system, passed in so that tests hold each part: the clock, the
// agent, the snapshot's sources, the permission checks, the disk operations, the user's password
// check, the folder picker, the login item, the user defaults and the notifications. An empty
// pointer or function takes the system's own.

#include "app/model/Anlik.h"
#include "core/Disk.h"
#include "core/Izinler.h"

#include <QSettings>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class AjanDenetimi;
class BildirimIzni;
class Calistirici;
class SahipDogrulama;
class Saat;

// The login item as the model switches it.
struct AcilisIslemleri {
    std::function<bool()> ilkAcilis;            // the first launch offers it
    std::function<bool()> acik;                 // it is on
    std::function<bool()> izinli;               // the system lets it run
    std::function<std::optional<QString>()> ac; // switches it on; the error's text on failure
    std::function<void()> kapat;                // switches it off
};

struct ModelOrtami {
    Saat* saat = nullptr;                 // sistemSaati()
    AjanDenetimi* ajan = nullptr;         // a KurulumAjanDenetimi on the system's agent
    AnlikOrtami anlik;                    // the snapshot's sources; its `birimler` also serves the
                                          // connection state and the volume lookups
    BildirimIzni* bildirimIzni = nullptr; // sistemBildirimIzni()
    AjanSorgusu* ajanSorgusu = nullptr;   // what Izinler::arkaPlan asks; the installer's answer
    std::function<bool()> tamDisk;        // Izinler::tamDiskErisimi
    Calistirici* calistirici = nullptr;   // runs du for the image's size; sistemCalistiricisi()
    SahipDogrulama* dogrulama = nullptr;  // no default: without one the backups never open
    // The folder picker of "Save Here": the chosen folder, or none when cancelled. Without one,
    // nothing is saved.
    std::function<std::optional<QString>()> klasorSec;
    std::function<void(const QString&)> goster;   // reveals a saved item; Masaustu::dosyayiGoster
    std::function<void(const QString&)> bildir;   // one notification; bildir()
    std::function<void()> oneGetir;               // brings the application to the front; nothing
    std::function<bool()> yeniliklerGosterilmeli; // What's New is due at launch; Yenilikler::gosterilmeli
    std::function<std::unique_ptr<QSettings>()> varsayilanlar; // the user defaults; Varsayilanlar::ac
    AcilisIslemleri acilis;                                    // the login item; on the system's login items

    // The disk operations of the requests, each blocking; called off the main thread.
    std::function<std::pair<int, QString>()> elleCikar;                              // Yedekleme::elleCikar
    std::function<bool(const QString&)> yenidenBagla;                                // Disk::yenidenBagla
    std::function<std::optional<QString>(const QString&, const Ayarlar&)> saltBagla; // read-only attach
    // A read-only attach with a password the user typed (the backup's own) in place of the stored
    // one; it fails when something is attached already, where it would prove nothing.
    std::function<std::optional<QString>(const QString&, const Ayarlar&, const QString&)> parolaylaBagla;
    std::function<std::optional<QString>()> imajiAyir; // Disk::imajiAyir
    std::function<std::optional<QString>()> saltKapat; // Disk::saltKapat

    // The periodic timer of the ticks starts with the model; tests that step the ticks themselves
    // turn it off.
    bool zamanlayici = true;
};
