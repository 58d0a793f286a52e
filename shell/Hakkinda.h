#pragma once
// The About window: the two version strings and the credits: an early-version warning, the terms,
// the maker's links, the privacy statement, and the licences of what the program carries here (Qt,
// which it is built on, and restic, rsync and gocryptfs, which it runs).

#include <QString>
#include <QUrl>
#include <vector>

class QDialog;

namespace Hakkinda {

// One run of the credits.
struct Parca {
    enum class Stil { govde, kucuk, uyari, baslik };
    Stil stil = Stil::govde;
    QString metin; // without its line feed; every run is a line (or a block of lines) of its own
    QUrl baglanti; // a link run when valid
    bool operator==(const Parca&) const = default;
};

// What the credits are built from.
struct Kaynak {
    QString surum;          // the short version
    QString guncellemeHost; // the update server's host, named in the privacy statement
    QString lisansKlasoru;  // where "<component>-LICENSE.txt" lie
};
Kaynak varsayilan();

// The credits, in order. A licence file that is missing or not UTF-8 leaves its component out;
// the heading "Open-source components" stays.
std::vector<Parca> krediler(const Kaynak& k);
// The credits as the HTML the window shows; links are anchors, line feeds breaks.
QString html(const std::vector<Parca>& parcalar);

// Opens the About window (object name "hakkinda"), or brings the open one forward; the
// application is activated unless in test mode.
QDialog* goster();

} // namespace Hakkinda
