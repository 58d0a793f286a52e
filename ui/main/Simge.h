#pragma once
// The symbols of the main window: each view names a symbol by the name the pages were drawn with
// ("externaldrive.fill.badge.checkmark"), shown here as the nearest freedesktop icon, tinted in the
// colour of its role. A label that shows one carries the name and the colour as its properties
// "simge" and "renk", so tests read what is shown rather than pixels.

#include <QColor>
#include <QIcon>
#include <QPalette>
#include <QPixmap>
#include <QString>

class QLabel;

namespace Simge {

// The freedesktop icon name for a symbol name; the symbol name itself when it has no counterpart.
QString temaAdi(const QString& simge);

// The icon of a symbol, from the theme (the Adwaita fallback theme of the application).
QIcon ikon(const QString& simge);

// The icon of a symbol drawn in the palette's text colours (the disabled state in its disabled
// colour), for buttons and toolbars, so that a dark palette gets light symbols.
QIcon ikon(const QString& simge, const QPalette& palet);

// The symbol as a square image of `boy` device-independent pixels, every visible pixel in `renk`.
QPixmap resim(const QString& simge, const QColor& renk, int boy, qreal olcek = 1.0);

// Shows the symbol on `etiket` and records it in the properties "simge" and "renk" (the colour's
// name, "#rrggbb"). Does nothing when both are already shown.
void goster(QLabel* etiket, const QString& simge, const QColor& renk, int boy);

} // namespace Simge
