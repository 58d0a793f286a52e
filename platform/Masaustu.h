#pragma once
// Handing an address or a file to the desktop (the default browser, mail program or file manager).

#include <QString>
#include <functional>

class QDBusConnection;

namespace Masaustu {

// Opens a web or mail address, or a path, with the desktop's default program; the result is ignored
// and nothing is waited for.
void ac(const QString& adres);

// Opens a file with the desktop's default program for its kind (xdg-open). False when none took it
// (no program set for the kind, or no xdg-open). Waits up to 5 s for the answer, as xdg-open may wait
// for the program itself: call it off the main thread.
bool dosyaAc(const QString& yol);

// Opens a new message in the user's mail program, addressed and with the file attached (xdg-email
// --attach); sending is up to the user. False when no mail program took it.
bool epostaHazirla(const QString& alici, const QString& konu, const QString& govde, const QString& ek);

// Shows the file selected in a window of the file manager (org.freedesktop.FileManager1.ShowItems on
// the session bus), else opens its folder with the desktop's default program. Returns at once: the
// file manager is asked without waiting, from the thread of the application object (a call from
// another thread is handed there), and its folder opens when no file manager took the item.
void dosyayiGoster(const QString& yol);
// The same on the bus `oturum`; `bitti`, when given, is called once on the application's thread with
// whether the file manager showed the item (false: its folder was opened instead).
void veriYolundaGoster(const QString& yol, const QDBusConnection& oturum,
                       std::function<void(bool gosterildi)> bitti = {});

} // namespace Masaustu
