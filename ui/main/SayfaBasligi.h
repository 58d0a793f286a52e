#pragma once
// The title row that opens a page of the main window: the page's name in bold at the third heading
// size, named "sayfaBasligi", then a stretch. A page adds its own controls (a toolbar, a switch)
// to the returned layout, after the stretch.

#include <QString>

class QHBoxLayout;
class QWidget;

namespace SayfaBasligi {

// Lays out `satir` as the title row of `baslik`; returns the row's layout.
QHBoxLayout* kur(QWidget* satir, const QString& baslik);

} // namespace SayfaBasligi
