#pragma once
// What the server windows ask of the user's desktop and of the one step that needs the server's
// password, passed in so that tests hold each part: the key upload, the file and folder pickers and
// the reveal of a saved item. An empty function takes the system's own (tamamla).

#include "core/SunucuAyari.h"

#include <QString>
#include <functional>
#include <optional>

class QWidget;

struct SunucuIslemleri {
    // Adds the public key to the server account with its password; none on success, else the
    // user's message. Blocking; called off the main thread. Empty: the requests' own
    // (SunucuIstekleri::anahtarYukle), the system's upload.
    std::function<std::optional<QString>(const SunucuAyari&, const QString&)> anahtarYukle;
    // The "Choose…" panel of a private key file, starting in ~/.ssh with hidden files shown; the
    // chosen path or none when cancelled. Main thread, modal over `ust`.
    std::function<std::optional<QString>(QWidget* ust)> anahtarSec;
    // The "Save Here" panel of a folder; the chosen folder or none. Main thread, modal over `ust`.
    std::function<std::optional<QString>(QWidget* ust)> klasorSec;
    // Shows a saved item in the file manager.
    std::function<void(const QString& yol)> goster;

    // The same set with every empty desktop function replaced by the system's own.
    static SunucuIslemleri tamamla(SunucuIslemleri islemler);
};
