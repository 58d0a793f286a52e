#include "engine/RsyncTemel.h"

namespace Yedekleme {

const QStringList& rsyncTemel() {
    static const QStringList t{QStringLiteral("-rlptgo"), QStringLiteral("-D"), QStringLiteral("-H")};
    return t;
}

} // namespace Yedekleme
