#pragma once
// The name search over one dated copy: every entry at any depth whose name holds the text, without
// regard to case and accents, in the order of a depth-first walk that takes each folder's entries
// by name without regard to case and accents (the same order on every search), at most 500. Runs on a worker
// thread; a newer search supersedes an older one through the generation counter.

#include "core/Dugum.h"

#include <QString>
#include <functional>
#include <vector>

namespace Arama {

constexpr int enCok = 500;

// The entries of the dated copy `kopya` whose names contain `metin`; stops between two entries as
// soon as `iptal` answers true. ".DS_Store" is not left out here; a symbolic link is not a folder.
// A name that is not a dated copy, or a root that cannot be opened, gives an empty list.
std::vector<Dugum::Ptr> ara(const QString& kopya, const QString& metin, const std::function<bool()>& iptal);

// The text as the search compares it: decomposed, without combining marks, case-folded.
QString katla(const QString& metin);

// The process-wide generation of the current search: `yeniArama` starts a new one (main thread)
// and gives its number; `gecerli` tells a worker whether its number is still the current one.
quint64 yeniArama();
bool gecerli(quint64 no);

} // namespace Arama
