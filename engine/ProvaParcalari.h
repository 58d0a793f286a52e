#pragma once
// A source's dry run split as its copy is (Bolme, ParcaliKopya): one rsync walks the source and the
// copy it compares with item by item, rsyncs over disjoint parts of the tree walk them side by side.
// Their itemized lists joined hold the same lines as one rsync's, in another order: every part's items
// are walked with the same options, patterns and comparison folder, at the same paths ("-R" from the
// source's "/./"), the rest leaves out each part's names whatever they are, and the items a hard link
// ties stay in one part, so "-H" pairs them as one run would.

#include "core/Komut.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace Yedekleme {

// Runs the dry-run program `program` over the source folder `yol` against the folder `karsi` once for
// each run of `ParcaliKopya::secimler(yol, karsi, parcalar)`, all at once: each with its selection,
// then `secenekler` (every option but the paths), its paths, then `sonSecenekler`. Their lists are
// appended in order to the file `liste` and their errors to `hatalar`, each run's kept apart until
// then in the files `liste`.<i> and `liste`.<i>.err. Gives the status one rsync of the whole source
// would have ended with (ParcaliKopya::birlesik). Without parts it is one rsync, with the same
// arguments as ever.
Sonuc parcalarlaProva(const QString& program, const QStringList& secenekler, const QStringList& sonSecenekler,
                      const QString& yol, const QString& karsi, const std::vector<QStringList>& parcalar,
                      const QString& liste, const QString& hatalar);

} // namespace Yedekleme
