#pragma once
// The copy of one source by several rsyncs side by side (the parts of engine/Bolme beside the rest):
// the runs' arguments, the folding of their statuses into the source's, and the joining of their
// lists and error outputs. engine/Esitleme runs them.

#include "platform/Calistirici.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace ParcaliKopya {

// A path below a transfer's root as an rsync pattern that matches it alone: rsync reads a backslash
// as an escape only in a pattern with wildcards, where each wildcard character and backslash is
// escaped.
QString desen(const QString& goreli);

// One rsync run over a part of a source: what it selects (the rest's exclusions of the parts, or
// "-R" for a part), given ahead of every other option so that no pattern of the user's comes before
// them, and the paths it copies, the last one the copy's folder.
struct Secim {
    QStringList secenekler;
    QStringList yollar;
    bool operator==(const Secim&) const = default;
};

// The runs that copy the source at `yol` into `hedef` together: the rest (the top folder and every
// item no part takes) first, excluding each part's names whatever they are by the time it meets them
// (a folder the walk saw may be a file or a link by then, which the part copies), then each part of
// Bolme::parcalar, whose items land at their own paths below `hedef` ("-R" from the source's "/./").
std::vector<Secim> secimler(const QString& yol, const QString& hedef,
                            const std::vector<QStringList>& parcalar);

// A status that ends a copy: anything but 0 and rsync's 23 and 24 (items passed over).
bool sert(int kod);

// The runs of one source side by side: their results in the order of their selections, and the run
// whose hard failure came first in time (the others are ended then, with a status of their own).
struct Kosular {
    std::vector<Sonuc> sonuclar;
    std::optional<size_t> ilkHata;
};

// The status of runs that copied one source together: the first hard failure (by the time it came),
// else any hard failure, else rsync's 23 or 24 (items passed over; 23 over 24) when a run gave it,
// else 0.
Sonuc birlesik(const Kosular& kosular);

// Appends the files `parca(0)` to `parca(adet - 1)` to the file `hedef` in order, and removes them; a
// part that cannot be read is removed all the same.
void ekle(const QString& hedef, const std::function<QString(size_t)>& parca, size_t adet);

} // namespace ParcaliKopya
