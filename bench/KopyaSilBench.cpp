// Deleting an old dated copy (what thinning does) against `rm -rf` of an identical tree.
//
// A previous copy of N small files (default 100,000, in folders of 100) is made first; then two
// identical later copies, in which nine files in ten are hard links to the previous copy, as
// rsync --link-dest leaves unchanged files, and the rest new files. One is deleted with
// Kopyalar::sil, the other with /bin/rm -rf; the order alternates over the rounds.
//
// Usage: kopya_sil_bench [files] [rounds] [work folder]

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

namespace {

constexpr int klasorBasina = 100;

bool dosyaYaz(const std::string& yol, int no) {
    int fd = ::open(yol.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const std::string icerik = "dosya " + std::to_string(no) + "\n";
    bool tamam = ::write(fd, icerik.data(), icerik.size()) == static_cast<ssize_t>(icerik.size());
    ::close(fd);
    return tamam;
}

// The previous copy: `sayi` files in folders "k<i>/<j>".
bool oncekiYap(const std::string& kopya, int sayi) {
    if (::mkdir(kopya.c_str(), 0755) != 0) return false;
    for (int i = 0; i < sayi; ++i) {
        const std::string klasor = kopya + "/k" + std::to_string(i / klasorBasina);
        if (i % klasorBasina == 0 && ::mkdir(klasor.c_str(), 0755) != 0) return false;
        if (!dosyaYaz(klasor + "/d" + std::to_string(i % klasorBasina), i)) return false;
    }
    return true;
}

// A later copy with the same layout: every tenth file new, the others hard links to `onceki`.
bool sonrakiYap(const std::string& kopya, const std::string& onceki, int sayi) {
    if (::mkdir(kopya.c_str(), 0755) != 0) return false;
    for (int i = 0; i < sayi; ++i) {
        const std::string alt = "/k" + std::to_string(i / klasorBasina);
        if (i % klasorBasina == 0 && ::mkdir((kopya + alt).c_str(), 0755) != 0) return false;
        const std::string ad = alt + "/d" + std::to_string(i % klasorBasina);
        bool tamam =
            i % 10 == 0 ? dosyaYaz(kopya + ad, -i) : ::link((onceki + ad).c_str(), (kopya + ad).c_str()) == 0;
        if (!tamam) return false;
    }
    return true;
}

} // namespace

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
    if (!oncekiYap(onceki, sayi)) {
        std::perror("kopya_sil_bench: previous copy");
        return 2;
    }

    double silSuresi = 0, rmSuresi = 0;
    for (int t = 0; t < tur; ++t) {
        const QString ad = QStringLiteral("2024-01-02_%1").arg(t, 6, 10, QLatin1Char('0'));
        const std::string a = k + "/" + ad.toStdString();
        const std::string b = k + "/rm-" + std::to_string(t);
        if (!sonrakiYap(a, onceki, sayi) || !sonrakiYap(b, onceki, sayi)) {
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
