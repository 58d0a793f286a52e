#pragma once
// The restore engine: where an item lies in a dated copy and on this computer, its versions across
// the copies, the restore records, and the operations that put a version back (in place, with the
// replaced item kept beside it, or into another folder), undo a restore, or trash a kept item.
// Free functions without state of their own besides the records file; callable from any thread.

#include "core/Ayarlar.h"
#include "core/GeriYukleme.h"
#include "core/Surum.h"
#include "core/YarimGeriYukleme.h"
#include "platform/DosyaSistemi.h"
#include "platform/SahipKilidi.h"
#include "platform/Klasor.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>
#include <variant>

namespace GeriYukle {

// The restore engine's error cases.
enum class Hata {
    rafta,     // the item at the target could not be moved to its kept name (carries the system's text)
    kopyalama, // the copier failed (carries its output, trimmed)
    yol,       // no path can be formed, or no record in a state that allows the operation
    yok,       // the source item, or the kept item, no longer exists
    sistem,    // another failure of the system (carries its description, which is the message)
};

// One error with the text it carries.
struct Sorun {
    Hata hata = Hata::sistem;
    QString metin;
    // The user's message: "Could not move the current item aside: %1", "Copy failed: %1",
    // "This item cannot be restored (invalid path).", "This version is not in the backup.", or for
    // `sistem` the text itself.
    QString mesaj() const;
    bool operator==(const Sorun&) const = default;
};

// --- Paths and versions ---

// The item's path inside the dated copy `kopya` (never ".devam"), or none when the name is not a
// dated name or `rel` would leave the copy. Lexical only; an empty `rel` is the copy's root.
std::optional<QString> kopyaYolu(const QString& kopya, const QString& rel);

// The item's path on this computer: `rel` is "<source name>/<path below the source folder>", the
// source name as Ayarlar::kaynakAdlari() gives it. None for an unknown source name, a whole source
// folder, a rest that leaves the folder, or a folder above the item that is a symbolic link leading
// out of the source folder.
std::optional<QString> macYolu(const QString& rel, const Ayarlar& ayarlar);

// The distinct versions of `rel` across this computer's dated copies (Kopyalar::kendiListesi), newest
// first. One status read per copy,
// no contents read; a file keeps its version while its inode stays the same from copy to copy, and
// every copy of a folder is a version of its own. Copies where the item is missing, where a folder
// above it is a symbolic link, or where its path cannot be formed are passed over. Empty when the
// image is not mounted or no copy holds the item.
QList<Surum> surumler(const QString& rel);

// --- Records ---

// The records of "geri-yuklemeler.json", oldest first; empty when the file is missing or does not
// decode as a whole (one bad element spoils it).
QList<GeriYukleme> kayitlar();

// Writes the list atomically. A file on disk that does not decode is first kept aside as
// "geri-yuklemeler.json.bozuk-<yyyyMMdd-HHmmss>", so the history it holds is not lost. Gives the
// writer's error text on failure.
[[nodiscard]] std::optional<QString> kaydet(const QList<GeriYukleme>& liste);

// Sets the state of the first record with this id and writes the list; with no such record nothing
// is written. Gives the writer's error text on failure.
[[nodiscard]] std::optional<QString> degistir(const QString& id, const QString& durum);

// --- Operations ---

// Puts the version of `rel` in the copy `kopya` (or the item at `kaynakYol`, fetched from elsewhere)
// where the item belongs, never leaving a partial item under its name: the version is copied to a
// temporary name beside the target (geciciyeKopyala); for a folder, entries that the current folder
// has and the restored one lacks are copied in; then what stood there is renamed to its kept name
// (damgaliAd) and the copy to the target. A failure before the renames removes the copy and leaves
// the target as it was. The new record is appended to the records file and the restore is logged.
// When only the record cannot be written the restore stands: the record is still returned and the
// failure is logged as an ERROR. A process ended midway is finished or undone by
// yarimKalanlariBitir. A copy that another computer made (Kopyalar::yazanlar) is refused with a
// `sistem` error that says so: its folders are not this computer's, whatever they are named.
std::variant<GeriYukleme, Sorun> yerineKoy(const QString& kopya, const QString& rel,
                                           const std::optional<QString>& kaynakYol = std::nullopt,
                                           const Ayarlar& ayarlar = Ayarlar::yukle());

// Copies the version of `rel` in the copy `kopya` into the folder `klasor` under its own name, or when
// that is taken under "<name> (<copy name with spaces>).<ext>", then "... 2).<ext>", "... 3)..." and
// so on: it never writes into or over an item that stands there, and the name appears only once the
// copy is whole (geciciyeKopyala). Gives the saved copy's path. An item name of "", "." or ".." is
// refused. Writes no record and no log line.
std::variant<QString, Sorun> farkliKaydet(const QString& kopya, const QString& rel, const QString& klasor);

// Undoes the restore of record `id` (state "duruyor"): what stands at the target goes to the Trash,
// the kept item goes back, the record becomes "geri-alindi".
[[nodiscard]] std::optional<Sorun> geriAl(const QString& id);

// Moves the kept item of record `id` (state "duruyor", kept item set) to the Trash, or goes on when it
// is gone already; the record becomes "cope-atildi".
[[nodiscard]] std::optional<Sorun> copeAt(const QString& id);

// Finishes or undoes every restore and save elsewhere that its process left midway (its entry in
// Yol::yarimGeriYuklemeler() remains and no live process holds it), and logs each: a copy cut off
// is removed and nothing else changes; renames cut off are completed and the record appended.
// Entries of live processes are left alone. Called at the program's start; nothing to do is cheap.
void yarimKalanlariBitir();

// --- Building blocks ---

// An operation under way, held by this process: its entry in Yol::yarimGeriYuklemeler() and the
// lock that tells another process it still runs.
struct Suren {
    YarimGeriYukleme yarim;
    SahipKilidi kilit;
    std::optional<DosyaDurumu> yapilan; // the copy as this process made it, once made
};

// The operations' one way into the user's folders: writes `yarim` (its `gecici` set here to a hidden
// temporary name beside the entry `ad` of `ust`) to the state folder, held by this process, and
// copies the entry `kaynak` of `kaynakUst` (ditto) to that temporary name. On success `is` holds the
// written entry, and the caller renames the copy into place and ends it with surenBitir; on failure
// the copy and the entry are gone.
[[nodiscard]] std::optional<Sorun> geciciyeKopyala(Suren& is, YarimGeriYukleme yarim, const Klasor& kaynakUst,
                                                   const QString& kaynak, const Klasor& ust,
                                                   const QString& ad);
// Copies the entry `kaynak` of `kaynakUst` into the open folder `klasor` as the new entry `ad`
// through geciciyeKopyala, for a save elsewhere of `rel` from `kopya` (names for the log if it is
// cut off), and renames it to `ad` only when nothing stands there. Gives the path written.
std::variant<QString, Sorun> yeniAdaKopyala(const Klasor& kaynakUst, const QString& kaynak,
                                            const Klasor& klasor, const QString& ad, const QString& rel,
                                            const QString& kopya);
// Writes the entry of `is` again after a change of `is.yarim`; the writer's error text on failure.
[[nodiscard]] std::optional<QString> surenYaz(const Suren& is);
// Removes the entry of `is` and drops its lock: the operation is over.
void surenBitir(Suren& is);

// The first free kept name for the entry `ad` of `klasor`: "<base> (replaced yyyy-MM-dd HH.mm)<ext>",
// then with seconds, then with seconds and " 2", " 3", ... A folder, and a name whose only "." is its
// first character, have no extension. When the name would pass the system's 255 bytes, the base is
// shortened (never inside a character) and the rest kept whole. The time is local. Reads the file
// system only to test names.
QString damgaliAd(const Klasor& klasor, const QString& ad, bool klasorMu,
                  const QDateTime& zaman = QDateTime::currentDateTime());
// The same as a path: the first free kept-item path beside `yol`.
QString damgaliAd(const QString& yol, bool klasor, const QDateTime& zaman = QDateTime::currentDateTime());

// Copies `kaynak` to `hedef` keeping modes, owners, times, symbolic links and extended attributes
// ("/usr/bin/cp -a -T"; a folder merges into an existing folder at `hedef`). `kopyalama` with the
// trimmed output on a non-zero status.
[[nodiscard]] std::optional<Sorun> ditto(const QString& kaynak, const QString& hedef);
// The same for entries of open folders, at any depth, copied by several workers at once
// (ParalelKopya::kopyala); the error text names the item's path. `yapilan` receives the status of
// the item made.
[[nodiscard]] std::optional<Sorun> ditto(const Klasor& kaynakUst, const QString& kaynak,
                                         const Klasor& hedefUst, const QString& hedef,
                                         DosyaDurumu* yapilan = nullptr);

// Copies into the restored folder every entry of the kept folder that it lacks, descending into
// folders that both hold (never through a symbolic link); entries in both keep the restored one.
// The kept folder stays whole.
[[nodiscard]] std::optional<Sorun> sonradanEklenenler(const Klasor& saklanan, const Klasor& geriYuklenen);

// Moves the item to the Trash; in test mode with OMBREL_COP set and not empty, into that folder as
// "<8 characters of a UUID>-<name>" (the base shortened when that would pass 255 bytes). Gives the
// error's description on failure.
[[nodiscard]] std::optional<QString> copeTasi(const QString& yol);
[[nodiscard]] std::optional<QString> copeTasi(const Klasor& ust, const QString& ad);

// True when a symbolic link stands at `yol`.
bool isSymlink(const QString& yol);

// True when a folder stands at `yol` (following links) that is not itself a symbolic link.
bool isDirectory(const QString& yol);

} // namespace GeriYukle
