#pragma once
// The window application's test harness, driven by environment variables and active only in test
// mode (OMBREL_DURUM present): the launch hooks (quit after a delay, invisible windows, a screenshot
// of one view, a read-only attach, a long child program, a modal alert, the layout log's column
// watch) and the screenshot itself.

#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

namespace Deneme {

// Installs the hooks whose variables are set; returns at once. Outside test mode it does nothing.
// `kapat` is the application's ordinary quit.
void baslat(const std::function<void()>& kapat);

// The views a screenshot can show, by the value of OMBREL_EKRAN_SEKME; the first is taken for a
// value that names none.
struct Sekme {
    QString ad;
    std::function<QWidget*()> yap;
};
const std::vector<Sekme>& sekmeler();

// Renders the chosen view in a window 560 wide and OMBREL_EKRAN_BOY high (980 when absent or not a
// number), waits 4 s plus OMBREL_EKRAN_STRES_SN (flipping a busy flag every 2 ms meanwhile), writes
// the PNG to `yol`, prints the widget tree when OMBREL_EKRAN_AGAC is set, and quits through `kapat`.
void ekranGoruntusu(const QString& yol, const std::function<void()>& kapat);

// The widget tree below `kok` as the screenshot prints it: one line per widget, depth first; a
// widget deeper than 11 levels only when it is a scroll area or a scroll bar.
QString agac(QWidget* kok);

// Finds the splitters of every window not seen before and logs their columns ("sutun c/k Type
// çerçeve=(w, h) min=m kısıt=0"); for the splitters seen before, logs every change of a column's
// minimum width ("minimumThickness c/k old → new"). The layout log's timer calls it every 0.2 s.
void sutunlariIzle();

// A decimal as the layout log writes it: the shortest form, with ".0" for whole numbers.
QString ondalik(double sayi);

} // namespace Deneme
