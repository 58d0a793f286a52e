#pragma once
// What the main window shows of its sections and of the timeline's scales: each section's title
// and symbol in the sidebar's order, and each scale's label and period.

#include "app/model/Bolum.h"

#include <QList>
#include <QString>
#include <optional>

namespace BolumBilgisi {

// The five sections in the sidebar's order.
QList<Bolum> hepsi();
QString baslik(Bolum bolum);
QString simge(Bolum bolum);

// The scales from the shortest to "All".
QList<Olcek> olcekler();
QString ad(Olcek olcek);
// The scale's period in seconds; none for "All".
std::optional<double> sure(Olcek olcek);

} // namespace BolumBilgisi
