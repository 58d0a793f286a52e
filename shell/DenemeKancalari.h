#pragma once
// The window application's test harness, driven by environment variables and active only in test
// mode (OMBREL_DURUM present): the launch hooks (quit after a delay, invisible windows, a screenshot
// of one view, a read-only attach, a long child program, a modal alert, the layout log's column
// watch) and the screenshot itself.

#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

class Model;

namespace DenemeKancalari {

// Installs the hooks whose variables are set; returns at once. Outside test mode it does nothing.
// `kapat` is the application's ordinary quit.
void baslat(const std::function<void()>& kapat);

// The views a screenshot can show, by the value of OMBREL_EKRAN_SEKME: the settings tabs by their
// names ("genel", "klasorler", "saklama", "sunucu", "kurtarma"), the server's card ("kart") and
// its restore page ("sunucuGeri"), the main window on one of its sections
// ("ana-" and the section's word, "ana-gunluk"), the permissions screen ("izinler"), the tray's
// panel ("menu") and About's credits ("hakkinda"). Any other value, or none, takes the Recovery
// tab, the last.
struct Sekme {
    QString ad;
    std::function<QWidget*(Model&)> yap;
    int en = 560; // the picture's width
};
const std::vector<Sekme>& sekmeler();
const Sekme& sekme(const QString& ad);

// Renders the chosen view, on a model of its own, in a window of its width and OMBREL_EKRAN_BOY high
// (980 when absent or not a number), waits 4 s plus OMBREL_EKRAN_STRES_SN (flipping that model's busy
// flag every 2 ms meanwhile), writes the PNG to `yol`, prints the widget tree when OMBREL_EKRAN_AGAC
// is set, and quits through `kapat`.
void ekranGoruntusu(const QString& yol, const std::function<void()>& kapat);

// The widget tree below `kok` as the screenshot prints it: one line per widget, depth first; a
// widget deeper than 11 levels only when it is a scroll area or a scroll bar.
QString agac(QWidget* kok);

// Finds the splitters of every window not seen before and logs their columns ("sutun c/k Type
// çerçeve=(w, h) min=m kısıt=0"); for the splitters seen before, logs every change of a column's
// minimum width ("minimumThickness c/k old → new"). The layout log's timer calls it every 0.2 s.
void sutunlariIzle();

} // namespace DenemeKancalari
