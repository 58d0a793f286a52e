#include "platform/Dagilim.h"

#include "platform/YolKodu.h"

#include <QSet>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <dirent.h>
#include <mutex>
#include <thread>
#include <ftw.h>
#include <sys/stat.h>

namespace Dagilimlar {

namespace {

// The walk of one top-level entry: nftw takes a plain function, and one walk runs per thread at a
// time.
struct Yuruyus {
    Dagilim dagilim;
    QSet<QByteArray> atla;
    std::function<bool()> durdu;
    qsizetype kok = 0; // length of the root's path
    // The top-level entry the walk is below (its root). Its count when it is a folder, else none.
    QByteArray ust;
    qint64* ustAdedi = nullptr;
    // Each file with more than one link, in the order the walk met them.
    std::vector<std::pair<dev_t, ino_t>> baglilar;
};
thread_local Yuruyus* yuruyus = nullptr;

int ziyaret(const char* yol, const struct stat* st, int tur, struct FTW* ftw) {
    Yuruyus& y = *yuruyus;
    if (y.durdu()) return FTW_STOP;
    if (tur == FTW_D && y.atla.contains(QByteArray(yol))) return FTW_SKIP_SUBTREE;
    if ((tur == FTW_D || tur == FTW_DNR) && st && (st->st_mode & (S_IRUSR | S_IXUSR)) != (S_IRUSR | S_IXUSR))
        y.dagilim.kapali[QByteArray(yol + y.kok + 1)] = st->st_mode & 07777;
    if (ftw->level == 0) {
        y.ust = QByteArray(yol + y.kok + 1);
        y.ustAdedi = tur == FTW_D ? &(y.dagilim.klasorler[y.ust] = 1) : nullptr;
    } else if (y.ustAdedi) {
        ++*y.ustAdedi;
    }
    if (tur != FTW_F && tur != FTW_SL) return FTW_CONTINUE;
    if (!st || S_ISDIR(st->st_mode) || st->st_nlink < 2) return FTW_CONTINUE;
    y.baglilar.emplace_back(st->st_dev, st->st_ino);
    return FTW_CONTINUE;
}

// Walks the top-level entry at `yol` into `y`.
void girdiyiYuru(Yuruyus& y, const QByteArray& yol) {
    Yuruyus* onceki = yuruyus;
    yuruyus = &y;
    ::nftw(yol.constData(), ziyaret, 64, FTW_PHYS | FTW_ACTIONRETVAL);
    yuruyus = onceki;
}

} // namespace

Dagilim oku(const QString& kok, const QStringList& atla, const std::function<bool()>& durdu) {
    QSet<QByteArray> atlanan;
    for (const QString& a : atla)
        atlanan.insert(YolKodu::bayt(a));
    // A trailing "/" would make every path below it begin with "//".
    QByteArray k = YolKodu::bayt(kok);
    while (k.size() > 1 && k.endsWith('/'))
        k.chop(1);
    if (atlanan.contains(k)) return {};
    const qsizetype kokBoyu = k == "/" ? 0 : k.size();
    // The root's entries in the order of the folder, as one walk meets them.
    std::vector<QByteArray> girdiler;
    if (DIR* d = ::opendir(k.constData())) {
        while (const struct dirent* g = ::readdir(d))
            if (std::strcmp(g->d_name, ".") != 0 && std::strcmp(g->d_name, "..") != 0)
                girdiler.push_back((kokBoyu ? k : QByteArray()) + '/' + g->d_name);
        ::closedir(d);
    }
    // The entries are walked side by side, one walk per thread at a time; `durdu` is asked by one at a
    // time, and not again once it said yes.
    std::mutex durduKilidi;
    std::atomic<bool> durdurulan{false};
    const auto sor = [&] {
        if (durdurulan) return true;
        if (!durdu) return false;
        std::lock_guard l(durduKilidi);
        if (!durdurulan && durdu()) durdurulan = true;
        return bool(durdurulan);
    };
    std::vector<Yuruyus> yuruyusler(girdiler.size());
    std::atomic<size_t> siradaki{0};
    const auto calis = [&] {
        for (size_t i = siradaki++; i < girdiler.size(); i = siradaki++) {
            if (sor()) return;
            Yuruyus& y = yuruyusler[i];
            y.atla = atlanan;
            y.durdu = sor;
            y.kok = kokBoyu;
            girdiyiYuru(y, girdiler[i]);
        }
    };
    std::vector<std::thread> isler;
    const size_t adet =
        std::min<size_t>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u), girdiler.size());
    for (size_t i = 1; i < adet; ++i)
        isler.emplace_back(calis);
    calis();
    for (std::thread& t : isler)
        t.join();
    // Joined in the order of the root's entries, so that the hard links pair as one walk pairs them.
    Dagilim r;
    std::map<std::pair<dev_t, ino_t>, QByteArray> ilk;
    for (Yuruyus& y : yuruyusler) {
        r.klasorler.merge(y.dagilim.klasorler);
        r.kapali.merge(y.dagilim.kapali);
        for (const auto& dugum : y.baglilar) {
            const auto [b, yeni] = ilk.try_emplace(dugum, y.ust);
            if (!yeni && b->second != y.ust) r.baglar.emplace_back(b->second, y.ust);
        }
    }
    return r;
}

} // namespace Dagilimlar
