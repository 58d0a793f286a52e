// Deleting an old dated copy (what thinning does) against `rm -rf` of an identical tree.
//
// A previous copy of N small files (default 100,000, in folders of 100) is made first; then two
// identical later copies, in which nine files in ten are hard links to the previous copy, as
// rsync --link-dest leaves unchanged files, and the rest new files. One is deleted with
// Kopyalar::sil, the other with /bin/rm -rf; the order alternates over the rounds.
//
// Usage: kopya_sil_bench [files] [rounds] [work folder]

#include "bench/KopyaAgaci.h"
#include "core/Kopyalar.h"
#include "core/Komut.h"
#include "core/Yol.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char** argv) {
    QCoreApplication uygulama(argc, argv);
    const int sayi = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int tur = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    QTemporaryDir is(argc > 3 ? QString::fromLocal8Bit(argv[3]) + QStringLiteral("/kopya-sil-XXXXXX")
                              : QDir::tempPath() + QStringLiteral("/kopya-sil-XXXXXX"));
    if (!is.isValid() || sayi <= 0) {
        std::fprintf(stderr, "kopya_sil_bench: no work folder or a bad file count\n");
        return 2;
    }
    // A state folder of its own, so that the statistics files Kopyalar::sil removes are ours.
    qputenv("OMBREL_DURUM", is.path().toLocal8Bit());
    Yol::testIcinSifirla();
    const QString kok = Yol::yedekler();
    QDir().mkpath(kok);
    const std::string k = kok.toStdString();
    const std::string onceki = k + "/2024-01-01_000000";
    if (!KopyaAgaci::yap(onceki, std::string(), sayi, 0)) {
        std::perror("kopya_sil_bench: previous copy");
        return 2;
    }

    double silSuresi = 0, rmSuresi = 0;
    for (int t = 0; t < tur; ++t) {
        const QString ad = QStringLiteral("2024-01-02_%1").arg(t, 6, 10, QLatin1Char('0'));
        const std::string a = k + "/" + ad.toStdString();
        const std::string b = k + "/rm-" + std::to_string(t);
        if (!KopyaAgaci::yap(a, onceki, sayi, 10) || !KopyaAgaci::yap(b, onceki, sayi, 10)) {
            std::perror("kopya_sil_bench: later copy");
            return 2;
        }
        ::sync();
        auto olcSil = [&] {
            QElapsedTimer s;
            s.start();
            if (auto h = Kopyalar::sil(ad, kok)) {
                std::fprintf(stderr, "kopya_sil_bench: %s\n", qPrintable(h->mesaj));
                std::exit(1);
            }
            silSuresi += static_cast<double>(s.nsecsElapsed()) / 1e9;
        };
        auto olcRm = [&] {
            QElapsedTimer s;
            s.start();
            Sonuc r = komut(QStringLiteral("/bin/rm"), {QStringLiteral("-rf"), QString::fromStdString(b)});
            if (r.kod != 0) {
                std::fprintf(stderr, "kopya_sil_bench: rm failed (%d)\n", r.kod);
                std::exit(1);
            }
            rmSuresi += static_cast<double>(s.nsecsElapsed()) / 1e9;
        };
        if (t % 2 == 0) {
            olcSil();
            olcRm();
        } else {
            olcRm();
            olcSil();
        }
        if (QDir(QString::fromStdString(a)).exists() || QDir(QString::fromStdString(b)).exists()) {
            std::fprintf(stderr, "kopya_sil_bench: a tree was left behind\n");
            return 1;
        }
    }
    std::printf("deleting a copy of %d files (9 in 10 hard links), %d round(s)\n", sayi, tur);
    std::printf("  Kopyalar::sil  %8.3f s per copy\n", silSuresi / tur);
    std::printf("  /bin/rm -rf    %8.3f s per copy\n", rmSuresi / tur);
    std::printf("  ratio sil / rm %8.2f\n", silSuresi / rmSuresi);
    return 0;
}
