// The finishing step's compaction measure with a growing number of kept copies, against the walk
// of the whole image (`du -sk` before and after) that it would otherwise take.
//
// An image folder is filled with dated copies of N small files each (default 2,000, in folders of
// 100), nine files in ten hard links to the copy before, as rsync --link-dest leaves them. At 10 and
// then at 100 copies, Disk::sikistirOlc and two runs of /usr/bin/du -sk over the image are timed
// (the best of the rounds). The measure must stay flat as the copies grow; du grows with them.
//
// Usage: sikistirma_bench [files per copy] [rounds] [work folder]

#include "bench/KopyaAgaci.h"
#include "core/Ayarlar.h"
#include "core/DiskImaj.h"
#include "core/Komut.h"
#include "core/Yol.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

template <typename F> double enIyi(int tur, F islem) {
    double en = 1e300;
    for (int t = 0; t < tur; ++t) {
        QElapsedTimer s;
        s.start();
        islem();
        en = std::min(en, static_cast<double>(s.nsecsElapsed()) / 1e9);
    }
    return en;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication uygulama(argc, argv);
    const int sayi = argc > 1 ? std::atoi(argv[1]) : 2000;
    const int tur = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    QTemporaryDir is(argc > 3 ? QString::fromLocal8Bit(argv[3]) + QStringLiteral("/sikistirma-XXXXXX")
                              : QDir::tempPath() + QStringLiteral("/sikistirma-XXXXXX"));
    if (!is.isValid() || sayi <= 0) {
        std::fprintf(stderr, "sikistirma_bench: no work folder or a bad file count\n");
        return 2;
    }
    // A state folder of its own and the test password, so that the password check passes here.
    qputenv("OMBREL_DURUM", (is.path() + QStringLiteral("/durum")).toLocal8Bit());
    qputenv("OMBREL_TEST_PAROLA", "bench");
    Yol::testIcinSifirla();
    const QString imaj = is.path() + QStringLiteral("/Ombrel.gocryptfs");
    const std::string kok = (imaj + QStringLiteral("/yedekler")).toStdString();
    if (!QDir().mkpath(QString::fromStdString(kok))) {
        std::perror("sikistirma_bench: image folder");
        return 2;
    }
    const Ayarlar ayarlar;

    std::printf("compaction measure of an image with %d files per copy (9 in 10 hard links), best of %d\n",
                sayi, tur);
    std::string onceki;
    int yapilan = 0;
    double olcum[2] = {0, 0}, du[2] = {0, 0};
    const int hedefler[2] = {10, 100};
    for (int h = 0; h < 2; ++h) {
        for (; yapilan < hedefler[h]; ++yapilan) {
            const std::string kopya = kok + "/2024-01-01_" + std::to_string(100000 + yapilan);
            if (!KopyaAgaci::yap(kopya, onceki, sayi, yapilan)) {
                std::perror("sikistirma_bench: copy");
                return 2;
            }
            onceki = kopya;
        }
        ::sync();
        olcum[h] = enIyi(tur, [&] {
            if (!Disk::sikistirOlc(imaj, ayarlar).tamam) {
                std::fprintf(stderr, "sikistirma_bench: the measure failed\n");
                std::exit(1);
            }
        });
        du[h] = enIyi(tur, [&] {
            for (int i = 0; i < 2; ++i)
                if (komut(QStringLiteral("/usr/bin/du"), {QStringLiteral("-sk"), imaj}).kod != 0) {
                    std::fprintf(stderr, "sikistirma_bench: du failed\n");
                    std::exit(1);
                }
        });
        std::printf("  %3d copies: sikistirOlc %10.6f s   du -sk twice %8.3f s\n", hedefler[h], olcum[h],
                    du[h]);
    }
    std::printf("  growth 10 -> 100 copies: sikistirOlc %6.2fx   du -sk twice %6.2fx\n", olcum[1] / olcum[0],
                du[1] / du[0]);
    std::printf("  ratio sikistirOlc / du at 100 copies %10.6f\n", olcum[1] / du[1]);
    return 0;
}
