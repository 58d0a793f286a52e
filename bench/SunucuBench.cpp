// A server backup of 20,000 small files through our runner (Restic::calistir with the arguments of
// the server run's stages) against the same restic command line started directly, for a first run
// into a fresh repository and for an unchanged run after it. The repository is reached through a
// local sftp-server as the SFTP transport, so neither network nor root is needed. restic asks this
// very program for the password, as it asks the application: started with "--depo-parolasi <depo>"
// it prints the password kept in the file named by SUNUCU_BENCH_PAROLA. Each measurement is taken
// three times after one unmeasured warm-up run; the medians and their ratio are printed.

#include "core/SunucuAyari.h"
#include "core/Yol.h"
#include "core/Deneme.h"
#include "server/Restic.h"
#include "server/SunucuYedek.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

const QString sistemRestici = QStringLiteral("/usr/bin/restic");
const QString sftpSunucusu = QStringLiteral("/usr/lib/openssh/sftp-server");
constexpr const char* parolaDegiskeni = "SUNUCU_BENCH_PAROLA";
constexpr int dosyaSayisi = 20000;
constexpr int klasorBasina = 100;
constexpr int tekrar = 3;

// The password command's side: the password file's first line on standard output.
int parolaVer() {
    const char* dosya = std::getenv(parolaDegiskeni);
    if (!dosya) return 1;
    FILE* f = std::fopen(dosya, "r");
    if (!f) return 1;
    char tampon[256];
    const bool okundu = std::fgets(tampon, sizeof tampon, f) != nullptr;
    std::fclose(f);
    if (!okundu) return 1;
    std::fputs(tampon, stdout);
    return 0;
}

// The tree: 200 folders of 100 files, sizes mostly under 4 KiB, some up to 32 KiB, a few up to
// 256 KiB; half of every file is random, half repeats, so that compression has some work.
qint64 agacYaz(const QString& kok) {
    QRandomGenerator rnd(20240601);
    qint64 toplam = 0;
    QByteArray veri;
    for (int i = 0; i < dosyaSayisi; ++i) {
        const QString klasor =
            kok + QStringLiteral("/k%1/a%2").arg(i / (klasorBasina * 10)).arg(i / klasorBasina);
        if (i % klasorBasina == 0) QDir().mkpath(klasor);
        const quint32 secim = rnd.bounded(100);
        const int boyut = secim < 80   ? int(rnd.bounded(4096))
                          : secim < 98 ? 4096 + int(rnd.bounded(28 * 1024))
                                       : 32 * 1024 + int(rnd.bounded(224 * 1024));
        veri.resize(boyut);
        const int rastgele = boyut / 2 / 4 * 4;
        if (rastgele > 0) rnd.fillRange(reinterpret_cast<quint32*>(veri.data()), rastgele / 4);
        for (int j = rastgele; j < boyut; ++j)
            veri[j] = char('a' + j % 23);
        QFile f(klasor + QStringLiteral("/d%1.dat").arg(i));
        if (!f.open(QIODevice::WriteOnly) || f.write(veri) != boyut) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(f.fileName()));
            return -1;
        }
        toplam += boyut;
    }
    return toplam;
}

// What a backup reported in its summary line.
struct Ozet {
    int yeni = -1, degismeyen = -1;
};

void ozetOku(const QString& satir, std::optional<Ozet>& ozet) {
    if (!satir.contains(QLatin1String("\"summary\""))) return;
    const QJsonObject o = QJsonDocument::fromJson(satir.toUtf8()).object();
    if (o.value(QLatin1String("message_type")).toString() != QLatin1String("summary")) return;
    ozet = Ozet{o.value(QLatin1String("files_new")).toInt(-1),
                o.value(QLatin1String("files_unmodified")).toInt(-1)};
}

struct Olcum {
    double saniye = 0;
    int kod = -1;
    std::optional<Ozet> ozet;
    QString hata;
};

using Saat = std::chrono::steady_clock;

double gecen(Saat::time_point bas) {
    return std::chrono::duration<double>(Saat::now() - bas).count();
}

// Through our runner, in line mode as the server run reads the progress.
Olcum runnerIle(const SunucuAyari& ayar, const QStringList& arg) {
    Olcum o;
    const auto bas = Saat::now();
    const Sonuc s = Restic::calistir(ayar, arg, [&](const QString& satir) { ozetOku(satir, o.ozet); });
    o.saniye = gecen(bas);
    o.kod = s.kod;
    o.hata = s.cikti;
    return o;
}

// restic started directly with posix_spawn: the same argument list, standard input the null device,
// the RESTIC_* variables removed as our runner removes them, standard output read to its end.
Olcum dogrudan(const QStringList& tumu, const QString& hataDosyasi) {
    Olcum o;
    std::vector<QByteArray> argTutucu{QFile::encodeName(sistemRestici)};
    for (const QString& a : tumu)
        argTutucu.push_back(a.toUtf8());
    std::vector<char*> argv;
    for (QByteArray& a : argTutucu)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (char** e = environ; *e; ++e) {
        const char* d = *e;
        bool at = false;
        for (const char* ad : {"RESTIC_PASSWORD=", "RESTIC_PASSWORD_FILE=", "RESTIC_PASSWORD_COMMAND=",
                               "RESTIC_REPOSITORY=", "RESTIC_REPOSITORY_FILE="})
            at = at || std::strncmp(d, ad, std::strlen(ad)) == 0;
        if (!at) envp.push_back(*e);
    }
    envp.push_back(nullptr);

    int boru[2];
    if (::pipe2(boru, O_CLOEXEC) != 0) {
        o.hata = QString::fromLocal8Bit(std::strerror(errno));
        return o;
    }
    const QByteArray hataYolu = QFile::encodeName(hataDosyasi);
    posix_spawn_file_actions_t eylem;
    posix_spawn_file_actions_init(&eylem);
    posix_spawn_file_actions_addopen(&eylem, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&eylem, boru[1], 1);
    posix_spawn_file_actions_addopen(&eylem, 2, hataYolu.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);

    const auto bas = Saat::now();
    pid_t pid = -1;
    const int r = ::posix_spawn(&pid, argv[0], &eylem, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&eylem);
    ::close(boru[1]);
    if (r != 0) {
        ::close(boru[0]);
        o.hata = QString::fromLocal8Bit(std::strerror(r));
        return o;
    }
    QByteArray tampon;
    char parca[65536];
    for (;;) {
        const ssize_t n = ::read(boru[0], parca, sizeof parca);
        if (n > 0) {
            tampon.append(parca, n);
            qsizetype lf;
            while ((lf = tampon.indexOf('\n')) >= 0) {
                ozetOku(QString::fromUtf8(tampon.constData(), lf), o.ozet);
                tampon.remove(0, lf + 1);
            }
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        break;
    }
    ::close(boru[0]);
    int durum = 0;
    while (::waitpid(pid, &durum, 0) < 0 && errno == EINTR) {
    }
    o.saniye = gecen(bas);
    if (!tampon.isEmpty()) ozetOku(QString::fromUtf8(tampon), o.ozet);
    o.kod = WIFEXITED(durum) ? WEXITSTATUS(durum) : 128 + WTERMSIG(durum);
    QFile f(hataDosyasi);
    if (f.open(QIODevice::ReadOnly)) o.hata = QString::fromUtf8(f.readAll());
    return o;
}

double ortanca(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// A backup must have succeeded and seen the whole tree as new (first run) or unchanged.
bool dogru(const Olcum& o, bool ilk, const char* ne) {
    const bool tamam = o.kod == 0 && o.ozet && (ilk ? o.ozet->yeni : o.ozet->degismeyen) == dosyaSayisi;
    if (!tamam)
        std::fprintf(stderr, "%s: exit %d, files %s %d\n%s\n", ne, o.kod, ilk ? "new" : "unmodified",
                     o.ozet ? (ilk ? o.ozet->yeni : o.ozet->degismeyen) : -1, qPrintable(o.hata.trimmed()));
    return tamam;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--depo-parolasi") == 0) return parolaVer();

    if (!QFileInfo(sistemRestici).isExecutable()) {
        std::printf("skipped: restic is not installed at %s (Debian package restic)\n",
                    qPrintable(sistemRestici));
        return 0;
    }
    if (!QFileInfo(sftpSunucusu).isExecutable()) {
        std::printf("skipped: sftp-server is not installed at %s (Debian package openssh-sftp-server)\n",
                    qPrintable(sftpSunucusu));
        return 0;
    }

    QTemporaryDir gecici(QDir::tempPath() + QStringLiteral("/sunucu-bench-XXXXXX"));
    if (!gecici.isValid()) {
        std::fprintf(stderr, "cannot create a temporary folder\n");
        return 1;
    }
    const QString kok = gecici.path();
    // Test mode (a state folder of our own) lets the transport be the local sftp-server.
    qputenv("OMBREL_DURUM", QFile::encodeName(kok + QStringLiteral("/durum")));
    qputenv("OMBREL_RESTIC", QFile::encodeName(sistemRestici));
    qputenv("OMBREL_SFTP_KOMUT", QFile::encodeName(sftpSunucusu));
    const QString parolaDosyasi = kok + QStringLiteral("/parola");
    qputenv(parolaDegiskeni, QFile::encodeName(parolaDosyasi));
    Deneme::testIcinSifirla();
    Yol::testIcinSifirla();
    QDir().mkpath(Yol::durum());
    {
        QFile f(parolaDosyasi);
        if (!f.open(QIODevice::WriteOnly) || f.write("bench parolası\n") < 0) return 1;
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    // The server run writes the exclusion file before its stages; here with no pattern.
    QDir().mkpath(QFileInfo(SunucuYedek::haricDosyasi()).absolutePath());
    {
        QFile f(SunucuYedek::haricDosyasi());
        if (!f.open(QIODevice::WriteOnly) || f.write(SunucuYedek::haricMetni({}).toUtf8()) < 0) return 1;
    }

    const QString kaynak = kok + QStringLiteral("/kaynak");
    const auto agacBas = Saat::now();
    const qint64 toplam = agacYaz(kaynak);
    if (toplam < 0) return 1;
    std::printf("tree: %d files, %.1f MiB, written in %.1f s\n", dosyaSayisi, double(toplam) / (1 << 20),
                gecen(agacBas));

    int depoNo = 0;
    auto yeniDepo = [&]() -> std::optional<SunucuAyari> {
        SunucuAyari a;
        a.adres = QStringLiteral("yedek@sunucu.example");
        a.depoYolu = kok + QStringLiteral("/depo-%1").arg(++depoNo);
        a.host = QStringLiteral("bench-makine");
        const Sonuc s = Restic::calistir(a, {QStringLiteral("init")});
        if (s.kod != 0) {
            std::fprintf(stderr, "restic init: exit %d\n%s\n", s.kod, qPrintable(s.cikti.trimmed()));
            return std::nullopt;
        }
        return a;
    };
    // The arguments of the server run's full stage.
    auto yedekArg = [&](const SunucuAyari& a) {
        QStringList arg{QStringLiteral("backup"), QStringLiteral("--tag"), QStringLiteral("tam")};
        arg << SunucuYedek::ortakArgumanlar(a, 0, false) << QStringLiteral("--") << kaynak;
        return arg;
    };
    const QString hataDosyasi = kok + QStringLiteral("/restic-hata.txt");

    bool hepsiDogru = true;
    // One unmeasured run first: the tree's metadata and restic's program pages come into memory and
    // the cache folder is made, costs that would otherwise fall on whichever side goes first.
    {
        const auto a = yeniDepo();
        if (!a) return 1;
        const Olcum isinma = dogrudan(Restic::secenekler(*a) + yedekArg(*a), hataDosyasi);
        hepsiDogru = dogru(isinma, true, "warm-up") && hepsiDogru;
        QDir(a->depoYolu).removeRecursively();
    }

    std::vector<double> ilkRunner, ilkDogrudan, ayniRunner, ayniDogrudan;
    for (int t = 0; t < tekrar; ++t) {
        // The order alternates so that a warm or cold page cache favours neither side.
        for (int yan = 0; yan < 2; ++yan) {
            const bool runner = (t + yan) % 2 == 0;
            const auto a = yeniDepo();
            if (!a) return 1;
            const QStringList arg = yedekArg(*a);
            const QStringList tumu = Restic::secenekler(*a) + arg;
            const char* ad = runner ? "runner" : "direct";
            const Olcum ilk = runner ? runnerIle(*a, arg) : dogrudan(tumu, hataDosyasi);
            hepsiDogru = dogru(ilk, true, ad) && hepsiDogru;
            const Olcum ayni = runner ? runnerIle(*a, arg) : dogrudan(tumu, hataDosyasi);
            hepsiDogru = dogru(ayni, false, ad) && hepsiDogru;
            (runner ? ilkRunner : ilkDogrudan).push_back(ilk.saniye);
            (runner ? ayniRunner : ayniDogrudan).push_back(ayni.saniye);
            std::printf("  round %d %s: first %.2f s, unchanged %.2f s\n", t + 1, ad, ilk.saniye,
                        ayni.saniye);
            std::fflush(stdout);
            QDir(a->depoYolu).removeRecursively();
        }
    }

    const double ir = ortanca(ilkRunner), id = ortanca(ilkDogrudan);
    const double ar = ortanca(ayniRunner), ad = ortanca(ayniDogrudan);
    std::printf("first run:     runner %.2f s, direct %.2f s, ratio %.3f (goal: within 1.1)\n", ir, id,
                ir / id);
    std::printf("unchanged run: runner %.2f s, direct %.2f s, ratio %.3f (goal: within 1.1)\n", ar, ad,
                ar / ad);
    // The shortest runs as well: on a busy machine they show the programs' own cost best.
    const auto enAz = [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); };
    std::printf("shortest:      first %.2f / %.2f s (ratio %.3f), unchanged %.2f / %.2f s (ratio %.3f)\n",
                enAz(ilkRunner), enAz(ilkDogrudan), enAz(ilkRunner) / enAz(ilkDogrudan), enAz(ayniRunner),
                enAz(ayniDogrudan), enAz(ayniRunner) / enAz(ayniDogrudan));
    std::printf("medians of %d runs each (runner / direct)\n", tekrar);
    return hepsiDogru ? 0 : 1;
}
