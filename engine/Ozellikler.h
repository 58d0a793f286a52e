#pragma once
// Whether a copy holds the extended attributes and access control lists of the items it copied. rsync
// sets them and, where the backup image takes a value but cannot give it back (file capabilities in
// an encrypted FUSE image), reports nothing; reading the copy back is what tells.

#include <QString>
#include <QStringList>
#include <QByteArray>
#include <vector>

namespace Ozellikler {

// An item of a copy that lacks attributes its original has.
struct Eksik {
    QString yol;       // the original's absolute path
    QStringList adlar; // the attribute names missing or different in the copy, sorted
    bool operator==(const Eksik&) const = default;
};

// The items named in `liste` (rsync's itemized output of one run from the folder `kaynak` into the
// folder `kopya`: every item it created or changed, which includes every item whose attributes it
// found different) that the copy holds without all of the attributes rsync copies: with `yonetici`
// (a run with every privilege) every name except the "system." ones other than the access control
// lists; otherwise the "user." names and the access control lists. Deletions, paths that leave either
// folder and items missing in the copy (reported by rsync itself) are skipped. In list order.
std::vector<Eksik> eksikler(const QString& liste, const QString& kaynak, const QString& kopya, bool yonetici);

// The names rsync copies for such a run (see `eksikler`).
bool kopyalanirMi(const QByteArray& ad, bool yonetici);

// The rsync options that copy the attributes of the source folder `kaynak`: "-A" when an item in it
// has an access list, "-X" when one has another attribute that rsync copies (see `eksikler`), from a
// walk of the source that leaves out the places `atla` (not the exclusion patterns: an excluded item
// with attributes only costs the option) and stops once it has found both. Each option
// costs a call into the backup image for every item, also for the items without any, which through
// an encrypted FUSE image is most of the copy's time; a source without attributes is copied without
// them. (An attribute removed from every item of a source thus stays in the items the next copy links
// to the copy before.)
QStringList secenekler(const QString& kaynak, const QStringList& atla, bool yonetici);

} // namespace Ozellikler
