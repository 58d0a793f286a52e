#pragma once
// The visibility rules of the window application. It lives in two forms: "regular" while one of its
// windows that count is open, and "accessory" (the tray icon alone) when none is, or when it was
// started hidden at login. Linux has no Dock icon or activation policy to switch: the form is kept
// here, written to the layout log, and decides what a reopen, a closed window and the hidden start do.
//
// A window counts when it is a top-level window with a title bar that is no dialog and no popup
// (the About box, alerts and the tray panel never count).

#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>

class QMessageBox;
class QWidget;

namespace Gorunum {

enum class Politika { normal, aksesuar };

// Started hidden: "--gizli" among the arguments (the login item passes it), or in test mode the
// variable OMBREL_GIZLI. Decided by baslat().
bool gizliBasladi();
void gizliBasladiYap(bool gizli);
// The invisible test mode: test mode and OMBREL_GORUNMEZ; no tray icon, the form never changes.
bool gorunmezDeneme();

// Reads the arguments and the environment once at launch: the hidden start and the invisible mode;
// the form starts as accessory when either holds.
void baslat(const QStringList& argumanlar);

Politika politika();

// Opens the main window when none exists (the application fills it in).
extern std::function<void()> pencereAc;

bool sayilir(const QWidget* w);
// Installs the observers: a counting window that becomes active brings the regular form; when the
// last visible counting window closes, the accessory form. Not in the invisible test mode.
void izle();
// Closes the visible counting windows, now and once more 0.5 s later while the form is accessory.
void pencereleriKapat();
// Brings the main window (object name beginning with "ana") forward, restoring a minimized one,
// or opens it through pencereAc.
void goster();
// The regular form (logged "politika: regular"); nothing when it already is, or when invisible.
void dockaGetir();
// The accessory form (logged "politika: accessory"); nothing when it already is, or when invisible.
void menuyeCekil();
// A second start handed its `argumanlar` to this process: logs "reopen: gorunur=<b>" (whether a
// counting window is visible) and brings the main window forward, as opening the application again
// does; a second hidden start ("--gizli") changes nothing.
void yenidenAc(const QStringList& argumanlar);

// Where a window that opens over another goes: centred on `uzerine`'s frame (on the primary screen's
// centre when `uzerine` is missing or hidden), moved back inside the available area of that screen
// when it would reach past an edge. `boy` is the window's own frame size.
QRect ortasi(const QSize& boy, const QWidget* uzerine);
// Moves `pencere` (its frame) to ortasi() of `uzerine`; a window not framed yet is counted with a
// frame like that of `uzerine`.
void uzerindeAc(QWidget* pencere, const QWidget* uzerine);

// The message box's width for its title and text: at least what Qt gives it, a floor that keeps a
// short text on one comfortable line, and room for the title beside the window manager's icon and
// buttons (Qt counts only 50 pixels for those, so a short box shows the title as "Dr… rel").
int kutuGenisligi(const QMessageBox& kutu);
// Every message box of the application, as it is shown, gets kutuGenisligi() (and the height its
// text needs at that width). Installed once on the application.
void kutulariGenislet();

} // namespace Gorunum
