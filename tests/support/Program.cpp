#include "tests/support/Program.h"

#include "core/Komut.h"
#include "platform/Surec.h"
#include "platform/YolKodu.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

QString ombrelYolu() {
    return QStringLiteral(OMBREL_CALISTIRILABILIR_YOLU);
}

namespace {

// Reads what the pipe holds now; true once it reached the end of file.
bool oku(int fd, QByteArray& hedef) {
    char tampon[65536];
    for (;;) {
        const ssize_t n = ::read(fd, tampon, sizeof tampon);
        if (n > 0) {
            hedef.append(tampon, n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        return n == 0; // true at end of file; false when nothing more is there for now
    }
}

} // namespace

// The arguments are encoded by YolKodu, so that a name carried with escaped bytes reaches the program
// as those bytes; QProcess would turn them into U+FFFD.
ProgramSonucu programCalistir(const ProgramIstegi& istek) {
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    for (auto it = istek.ortam.begin(); it != istek.ortam.end(); ++it) {
        if (it.value())
            e.insert(it.key(), *it.value());
        else
            e.remove(it.key());
    }
    ProgramSonucu s;
    int girdi[2], cikti[2], hata[2], uyan[2];
    if (::pipe2(girdi, O_CLOEXEC) != 0) return s;
    if (::pipe2(cikti, O_CLOEXEC | O_NONBLOCK) != 0) return s;
    if (::pipe2(hata, O_CLOEXEC | O_NONBLOCK) != 0) return s;
    if (::pipe2(uyan, O_CLOEXEC) != 0) return s;
    // Spawned here rather than through Surec, which keeps the test password from every child: the
    // program under test must get it.
    std::vector<QByteArray> tutucu{YolKodu::bayt(istek.program.isEmpty() ? ombrelYolu() : istek.program)};
    for (const QString& a : istek.argumanlar)
        tutucu.push_back(YolKodu::bayt(a));
    const std::size_t argSayisi = tutucu.size();
    for (const QString& d : e.toStringList())
        tutucu.push_back(YolKodu::bayt(d));
    std::vector<char*> argv, envp;
    for (std::size_t i = 0; i < tutucu.size(); ++i)
        (i < argSayisi ? argv : envp).push_back(tutucu[i].data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, girdi[0], 0);
    posix_spawn_file_actions_adddup2(&fa, cikti[1], 1);
    posix_spawn_file_actions_adddup2(&fa, hata[1], 2);
    // Every signal at its default and none blocked, whatever this process set for itself.
    posix_spawnattr_t at;
    posix_spawnattr_init(&at);
    sigset_t hepsi, bos;
    sigfillset(&hepsi);
    sigemptyset(&bos);
    posix_spawnattr_setsigdefault(&at, &hepsi);
    posix_spawnattr_setsigmask(&at, &bos);
    posix_spawnattr_setflags(&at, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t pid = -1;
    const int r = ::posix_spawn(&pid, argv[0], &fa, &at, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&at);
    for (int fd : {girdi[0], cikti[1], hata[1]})
        ::close(fd);
    if (r != 0) {
        for (int fd : {girdi[1], cikti[0], hata[0], uyan[0], uyan[1]})
            ::close(fd);
        return s;
    }
    std::thread yazici(boruyaYaz, girdi[1], istek.girdi);
    // The end of the child, not the end of its pipes, ends the wait: a daemon it started may hold them.
    std::thread bekleyici([&] {
        Surec::bitisiBekle(pid);
        (void)!::write(uyan[1], "x", 1);
    });
    const QDeadlineTimer son(istek.zamanAsimiMs);
    bool bitti = false, zamanDoldu = false;
    bool ciktiSonu = false, hataSonu = false;
    while (!bitti) {
        pollfd p[3] = {{uyan[0], POLLIN, 0},
                       {ciktiSonu ? -1 : cikti[0], POLLIN, 0},
                       {hataSonu ? -1 : hata[0], POLLIN, 0}};
        const int n = ::poll(p, 3, static_cast<int>(son.remainingTime()));
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) {
            zamanDoldu = true;
            Surec::sinyal(pid, SIGKILL);
            break;
        }
        if (p[1].revents) ciktiSonu = oku(cikti[0], s.cikti);
        if (p[2].revents) hataSonu = oku(hata[0], s.hata);
        bitti = p[0].revents != 0;
    }
    bekleyici.join();
    oku(cikti[0], s.cikti);
    oku(hata[0], s.hata);
    const int kod = Surec::topla(pid);
    yazici.join();
    for (int fd : {cikti[0], hata[0], uyan[0], uyan[1]})
        ::close(fd);
    if (zamanDoldu) return ProgramSonucu{};
    s.kod = kod;
    return s;
}

ProgramSonucu ombrel(const QStringList& argumanlar, QHash<QString, std::optional<QString>> ortam) {
    ProgramIstegi istek;
    istek.argumanlar = argumanlar;
    istek.ortam = std::move(ortam);
    return programCalistir(istek);
}

pid_t cocukSurec(pid_t ebeveyn, const QByteArray& ad) {
    for (const QString& d : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(QStringLiteral("/proc/") + d + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly)) continue;
        const QByteArray satir = stat.readAll();
        // The name in parentheses may hold blanks; the state and the parent's id follow the last ')'.
        const qsizetype bas = satir.indexOf('('), son = satir.lastIndexOf(')');
        if (bas < 0 || son < bas) continue;
        const QList<QByteArray> alanlar = satir.mid(son + 2).split(' ');
        if (satir.mid(bas + 1, son - bas - 1) == ad && alanlar.size() > 1 && alanlar[1].toInt() == ebeveyn)
            return d.toInt();
    }
    return -1;
}

pid_t arkadaBaslat(const QStringList& argumanlar) {
    QList<QByteArray> baytlar{YolKodu::bayt(ombrelYolu())};
    for (const QString& a : argumanlar)
        baytlar << YolKodu::bayt(a);
    std::vector<char*> argv;
    for (QByteArray& b : baytlar)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    const pid_t p = ::fork();
    if (p == 0) {
        ::setpgid(0, 0);
        ::execve(argv[0], argv.data(), environ);
        ::_exit(127);
    }
    return p;
}

bool bekleVeyaBitsin(pid_t pid, const std::function<bool()>& kosul) {
    for (;;) {
        if (kosul()) return true;
        int durum = 0;
        if (::waitpid(pid, &durum, WNOHANG) == pid) return kosul();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}
