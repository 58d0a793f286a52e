// Versions of one file across 200 dated copies against a plain lstat of the same 200 paths.
// The copies hard-link every unchanged file to the copy before, as the backup does; the measured
// file changes (a new inode) in every 10th copy. Prints both times and their ratio.

#include "core/GeriYukle.h"
#include "core/Kopyalar.h"
#include "core/Yol.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kopyaSayisi = 200;
constexpr int tekrar = 200;
const QString rel = QStringLiteral("Belgeler/proje/alt/rapor.txt");

void yaz(const QString& yol, const QByteArray& icerik) {
    QDir().mkpath(yol.section(QLatin1Char('/'), 0, -2));
    QFile f(yol);
    if (f.open(QIODevice::WriteOnly)) f.write(icerik);
}

template <class F> double enKisa(F islem) {
    std::vector<double> sureler;
    for (int i = 0; i < tekrar; ++i) {
        auto bas = std::chrono::steady_clock::now();
        islem();
        sureler.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - bas).count());
    }
    std::sort(sureler.begin(), sureler.end());
    return sureler[sureler.size() / 2];
}

} // namespace

int main() {
    QTemporaryDir gecici(QDir::tempPath() + QStringLiteral("/surumler-bench-XXXXXX"));
    qputenv("OMBREL_DURUM", gecici.path().toLocal8Bit());
    Yol::testIcinSifirla();
    const QString yedekler = Yol::yedekler();

    // The first copy: a small tree; later copies hard-link every file of the copy before.
    const QStringList dosyalar = {QStringLiteral("Belgeler/a.txt"), QStringLiteral("Belgeler/proje/b.txt"),
                                  QStringLiteral("Belgeler/proje/alt/c.txt"), rel};
    QDateTime an(QDate(2024, 1, 1), QTime(0, 0), Qt::LocalTime);
    QString onceki;
    std::vector<QByteArray> yollar;
    for (int i = 0; i < kopyaSayisi; ++i) {
        const QString ad = Kopyalar::yeniAd(an.addSecs(3600LL * i));
        const QString kok = yedekler + QLatin1Char('/') + ad;
        for (const QString& d : dosyalar) {
            const QString hedef = kok + QLatin1Char('/') + d;
            QDir().mkpath(hedef.section(QLatin1Char('/'), 0, -2));
            const bool degisti = d == rel && i % 10 == 0;
            if (onceki.isEmpty() || degisti)
                yaz(hedef, QByteArray::number(i));
            else if (::link(QFile::encodeName(onceki + QLatin1Char('/') + d).constData(),
                            QFile::encodeName(hedef).constData()) != 0) {
                std::perror("link");
                return 1;
            }
        }
        onceki = kok;
        yollar.push_back(QFile::encodeName(kok + QLatin1Char('/') + rel));
    }

    // A cold call first (the copies just made are listed afresh), then the copy set settles: the
    // version panel asks again and again while no copy is added.
    qsizetype surumSayisi = 0;
    auto soguk = std::chrono::steady_clock::now();
    surumSayisi = GeriYukle::surumler(rel).size();
    const double sogukSure =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - soguk).count();
    ::sleep(3);
    const double surumSuresi = enKisa([&] { surumSayisi = GeriYukle::surumler(rel).size(); });
    int bulunan = 0;
    const double lstatSuresi = enKisa([&] {
        bulunan = 0;
        struct stat s {};
        for (const QByteArray& y : yollar)
            bulunan += ::lstat(y.constData(), &s) == 0;
    });
    std::printf("surumler: %d copies, %lld versions, median %.1f us\n", kopyaSayisi,
                static_cast<long long>(surumSayisi), surumSuresi);
    std::printf("lstat:    %d paths, %d found, median %.1f us\n", kopyaSayisi, bulunan, lstatSuresi);
    std::printf("surumler, first call on a just-changed copy set: %.1f us\n", sogukSure);
    std::printf("ratio surumler/lstat: %.2f (goal: at most 2)\n", surumSuresi / lstatSuresi);
    return surumSayisi == kopyaSayisi / 10 ? 0 : 1;
}
