#pragma once
// The one place that names the state folder, the entries inside it that several parts share, the
// places of the dated copies inside the mounted image, and the agent labels. It only computes names:
// it creates nothing. Every value is computed once, at its first use, and kept for the process.

#include <QString>
#include <optional>

namespace Yol {

QString durum();               // the state folder
QString ayarlar();             // settings file "ayarlar.json"
QString gunluk();              // the log "gunluk.log"
QString asama();               // stage file of the running disk backup
QString kilit();               // lock folder shared by disk and server runs (holds "pid")
QString sorulan();             // identity of the mounting already asked about
QString simdi();               // marker: back up now
QString ertelendi();           // record of a postponed backup
QString yenidenSor();          // marker: ask again about a postponed backup
QString yoklama();             // marker of a probe run of the agent
QString sonYedek();            // "son-yedek.txt"
QString sonHatalar();          // "son-hatalar.txt"
QString okunamayanlar();       // the items the last copy could not read, one a line: "okunamayanlar.txt"
QString geriYuklemeler();      // restore records "geri-yuklemeler.json"
QString yarimGeriYuklemeler(); // restores under way, one file each: folder "geri-yukleme-yarim"
QString isKlasoru();           // work folder "is"
QString onbellek();            // cache folder "onbellek": what can be made again, kept to save the time
QString mnt();                 // mount point of the encrypted image "imaj"
QString imajKoku();            // what every writer names the image's content by: mnt, or the held store
QString yedekler();            // imajKoku + "/yedekler", computed on every use
QString devam();               // imajKoku + "/yedekler/.devam", computed on every use
QString ajanEtiketi();         // <identifier>.arkaplan
QString eskiAjanEtiketi();     // <identifier>.ajan
QString girisEtiketi();        // <identifier>.giris

// Names the store this process holds open while it writes (a path through its descriptor, which this
// process's children reach as well: DosyaSistemi::tutulanYol) as imajKoku(); the empty text goes
// back to mnt(). No name on the disk is then looked up again: another user who renames the store or
// puts a folder of his own under its name changes nothing of where the copies go.
void imajKokunuTut(const QString& kok);

// The bundle identifier that the labels use: the install prefix's, or "com.dravik.ombrel".
QString kimlik();

// Moves a build with a foreign identifier onto its own test state folder, by setting OMBREL_DURUM
// unless the environment already holds it. Runs first in the program's entry, before any thread.
void denemeyiAyir();
// The same decision for a given identifier (none: the executable has no identifier).
void denemeyiAyir(const std::optional<QString>& kimlik);

// The state folder outside test mode: $XDG_DATA_HOME (or ~/.local/share) + "/Dravik Ombrel".
QString varsayilanDurum();

// The joined, standardized path when it stays inside the base (lexically), otherwise none. Guards
// every path taken from data (a record, a copy's listing, the command line) against leaving its base.
std::optional<QString> guvenliYol(const QString& taban, const QString& goreli);

// A path standardized lexically: "." dropped, ".." removing the component before it, repeated "/"
// reduced to one, a trailing "/" removed.
QString yolDuzelt(const QString& yol);

// Forgets the computed values, so that the next use computes them again. For tests only.
void testIcinSifirla();

} // namespace Yol
