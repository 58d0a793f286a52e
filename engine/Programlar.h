#pragma once
// The installed-program inventory stored with every backup: desktop applications, Homebrew casks and
// formulae installed on request, Flatpak applications and the Debian packages installed by hand,
// with the user's own edits, and its two text forms (a Brewfile and a plain list). Keeps no state.

#include "core/Ayarlar.h"
#include "core/Komut.h"
#include "engine/Program.h"
#include "platform/Calistirici.h"
#include "platform/PaketSorgusu.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace Programlar {

// What Homebrew reports: application file name -> cask token, and the cask entries followed by
// the formulae installed on request, each group in brew's order.
struct Homebrew {
    QHash<QString, QString> uygulamalar;
    std::vector<Program> girdiler;
};

// The folders scanned for desktop files, highest priority first: $XDG_DATA_HOME/applications, then
// "applications" in each folder of $XDG_DATA_DIRS (default /usr/local/share:/usr/share). In test
// mode OMBREL_UYGULAMALAR, when present, replaces them: folders separated by ":"; the empty value
// is the one folder "", which cannot be listed.
QStringList uygulamaKlasorleri();

// Reads the output of "brew info --json=v2 --installed"; none when it is not a JSON object.
// Members of the wrong type count as missing.
std::optional<Homebrew> homebrewCoz(const QByteArray& cikti);

// What Homebrew installed, asked of `s` (only brew's standard output is read; its warnings on the
// error output are dropped). Without brew: empty, silently. A non-zero status logs "WARNING: brew
// info failed (<status>)", unusable output the same with status 0; both give empty. In test mode
// OMBREL_BREW_JSON names a file read in place of brew's output (unreadable: status 1).
Homebrew homebrew(PaketSorgusu& s);

// The test hooks over the system's package programs: in test mode OMBREL_FLATPAK, OMBREL_APT_MARK,
// OMBREL_DPKG_QUERY and OMBREL_BREW, when present, name the programs (the empty value: none).
PaketProgramlari paketProgramlari();

// The Flatpak applications of `s` as entries ("flatpak:<id>", the id as the name when there is
// none). A failed query logs "WARNING: flatpak list failed (<status>)" and gives nothing.
std::vector<Program> flatpak(PaketSorgusu& s);

// The packages installed by hand of `s` as entries ("apt:<name>"). A failed query logs
// "WARNING: apt-mark showmanual failed (<status>)" and gives nothing.
std::vector<Program> apt(PaketSorgusu& s);

// Scans the folders for desktop applications (each folder and one level below it; the first file
// of a desktop id wins, as the desktop does), adds Homebrew, Flatpak and apt entries, and sorts.
// Applications that are hidden, not shown in menus, this program itself or an uninstaller are left
// out. A Flatpak application with a desktop file is listed once, as the application entry.
std::vector<Program> bul(const QStringList& koklar, Calistirici& c);
inline std::vector<Program> bul(Calistirici& c = sistemCalistiricisi()) {
    return bul(uygulamaKlasorleri(), c);
}

// An application the user added by hand, for any path (a missing one gives an entry too): a
// readable desktop file gives its name and id; otherwise the name is the file name without
// ".desktop". Its `kaynak` is `indirme`, `elle` true.
Program elle(const QString& yol);

// The final list: the found entries (`bulunan`, or a scan of the default folders) whose id is not
// in `a.programCikar`, then the hand-added paths of `a.programEk` whose entry id is not a selected
// found one, sorted.
std::vector<Program> secili(const Ayarlar& a, const std::optional<std::vector<Program>>& bulunan,
                            Calistirici& c = sistemCalistiricisi());

// Sorts by `ad` in the user's locale (case-insensitive, digit runs by value); stable.
void sirala(std::vector<Program>& liste);

// 'brew "<formula>"' lines, then 'cask "<token>"' lines, each ending in a line feed; the empty text
// when there is neither.
QString brewfile(const std::vector<Program>& liste);

// One line per entry: name, " <version>" when known, "  —  ", the source's label, " (<brew>)" when
// set (for Flatpak: " (<application id>)"); joined by line feeds with a final one.
QString metin(const std::vector<Program>& liste);

} // namespace Programlar
