#pragma once
// The large-file copier: files at or above a size threshold are placed in the unfinished copy by the
// engine itself, before rsync runs, either hard-linked to the last copy (same content, mode and owner;
// a new modification time is set on the link, which the last copy shares) or copied through a hidden
// temporary file while their SHA-256
// is computed, and catalogued in the image. Also the small file operations that other parts share:
// the streaming copy with checksum, a file's checksum, the size-and-time comparison, folder creation.
// Everything runs on the calling thread; the stop test is asked before each file and each chunk.

#include "core/OmbrelHatasi.h"
#include "engine/BuyukKayit.h"

#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <variant>
#include <vector>

#include <sys/stat.h>

struct Ayarlar;

namespace BuyukDosyalar {

// A failed step of a file operation: domain "Ombrel", code 2, the message being the step word and
// the system's text ("read: Input/output error"). Field for field the system's shared error type,
// so that it can take its place.
// Errors of a step: domain "Ombrel", code 2, the step word, a colon and the system's text.
using Hata = OmbrelHatasi;

// The error of a failed step whose text is `metin`.
Hata hataYap(const QString& metin);

// Asked before each file and each chunk; true once the run has been asked to stop.
using DurduMu = std::function<bool()>;

// Bytes from which a regular file is large (the size itself included): 2^30, or in test mode the
// value of OMBREL_BUYUK_ESIK when it parses as a number.
double esik();
// Size of one read and one write, in bytes; one buffer of it per file.
inline constexpr qint64 parca = 8388608;
// The catalog in the mounted image: Yol::mnt() + "/meta/buyuk-dosyalar.json".
QString katalogYolu();

// A large file selected for this run.
struct Aday {
    QString rel;                   // source name, "/", path below the source folder; catalog key
    QString kaynak;                // absolute path of the file on this computer
    QString hedef;                 // its place in the unfinished copy, below Yol::devam()
    std::optional<QString> onceki; // the same file in the last dated copy, when there is one
    bool yalnizTarih = false;      // the dry run saw the same size and a new time; needs `onceki`
    double boyut = 0;              // the source's size in bytes when selected
    bool derin = false;            // any size, its path too long for rsync's link; needs `onceki`
    bool operator==(const Aday&) const = default;
};

// The outcome of one transfer.
struct Sonuc {
    qint64 kopyalanan = 0;       // files copied
    qint64 bagli = 0;            // files hard-linked to the last copy
    qint64 derinBagli = 0;       // of them, `derin` files linked unchanged (size and time the same)
    double bayt = 0;             // sum of `boyut` over the copied files
    std::optional<QString> hata; // "<rel>: <error>" of the file at which the transfer stopped
};

// The catalog as stored; empty when missing or when any entry does not decode.
BuyukKatalog katalogOku();
// Writes the catalog (pretty-printed, sorted keys, atomically); the writer's error text on failure.
[[nodiscard]] std::optional<QString> katalogYaz(const BuyukKatalog& katalog);

// The large files of this run, from the dry-run lists "prova-<k>.txt" of the work folder, one per
// source of `ayarlar.kaynakAdlari()`, in source order and list order. `tabanlar` (Kopyalar::Tabanlar)
// names each source's copy in Yol::yedekler() that it links to. Only ">f" entries whose path stays inside its
// source and the copies, whose source is a regular file (not followed if a link) of at least `esik()` bytes.
// `onceki` is set only when that copy holds a regular file there, reached without following any link below
// the copy.
std::vector<Aday> adaylar(const Ayarlar& ayarlar, const std::map<QString, QString>& tabanlar);

// Removes what an interrupted run left in the unfinished copy: each candidate's temporary file, and
// its destination when that no longer has the source's size and modification second. Links below
// Yol::devam() are never followed, so nothing outside the unfinished copy is removed. Failures are
// ignored.
void bayatlariTemizle(const std::vector<Aday>& adaylar);

// Places the candidates in the unfinished copy, in order, writing the catalog after each file and at
// the end. Skips those the unfinished copy already holds. A stop ends it without an error and leaves
// no temporary file; the first error ends it with `hata` set and the later candidates untouched.
// A folder below Yol::devam() that is a symbolic link (left by an earlier rsync run) is replaced by a
// real folder; its target is never entered. Never throws.
Sonuc aktar(const std::vector<Aday>& adaylar, const DurduMu& durdu);

// Reads `kaynak` chunk by chunk, computing its SHA-256, and with `hedef` writes the bytes there
// (created or truncated, mode 0600, flushed with fsync). Gives the checksum as lower-case hex. A stop
// ends early without an error: the checksum is then of the part read, and callers discard it. On an
// error the destination is removed.
[[nodiscard]] std::variant<QString, Hata> akit(const QString& kaynak, const std::optional<QString>& hedef,
                                               const DurduMu& durdu);

// Copies `kaynak` to `hedef` through its temporary name, gives the temporary file the permission bits
// and access and modification times of `durum` (the source's lstat), and renames it over `hedef`
// only when complete. Gives the checksum, or an empty text after a stop (no temporary file is left).
// `hedef`'s folder is used as it stands.
[[nodiscard]] std::variant<QString, Hata> kopyala(const QString& kaynak, const QString& hedef,
                                                  const struct stat& durum, const DurduMu& durdu);

// The SHA-256 of one file as lower-case hex (akit without a destination).
[[nodiscard]] std::variant<QString, Hata> ozet(const QString& yol, const DurduMu& durdu);

// True when both paths can be examined without following a final link, both are regular files, and
// they have the same size and the same modification time in whole seconds.
bool ayni(const QString& a, const QString& b);

// Creates every missing folder of the absolute path `klasor` (mode 0755). Up to `taban` (a folder
// that contains `klasor`) the path is taken as it stands; below it no symbolic link is followed and
// one standing where a folder belongs is an error. Without `taban`, or when `klasor` is not below it,
// the whole path is taken as it stands. Errors: "mkdir <folder>: <system text>".
[[nodiscard]] std::optional<Hata> klasorAc(const QString& klasor, const QString& taban = QString());

// The status of the file at the absolute path `yol`, not following a link at its name: a path of
// PATH_MAX bytes or more, which rsync still reaches below its source, is walked one folder at a
// time. 0 or -1 with errno, as lstat(2).
int durumu(const QString& yol, struct stat& st);

// A time of a file status as seconds since 1970 + nanoseconds / 1e9.
double zaman(const struct timespec& t);

// Sets the path's access and modification times from the status, not following a final link.
void zamaniKoy(const QString& yol, const struct stat& durum);

// The temporary name of a destination: the same folder, the name with ".ombrel-" in front.
QString geciciAd(const QString& hedef);

} // namespace BuyukDosyalar
