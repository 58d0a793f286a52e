// The restore browser's readers against what a user would otherwise run: the first level of a
// 100,000-entry folder of a dated copy (Dugum::oku: listing, status of each entry, the file
// manager's order) against a bare readdir plus lstat of it, and the name search over a 200,000-file
// copy (Arama::ara with a text that matches nothing, so the whole copy is walked) against
// `find -name` of the same tree. Prints the times and their ratios (goal: at most 1.5). The first
// level is measured in the C locale and in a language's (en_US, through ICU; also on one thread),
// with the part of its cost that is the listing itself (names and kinds) and the rest (nodes, sort).

#include "bench/Olcer.h"
#include "core/Kopyalar.h"
#include "core/Yol.h"
#include "platform/Klasor.h"
#include "core/Arama.h"
#include "core/Dugum.h"

#include <QLocale>
#include <QThreadPool>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int tekrar = 7;

// The median times of the operations, measured in turn within each round, so that a change of the
// machine's load during the run weighs on all of them alike.
template <class... F> std::array<double, sizeof...(F)> ortancalar(F... islemler) {
    std::array<std::vector<double>, sizeof...(F)> sureler;
    for (int i = 0; i < tekrar; ++i) {
        size_t k = 0;
        auto olc = [&](auto& islem) {
            const auto bas = std::chrono::steady_clock::now();
            islem();
            sureler[k++].push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - bas).count());
        };
        (olc(islemler), ...);
    }
    std::array<double, sizeof...(F)> r{};
    for (size_t k = 0; k < r.size(); ++k) {
        std::sort(sureler[k].begin(), sureler[k].end());
        r[k] = sureler[k][sureler[k].size() / 2];
    }
    return r;
}

// One level: every name and its status, as a file manager reads a folder.
size_t duzOku(const QByteArray& klasor) {
    DIR* d = ::opendir(klasor.constData());
    if (!d) return 0;
    size_t n = 0;
    struct stat st {};
    while (const dirent* e = ::readdir(d)) {
        if (e->d_name[0] == '.' && (!e->d_name[1] || (e->d_name[1] == '.' && !e->d_name[2]))) continue;
        if (::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) ++n;
    }
    ::closedir(d);
    return n;
}

} // namespace

int main() {
    QTemporaryDir gecici(QDir::tempPath() + QStringLiteral("/geri-yukle-bench-XXXXXX"));
    qputenv("OMBREL_DURUM", QFile::encodeName(gecici.path()));
    Yol::testIcinSifirla();
    const QString kopya = Kopyalar::yeniAd();
    const QString kok = Yol::yedekler() + QLatin1Char('/') + kopya;

    // The first level of a folder of 100,000 entries.
    Olcer::bosDosyalar(kok + QStringLiteral("/Buyuk"), 100000, "dosya ");
    const QByteArray buyuk = QFile::encodeName(kok + QStringLiteral("/Buyuk"));
    const Klasor klasor = Klasor::ac(kok + QStringLiteral("/Buyuk"));
    const int isler = QThreadPool::globalInstance()->maxThreadCount();
    for (const auto& [yerel, tek] : {std::pair{"C", false}, {"en_US", false}, {"en_US", true}}) {
        QLocale::setDefault(QLocale(QLatin1String(yerel)));
        QThreadPool::globalInstance()->setMaxThreadCount(tek ? 1 : isler);
        size_t n1 = 0, n2 = 0;
        const auto [duz, dugum, girdiler] = ortancalar(
            [&] { n2 = duzOku(buyuk); }, [&] { n1 = Dugum::oku(kopya, QStringLiteral("Buyuk")).size(); },
            [&] { (void)klasor.girdiler(); });
        std::printf(
            "first level of %zu entries (%s locale%s): Dugum::oku %.1f ms, readdir+lstat %.1f ms (%zu), "
            "ratio %.2f; of it: names and kinds %.1f ms, nodes and sort %.1f ms\n",
            n1, yerel, tek ? ", one thread" : "", dugum, duz, n2, dugum / duz, girdiler, dugum - girdiler);
    }

    // A copy of 200,000 files in 200 folders (the 100,000 above among them).
    for (int i = 0; i < 100; ++i)
        Olcer::bosDosyalar(kok + QStringLiteral("/Agac/k%1").arg(i), 1000, "belge ");
    const auto [arama, find] =
        ortancalar([&] { (void)Arama::ara(kopya, QStringLiteral("hic-eslesmeyen"), [] { return false; }); },
                   [&] {
                       QProcess p;
                       p.start(QStringLiteral("find"),
                               {kok, QStringLiteral("-name"), QStringLiteral("*hic-eslesmeyen*")});
                       p.waitForFinished(-1);
                   });
    std::printf("name search over 200,000 files: Arama::ara %.1f ms, find -name %.1f ms, ratio %.2f\n", arama,
                find, arama / find);
    return 0;
}
