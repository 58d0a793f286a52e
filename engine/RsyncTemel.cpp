#include "engine/RsyncTemel.h"

#include <unistd.h>

namespace Yedekleme {

const QStringList& rsyncTemel() {
    // An ordinary user's copy gives each folder read and search for its owner whatever its source's
    // mode (the mode itself is kept in the copy's record, KlasorKipleri): a folder closed to him
    // would stop the next check and copy, which look into it. Root reads every folder.
    static const QStringList t =
        ::geteuid() == 0 ? QStringList{QStringLiteral("-rlptgo"), QStringLiteral("-D"), QStringLiteral("-H")}
                         : QStringList{QStringLiteral("-rlptgo"), QStringLiteral("-D"), QStringLiteral("-H"),
                                       QStringLiteral("--chmod=Du+rx")};
    return t;
}

} // namespace Yedekleme
