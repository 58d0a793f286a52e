#pragma once
// The application's icon, drawn by the application itself: a blue rounded tile with our own glyph
// (a backup disk under a clock with an arrow round it), written as the ten PNG files of an icon set.

#include <QImage>
#include <QString>
#include <vector>

namespace Ikon {

struct Boy {
    QString ad; // the file-name part, "16x16@2x"
    int piksel; // the square's side
};

// The ten sizes, in order; each file is "icon_" + ad + ".png".
const std::vector<Boy>& boylar();

// The icon drawn on a transparent square of `piksel` pixels.
QImage ciz(int piksel);

// Creates the folder (with missing parents) and writes the ten files into it, replacing earlier
// ones. Gives the number of files written.
int setiYaz(const QString& klasor);

} // namespace Ikon
