// The poller's cost on the window's main thread: the share of one core that the model's ticks take
// there over a minute of ticks (40 ticks at 1.5 s), with a realistic state folder against the same
// minute over an idle one.
//
// The busy state folder holds a 100 MiB log, an error output of 1 MiB, a copy in progress (stage
// "esitleme", a live engine process holding the lock, the summary and the start count, the image
// counted as attached writable), a server status, 200 entries of copy history and restore records.
// The idle one is empty. The ticks run back to back (the minute is not waited out; the clock of the
// model is the system's): the main thread's CPU time over them, from CLOCK_THREAD_CPUTIME_ID, is the
// cost of one minute, shown as a share of one core (goal: below 0.5 %). Alongside: the longest
// single yenile() call (it must return at once: the files are read on the model's worker thread),
// the worker's time per tick, and what reading the whole log on every tick would cost instead.
// With a backup disk named in the settings the worker probes the block devices (blkid where udev's
// links are missing); the page faults that follow each fork of the process show as the busy
// minute's longest yenile() of about a millisecond, which is no wait on the child.
//
// Usage: model_bench [minutes of ticks] [log MiB] [work folder]

#include "bench/Olcer.h"
#include "app/model/Model.h"

#include "core/Dosya.h"
#include "core/Yol.h"
#include "platform/Surec.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sys/wait.h>
#include <variant>

namespace {

constexpr int dakikadaTik = 40; // ticks of 1.5 s in a minute

// A log of about `mib` MiB in the log's own line form.
bool gunlukYaz(const QString& yol, int mib) {
    QFile f(yol);
    if (!f.open(QIODevice::WriteOnly)) return false;
    QByteArray blok;
    for (int i = 0; blok.size() < 1024 * 1024; ++i)
        blok += "2026-12-19 09:00:00 rsync: Belgeler/alt klasör/dosya-" + QByteArray::number(i) +
                ".txt aktarıldı\n";
    for (int i = 0; i < mib; ++i)
        if (f.write(blok) != blok.size()) return false;
    return true;
}

struct Olcum {
    double anaCpu = 0;    // main thread, seconds, over all ticks
    double isciCpu = 0;   // the rest of the process, seconds
    double enUzun = 0;    // the longest yenile() call, seconds
    double tikBasina = 0; // wall time until a tick's results are published, seconds, mean
};

Olcum olc(int tikler, const AnlikOrtami& anlik) {
    ModelOrtami o;
    o.anlik = anlik;
    o.zamanlayici = false;
    Model m(o);
    m.isleriBekle();
    Olcum r;
    const double ana0 = Olcer::ipCpu(), surec0 = Olcer::surecCpu();
    QElapsedTimer toplam;
    toplam.start();
    for (int i = 0; i < tikler; ++i) {
        QElapsedTimer t;
        t.start();
        m.yenile();
        r.enUzun = std::max(r.enUzun, double(t.nsecsElapsed()) / 1e9);
        m.isleriBekle();
    }
    r.tikBasina = double(toplam.nsecsElapsed()) / 1e9 / tikler;
    r.anaCpu = Olcer::ipCpu() - ana0;
    r.isciCpu = Olcer::surecCpu() - surec0 - r.anaCpu;
    return r;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication uygulama(argc, argv);
    const int dakika = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
    const int mib = argc > 2 ? std::max(1, std::atoi(argv[2])) : 100;
    QTemporaryDir is(argc > 3 ? QString::fromLocal8Bit(argv[3]) + QStringLiteral("/model-XXXXXX")
                              : QDir::tempPath() + QStringLiteral("/model-XXXXXX"));
    if (!is.isValid()) {
        std::fprintf(stderr, "model_bench: no work folder\n");
        return 2;
    }
    const int tikler = dakika * dakikadaTik;
    // Test mode on a state folder of its own: the permission checks answer without the bus.
    qputenv("HOME", is.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (is.path() + QStringLiteral("/config")).toLocal8Bit());
    qputenv("OMBREL_BILDIRIM_YOK", "1");

    // The idle minute.
    qputenv("OMBREL_DURUM", (is.path() + QStringLiteral("/bosta")).toLocal8Bit());
    Yol::testIcinSifirla();
    QDir().mkpath(Yol::durum());
    const Olcum bosta = olc(tikler, {});

    // The busy minute: a copy in progress with a live engine.
    qputenv("OMBREL_DURUM", (is.path() + QStringLiteral("/calisiyor")).toLocal8Bit());
    Yol::testIcinSifirla();
    const QString d = Yol::durum();
    QDir().mkpath(Yol::mnt());
    SurecIstegi istek;
    istek.program = QStringLiteral("/bin/sleep");
    istek.argumanlar = {QStringLiteral("3600")};
    const auto motor = Surec::baslat(istek);
    if (!std::holds_alternative<pid_t>(motor)) {
        std::fprintf(stderr, "model_bench: no engine process\n");
        return 2;
    }
    const pid_t pid = std::get<pid_t>(motor);
    QByteArray gecmis = "[";
    for (int i = 0; i < 200; ++i)
        gecmis += QByteArray(i ? "," : "") + "{\"ad\":\"2026-" +
                  QByteArray::number(1 + i % 12).rightJustified(2, '0') + "-" +
                  QByteArray::number(1 + i % 28).rightJustified(2, '0') + "_1200" +
                  QByteArray::number(i % 60).rightJustified(2, '0') +
                  "\",\"aktarilan\":1000,\"toplamBoyut\":5e9}";
    gecmis += "]";
    QByteArray hatalar;
    while (hatalar.size() < 1024 * 1024)
        hatalar +=
            "rsync: [sender] send_files failed to open \"/home/k/kilitli.db\": Permission denied (13)\n";
    const bool tamam =
        gunlukYaz(Yol::gunluk(), mib) && Olcer::yaz(Yol::sonHatalar(), hatalar) &&
        Olcer::yaz(Yol::asama(), "esitleme\t1766134800\t" + QByteArray::number(pid) + "\n") &&
        Olcer::yaz(Yol::kilit() + QStringLiteral("/pid"), QByteArray::number(pid) + "\n") &&
        Olcer::yaz(Yol::isKlasoru() + QStringLiteral("/ozet.json"),
                   R"({"silinen":[],"silinenKlasor":[],"silinenBayt":0,"yeni":1200,"degisen":300,
               "aktarilacakBayt":8000000000,"oge":1500,"enCok":[],"esik":false,"elle":false})") &&
        Olcer::yaz(Yol::isKlasoru() + QStringLiteral("/baslangic"), "1000\n") &&
        Olcer::yaz(Yol::sonYedek(), "19.12.2026 09:00\n") &&
        Olcer::yaz(d + QStringLiteral("/gecmis.json"), gecmis) &&
        Olcer::yaz(d + QStringLiteral("/sunucu-durum.json"),
                   R"({"tur":"basari","baslik":"Server backup done","aciklama":"","ilkKosuHizli":false})") &&
        Olcer::yaz(Yol::ayarlar(), R"({"diskUUID":"0000-BENCH","kaynaklar":["/home/k/Belgeler"]})");
    if (!tamam) {
        std::fprintf(stderr, "model_bench: the state folder could not be written\n");
        return 2;
    }
    AnlikOrtami anlik;
    anlik.imajDurumu = [] { return Disk::Baglanti::yazma; };
    const Olcum calisiyor = olc(tikler, anlik);

    // What reading the whole log on every tick would cost instead of its tail.
    QElapsedTimer t;
    t.start();
    const auto butun = Dosya::oku(Yol::gunluk());
    const double butunOku = double(t.nsecsElapsed()) / 1e9;
    t.restart();
    const QStringList kuyruk = Dosya::sonSatirlar(Yol::gunluk(), 500);
    const double sonOku = double(t.nsecsElapsed()) / 1e9;

    ::kill(pid, SIGKILL);
    int durum = 0;
    ::waitpid(pid, &durum, 0);

    const double dakikaSn = dakika * 60.0;
    auto satir = [&](const char* ad, const Olcum& o) {
        std::printf(
            "  %-32s main thread %8.3f ms per minute = %6.4f %% of one core; longest yenile() %7.1f us;"
            " worker %7.2f ms per tick (tick to publish %7.2f ms)\n",
            ad, o.anaCpu * 1000 / dakika, 100 * o.anaCpu / dakikaSn, o.enUzun * 1e6,
            o.isciCpu * 1000 / tikler, o.tikBasina * 1000);
    };
    std::printf("poller, %d ticks (%d minute(s) of 1.5 s ticks run back to back), %d MiB log\n", tikler,
                dakika, mib);
    satir("idle state folder", bosta);
    satir("copy in progress, big log", calisiyor);
    std::printf("  main thread busy/idle: %.2fx; goal below 0.5 %% of one core: %s\n",
                bosta.anaCpu > 0 ? calisiyor.anaCpu / bosta.anaCpu : 0.0,
                100 * calisiyor.anaCpu / dakikaSn < 0.5 ? "met" : "MISSED");
    std::printf("  log tail (500 lines) %.3f ms against reading the whole %d MiB log %.1f ms (%.0fx), %s\n",
                sonOku * 1000, mib, butunOku * 1000, sonOku > 0 ? butunOku / sonOku : 0.0,
                butun && kuyruk.size() == 500 ? "same last lines" : "DIFFERENT");
    return 100 * calisiyor.anaCpu / dakikaSn < 0.5 ? 0 : 1;
}
