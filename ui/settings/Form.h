#pragma once
// The pieces every settings tab is built of: a scrolling grouped form of titled sections with a
// footer, the secondary and caption text styles, the green "On" label, the borderless symbol
// buttons under a list, the row of a file (icon, name, "~" path), and symbols named as the Parts
// name them (kept in the dynamic property "simge" for tests; drawn from the desktop's theme).

#include <QString>

class QFormLayout;
class QGroupBox;
class QIcon;
class QLabel;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace Form {

// A section of a grouped form: its box (title = header), the labelled rows and the footer.
struct Kisim {
    QGroupBox* kutu = nullptr;
    QFormLayout* satirlar = nullptr;
    QVBoxLayout* dikey = nullptr; // holds `satirlar`, then anything added below it, then the footer
    QLabel* altYazi = nullptr;    // none when the section has no footer
};

// The tab's page: a scroll area (object name `ad`) whose content is a column of sections; `sutun`
// receives the column to add sections to.
QWidget* sayfa(QWidget* ust, const QString& ad, QVBoxLayout** sutun);

// Appends a section (object name `ad`) with its header (none when empty) and footer (none when
// empty) to `sutun`. The footer is added once the section is finished: call bitir().
Kisim kisim(QVBoxLayout* sutun, const QString& ad, const QString& baslik, const QString& altYazi);
void bitir(Kisim& b);

// Text in the secondary style; in the caption font when `kucuk`. Word-wrapped when `sar`.
QLabel* ikincil(const QString& metin, bool kucuk = false, bool sar = false);
void ikincilYap(QWidget* w, bool kucuk = false);
void birincilYap(QWidget* w);

// The green label of a satisfied condition: `metin` with the symbol "checkmark.circle.fill".
QWidget* yesil(const QString& metin, const QString& simgeAdi = QStringLiteral("checkmark.circle.fill"),
               const QString& ad = QString());

// A borderless icon-only button with a tooltip (also its accessible name).
QToolButton* simgeDugmesi(const QString& simgeAdi, const QString& ipucu, const QString& ad);

// The desktop theme's icon for a symbol name of the Parts; the name is kept on `w` as "simge".
QIcon simge(const QString& simgeAdi);
void simgeAdiKoy(QWidget* w, const QString& simgeAdi);

// The path with the home folder written as "~".
QString evKisalt(const QString& yol);

// A file row: the icon of the path (20 by 20), its last component and below it the "~" path in the
// caption font and the secondary style.
QWidget* dosyaSatiri(const QString& yol);
// The same with a given title, subtitle and icon.
QWidget* ikonluSatir(const QIcon& ikon, const QString& baslik, const QString& altBaslik);

// Every control under `kok` that a mouse wheel changes (spin and time boxes, combo boxes, sliders)
// takes the wheel only while it has the keyboard focus, and a wheel gives it no focus: scrolling a
// tab past it scrolls the tab and changes no setting. Controls added later are not covered.
void tekerlegiOdagaBagla(QWidget* kok);

} // namespace Form
