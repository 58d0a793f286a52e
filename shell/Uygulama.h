#pragma once
// The window application: one process per user, its main window with the application's menus, the
// tray icon with its panel, the launch sequence and the quit paths.

#include "shell/IzinEkrani.h"
#include "core/Izinler.h"
#include "ui/main/AnaPencere.h"
#include "ui/main/MenuDurumu.h"
#include "ui/settings/AyarlarOrtami.h"

#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class Model;
class QMainWindow;
class QProcessEnvironment;
class QWidget;

namespace Uygulama {

// The commands of the main window's menus.
struct AnaKomutlar {
    std::function<void()> hakkinda, guncellemeDenetle, yardim, yenilikler, destekRaporu, gizlilik, impressum,
        simdiYedekle, diskiCikar, ayarlar, cik;
};

// Builds the main window (object name "ana", "Dravik Ombrel", 1100 by 720) with its menus around
// the model's AnaPencere on anaParcalari, and shows it unless `argumanlar` (the program's
// arguments) hold "--gizli", the hidden start of the login item. Needs a QApplication.
// The main window's pieces: those given in `parcalar`, the rest this application's own (the
// permissions screen on `izinEylemleri`, redrawn as the model measures; the What's New sheet of the
// running version; the server's card and page; the restore group's pages and the backup question;
// the overview's "Open Settings…" as `komutlar.ayarlar`).
AnaPencere::Parcalar anaParcalari(const AnaKomutlar& komutlar, const IzinEkrani::Eylemler& izinEylemleri = {},
                                  AnaPencere::Parcalar parcalar = {});

std::unique_ptr<QMainWindow> pencereKur(Model& m, const QStringList& argumanlar,
                                        const AnaKomutlar& komutlar = {},
                                        const IzinEkrani::Eylemler& izinEylemleri = {},
                                        AnaPencere::Parcalar parcalar = {});

// The settings window's outside: the system's, with the Server tab on `m`; the end of an uninstall
// quits as every quit does (Kapanis: children stopped, the read-only image detached).
AyarlarOrtami ayarlarOrtami(Model& m);

// What the tray, its panel and the menus show, from the model's published state.
MenuDurumu menuDurumu(const Model& m);

// The main window's title: the application's name, after the badge (the backup's percentage) when
// there is one. It ends with the name, as the desktop shows it, so Qt adds the name no second time.
QString pencereBasligi(const QString& rozet);

// The menu commands' enabled states from the model's state: "Back Up Now" needs the image and no
// running backup, "Eject Backup Disk" the disk and no running backup, "Check for Updates…" updates.
void komutlariGuncelle(QMainWindow* ana, const MenuDurumu& d);

// Why no window can be opened in this environment, as the one line to print; none when a display
// (or a Qt platform of the caller's choice) is there.
[[nodiscard]] std::optional<QString> ekranEksik(const QProcessEnvironment& ortam);

// The folder picker of "Save As": folders only, new ones allowed, opened in the home folder with the
// prompt "Save Here" as its title and its button; modal on `ust`. None when cancelled.
std::optional<QString> klasorSec(QWidget* ust);

// Starts the window application and runs its event loop; gives its exit status.
int calistir(int argc, char** argv);

} // namespace Uygulama
