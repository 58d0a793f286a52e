#pragma once
// What the tray icon and its panel show: the part of the model's state that they read, in plain
// values, and the commands they give. The application fills it from the model on every publication.

#include <QDateTime>
#include <functional>
#include <optional>

struct MenuDurumu {
    bool diskBagli = false;    // the backup disk is connected
    bool imajVar = false;      // the encrypted image is on it
    bool calisiyor = false;    // a backup process runs (disk or server)
    bool esitleme = false;     // the disk backup is in its copy
    bool duraklatildi = false; // the copy is paused
    bool sonHata = false;      // nothing runs and the last run failed
    bool bekleyen = false;     // a backup waits for the user's answer
    bool mesgul = false;       // the model is ejecting or reconnecting
    double toplamBayt = 0;
    double bitenBayt = 0;
    double hiz = 0;                    // bytes per second; 0: unknown
    double oran = 0;                   // the copy's progress, 0 to 1
    std::optional<QDateTime> sonYedek; // the newest copy's date; none: no backup yet
    bool sunucuTanimli = false;        // the server settings are complete
    bool sunucuCalisiyor = false;      // a server backup reports progress
    std::optional<QDateTime> sunucuSonBasari;
    bool sunucuSorun = false; // the server's last result is a failure
    bool guncellemeEtkin = false;

    bool operator==(const MenuDurumu&) const = default;
};

// The commands of the panel, each run on the main thread and returning at once.
struct MenuEylemleri {
    std::function<void()> simdiYedekle;
    std::function<void()> diskiCikar;
    std::function<void()> anaPencereyiAc;
    std::function<void()> ayarlar;
    std::function<void()> hakkinda;
    std::function<void()> guncellemeDenetle;
    std::function<void()> cik;
};
