// The main window's costs.
//
// 1. Idle: the share of one core that the whole window process takes over a minute with the
//    overview shown, a set-up state folder with a history of copies and a result on record, and
//    the model's own 1.5 s poller running on the system clock (goal: below 1 %). Process CPU time
//    (every thread: the poller's worker included) over the wall time.
// 2. The log page opening a log of 100 MB: the tail of 500 lines read from its end, filtered and
//    put into the page's text, against `tail -n 500` of the same file into /dev/null (goal: at most
//    2x). Best of five runs each.
//
// Usage: pencere_bench [idle seconds, default 60] [log MiB, default 100] [work folder]

#include "bench/Olcer.h"
#include "app/model/Model.h"
#include "core/Dosya.h"
#include "core/Kopyalar.h"
#include "core/Yol.h"
#include "engine/YedekSonucu.h"
#include "ui/main/AnaPencere.h"
#include "ui/main/GunlukGorunumu.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

void durumKur() {
    Ayarlar a;
    a.diskUUID = QStringLiteral("0000-bench");
    a.kaynaklar = {QDir::homePath() + QStringLiteral("/Belgeler")};
    if (auto hata = a.kaydet()) {
        std::fprintf(stderr, "settings not written: %s\n", qPrintable(*hata));
        std::exit(1);
    }
    QJsonArray gecmis;
    const QDateTime simdi = QDateTime::currentDateTime();
    for (int i = 40; i >= 0; --i) {
        KopyaBilgisi k;
        k.ad = Kopyalar::yeniAd(simdi.addDays(-i));
        k.toplamBoyut = 4.2e10;
        k.dosyaSayisi = 120000;
        k.kaynaklar = std::map<QString, double>{{QStringLiteral("Belgeler"), 3e10},
                                                {QStringLiteral("Resimler"), 1.2e10}};
        gecmis.append(k.toJson());
    }
    Olcer::yaz(Kopyalar::gecmisYolu(), QJsonDocument(gecmis).toJson());
    YedekSonucu s;
    s.baslik = QStringLiteral("Backup completed");
    s.aciklama = QStringLiteral("Everything was copied.");
    s.yaz();
}

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("OMBREL_BILDIRIM_YOK", "1", 1);
    QApplication uygulama(argc, argv);
    const int saniye = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
    const int mib = argc > 2 ? std::max(1, std::atoi(argv[2])) : 100;
    QTemporaryDir gecici(argc > 3 ? QString::fromLocal8Bit(argv[3]) + QStringLiteral("/pencere-XXXXXX")
                                  : QDir::tempPath() + QStringLiteral("/pencere-XXXXXX"));
    if (!gecici.isValid()) {
        std::fprintf(stderr, "no work folder\n");
        return 1;
    }
    Olcer::ozelDurum(gecici.path());
    durumKur();

    // 1. Idle with the overview shown, and the model alone beside it (what the poller costs
    // without a window).
    for (const bool pencereli : {false, true}) {
        ModelOrtami o;
        o.tamDisk = [] { return true; };
        Model m(o);
        QMainWindow w;
        w.setCentralWidget(new AnaPencere(m));
        w.resize(1100, 720);
        if (pencereli) w.show();
        m.isleriBekle();
        // Settle: the first measurements and the first draw are not idle.
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 3000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
        const double cpu0 = Olcer::surecCpu();
        t.restart();
        QTimer::singleShot(saniye * 1000, &uygulama, &QCoreApplication::quit);
        uygulama.exec();
        const double cpu = Olcer::surecCpu() - cpu0, duvar = double(t.elapsed()) / 1000.0;
        std::printf("%s: %.3f s of CPU over %.1f s = %.3f %% of one core%s, %d ticks\n",
                    pencereli ? "idle window with the overview" : "the model alone", cpu, duvar,
                    100.0 * cpu / duvar, pencereli ? " (goal < 1 %)" : "", m.sayac());
    }

    // 2. The log page on a log of `mib` MiB.
    const QString gunluk = gecici.path() + QStringLiteral("/gunluk.log");
    {
        QFile f(gunluk);
        if (!f.open(QIODevice::WriteOnly)) return 1;
        QByteArray blok;
        for (int i = 0; i < 2000; ++i)
            blok += (i % 7 == 0 ? "2026-12-19 09:12:" + QByteArray::number(i % 60).rightJustified(2, '0') +
                                      " rsync: sent 1204 files, 3.1 GB, speedup is 42.1\n"
                                : "2026-12-19 09:12:" + QByteArray::number(i % 60).rightJustified(2, '0') +
                                      " Backup finished: 2026-12-19-091207, 1204 new, 12 changed files\n");
        const qint64 hedef = qint64(mib) * 1024 * 1024;
        while (f.size() < hedef)
            f.write(blok);
    }
    double sayfaEn = 1e9, tailEn = 1e9;
    QPlainTextEdit metin;
    int satir = 0;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer t;
        t.start();
        const QStringList son = Dosya::sonSatirlar(gunluk, Anlik::satirSiniri);
        const double okuma = double(t.nsecsElapsed()) / 1e6;
        GunlukGorunumu::doldur(&metin, GunlukGorunumu::gosterilen(son, {}, false, false), metin.palette());
        if (i == 0)
            std::printf("(reading the tail: %.2f ms, the page: %.2f ms)\n", okuma,
                        double(t.nsecsElapsed()) / 1e6 - okuma);
        sayfaEn = std::min(sayfaEn, double(t.nsecsElapsed()) / 1e6);
        satir = int(son.size());

        QProcess tail;
        tail.setStandardOutputFile(QStringLiteral("/dev/null"));
        t.restart();
        tail.start(QStringLiteral("/usr/bin/tail"), {QStringLiteral("-n"), QStringLiteral("500"), gunluk});
        tail.waitForFinished(-1);
        tailEn = std::min(tailEn, double(t.nsecsElapsed()) / 1e6);
    }
    std::printf(
        "log page on a %d MiB log: %d lines in %.2f ms; tail -n 500: %.2f ms; ratio %.2fx (goal <= 2x)\n",
        mib, satir, sayfaEn, tailEn, sayfaEn / tailEn);
    return 0;
}
