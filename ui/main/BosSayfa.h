#pragma once
// A page of the unavailable-content kind: between two stretches, a theme icon, a bold title and a
// wrapped description in the secondary colour, all centred. The page that shows it may add a button
// or a busy row below, through duzen(), before the closing stretch.

#include <QWidget>

class QLabel;
class QVBoxLayout;

class BosSayfa final : public QWidget {
    Q_OBJECT
public:
    struct Gorunus {
        int simgeBoyu = 56;       // the icon's size, in pixels
        double baslikOrani = 1.4; // the title's point size over the page's
        int enGenis = 0;          // the description's largest width in pixels, 0 for the page's
    };

    // The page is named `ad`, its title `ad` + "Baslik", its description `ad` + "Aciklama".
    BosSayfa(const QString& ad, const QString& simge, const QString& baslik, const QString& metin,
             Gorunus gorunus, QWidget* ust = nullptr);

    QLabel* aciklama() const { return aciklama_; }
    // The page's column; its last item is the description. The caller closes it with a stretch.
    QVBoxLayout* duzen() const { return duzen_; }

private:
    QVBoxLayout* duzen_;
    QLabel* aciklama_;
};
