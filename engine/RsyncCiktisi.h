#pragma once
// The readers of rsync's text output: its itemized lines, its escaped names and its reports of files
// that vanished while it ran. Stage files include this header, not the engine's umbrella
// engine/Yedekleme.h.

#include <QString>
#include <QStringList>
#include <optional>

struct Ayarlar;

namespace Yedekleme {

// One itemized entry of rsync's output: the change code ("del" for a deletion, otherwise the code
// without its padding, e.g. ">f+++++++++" or ".d..t......") and the path relative to the transfer's
// root, its "\#ooo" escapes decoded (a folder keeps its trailing "/"; a symbolic link's " -> target"
// and a hard link's " => other" are cut).
struct Satir {
    QString kod;
    QString yol;
    bool operator==(const Satir&) const = default;
};

// Reads one line of `rsync -i -8` output (rsync 3.x: an 11-character code, a blank, the path; a
// deletion "*deleting" padded to 11 characters, a blank, the path). None when the line is no entry
// (headers, statistics, messages such as "created directory x").
std::optional<Satir> satirCoz(const QString& satir);

// Decodes rsync's "\#ooo" escapes (three octal digits standing for one byte) of a printed name. rsync
// prints a literal "\#" followed by three digits as "\#134#ooo", so the decoding is unambiguous;
// bytes that are not UTF-8 are replaced.
QString adCoz(const QString& basili);

// The names of the files that vanished while rsync ran, when every error line of `hata` (the whole
// error output of one run) reports such a file and there is at least one; none otherwise (also for
// an empty text). rsync's closing summary lines are ignored. With `kaynaklar` (the source folders),
// a vanished path counts only when it lies below one of them, so a missing source folder is a real
// error.
std::optional<QStringList> kaybolanlar(const QString& hata, const QStringList& kaynaklar = {});

} // namespace Yedekleme
