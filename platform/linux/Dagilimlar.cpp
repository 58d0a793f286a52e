#include "platform/Dagilim.h"

#include "platform/YolKodu.h"

#include <QSet>
#include <ftw.h>
#include <sys/stat.h>

namespace Dagilimlar {

namespace {

// The walk's state: nftw takes a plain function, and one walk runs per thread at a time.
struct Yuruyus {
    Dagilim dagilim;
    QSet<QByteArray> atla;
    const std::function<bool()>* durdu = nullptr;
    qsizetype kok = 0; // length of the root's path
    // The top-level entry the walk is below: nftw visits an entry before what it holds, so every
    // deeper item belongs to the last one met at depth 1. Its count when it is a folder, else none.
    QByteArray ust;
    qint64* ustAdedi = nullptr;
    // The top-level name below which each file with more than one link was first met.
    std::map<std::pair<dev_t, ino_t>, QByteArray> baglilar;
};
thread_local Yuruyus* yuruyus = nullptr;

int ziyaret(const char* yol, const struct stat* st, int tur, struct FTW* ftw) {
    Yuruyus& y = *yuruyus;
    if (*y.durdu && (*y.durdu)()) return FTW_STOP;
    if (tur == FTW_D && y.atla.contains(QByteArray(yol))) return FTW_SKIP_SUBTREE;
    if (ftw->level < 1) return FTW_CONTINUE;
    if ((tur == FTW_D || tur == FTW_DNR) && st && (st->st_mode & (S_IRUSR | S_IXUSR)) != (S_IRUSR | S_IXUSR))
        y.dagilim.kapali[QByteArray(yol + y.kok + 1)] = st->st_mode & 07777;
    if (ftw->level == 1) {
        y.ust = QByteArray(yol + y.kok + 1);
        y.ustAdedi = tur == FTW_D ? &(y.dagilim.klasorler[y.ust] = 1) : nullptr;
    } else if (y.ustAdedi) {
        ++*y.ustAdedi;
    }
    if (tur != FTW_F && tur != FTW_SL) return FTW_CONTINUE;
    if (!st || S_ISDIR(st->st_mode) || st->st_nlink < 2) return FTW_CONTINUE;
    const auto [b, yeni] = y.baglilar.try_emplace({st->st_dev, st->st_ino}, y.ust);
    if (!yeni && b->second != y.ust) y.dagilim.baglar.emplace_back(b->second, y.ust);
    return FTW_CONTINUE;
}

} // namespace

Dagilim oku(const QString& kok, const QStringList& atla, const std::function<bool()>& durdu) {
    Yuruyus y;
    y.durdu = &durdu;
    for (const QString& a : atla)
        y.atla.insert(YolKodu::bayt(a));
    // A trailing "/" would make every path below it begin with "//".
    QByteArray k = YolKodu::bayt(kok);
    while (k.size() > 1 && k.endsWith('/'))
        k.chop(1);
    y.kok = k == "/" ? 0 : k.size();
    Yuruyus* onceki = yuruyus;
    yuruyus = &y;
    ::nftw(k.constData(), ziyaret, 64, FTW_PHYS | FTW_ACTIONRETVAL);
    yuruyus = onceki;
    return std::move(y.dagilim);
}

} // namespace Dagilimlar
