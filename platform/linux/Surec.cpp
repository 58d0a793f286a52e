#include "platform/Surec.h"

#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <linux/close_range.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <time.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace Surec {

namespace {

QString hataMetni(int no) {
    return QString::fromLocal8Bit(std::strerror(no));
}

// posix_spawn cannot arm a death signal, so a child that wants one is started by fork and exec with
// the same inheritance: default dispositions, an empty mask, only the three standard descriptors.
// Between fork and exec only system calls run (the process has other threads). A failure before
// exec reaches the parent as the errno on a pipe that exec closes.
std::variant<pid_t, QString> catallaBaslat(const SurecIstegi& istek, const char* program, char** argv,
                                           char** ortam) {
    int hataBoru[2];
    if (::pipe2(hataBoru, O_CLOEXEC) != 0) return hataMetni(errno);
    const QByteArray klasor = istek.klasor.toLocal8Bit();
    const int hedefler[3] = {istek.girdi, istek.cikti, istek.hata};
    const std::vector<int> ek(istek.ekler.begin(), istek.ekler.end());
    const int ekler = static_cast<int>(ek.size());
    const pid_t ebeveyn = ::getpid();
    sigset_t hepsi, eski;
    sigfillset(&hepsi);
    // No handler of ours may run in the child before its dispositions are reset.
    pthread_sigmask(SIG_SETMASK, &hepsi, &eski);
    const pid_t pid = ::fork();
    if (pid == 0) {
        auto dus = [&](int no) {
            (void)!::write(hataBoru[1], &no, sizeof no);
            ::_exit(127);
        };
        struct sigaction varsayilan {};
        varsayilan.sa_handler = SIG_DFL;
        for (int i = 1; i < NSIG; ++i)
            ::sigaction(i, &varsayilan, nullptr);
        ::prctl(PR_SET_PDEATHSIG, istek.olumSinyali);
        // The parent may have died before the line above: then no signal will ever come.
        if (::getppid() != ebeveyn) ::_exit(128 + istek.olumSinyali);
        if (istek.yeniOturum) {
            if (::setsid() < 0) dus(errno);
        } else if (istek.yeniGrup && ::setpgid(0, 0) != 0) {
            dus(errno);
        }
        for (int i = 0; i < 3; ++i) {
            if (hedefler[i] < 0) continue;
            if (hedefler[i] == i ? ::fcntl(i, F_SETFD, 0) != 0 : ::dup2(hedefler[i], i) < 0) dus(errno);
        }
        for (int i = 0; i < ekler; ++i)
            if (::dup2(ek[i], 3 + i) < 0) dus(errno);
        if (!klasor.isEmpty() && ::chdir(klasor.constData()) != 0) dus(errno);
        // Everything above the standard three closes at exec (the error pipe is so already).
        if (::close_range(3 + ekler, ~0U, CLOSE_RANGE_CLOEXEC) != 0)
            for (int fd = 3 + ekler; fd < 65536; ++fd)
                ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        sigset_t bos;
        sigemptyset(&bos);
        ::sigprocmask(SIG_SETMASK, &bos, nullptr);
        ::execve(program, argv, ortam);
        dus(errno);
    }
    const int forkHatasi = errno;
    pthread_sigmask(SIG_SETMASK, &eski, nullptr);
    ::close(hataBoru[1]);
    if (pid < 0) {
        ::close(hataBoru[0]);
        return hataMetni(forkHatasi);
    }
    int no = 0;
    ssize_t n;
    do {
        n = ::read(hataBoru[0], &no, sizeof no);
    } while (n < 0 && errno == EINTR);
    ::close(hataBoru[0]);
    if (n == sizeof no) {
        int durum;
        while (::waitpid(pid, &durum, 0) < 0 && errno == EINTR) {
        }
        return QStringLiteral("%1: %2").arg(istek.program, hataMetni(no));
    }
    return pid;
}

} // namespace

std::variant<pid_t, QString> baslat(const SurecIstegi& istek) {
    if (!istek.program.startsWith(QLatin1Char('/')))
        return QStringLiteral("The program path is not absolute: %1").arg(istek.program);

    QByteArray program = istek.program.toLocal8Bit();
    std::vector<QByteArray> argTutucu;
    argTutucu.push_back(program);
    for (const QString& a : istek.argumanlar)
        argTutucu.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (auto& a : argTutucu)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    // The test password never reaches a child, whatever environment it is given.
    auto gizli = [](const char* e) { return std::strncmp(e, "OMBREL_TEST_PAROLA=", 19) == 0; };
    std::vector<QByteArray> ortamTutucu;
    std::vector<char*> envp;
    if (istek.ortam) {
        for (const QString& e : *istek.ortam)
            ortamTutucu.push_back(e.toLocal8Bit());
        for (auto& e : ortamTutucu)
            if (!gizli(e.constData())) envp.push_back(e.data());
    } else {
        for (char** e = environ; e && *e; ++e)
            if (!gizli(*e)) envp.push_back(*e);
    }
    envp.push_back(nullptr);
    char** ortam = envp.data();
    if (istek.olumSinyali != 0) return catallaBaslat(istek, program.constData(), argv.data(), ortam);

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    const int hedefler[3] = {istek.girdi, istek.cikti, istek.hata};
    for (int i = 0; i < 3; ++i)
        if (hedefler[i] >= 0) posix_spawn_file_actions_adddup2(&fa, hedefler[i], i);
    QByteArray klasor = istek.klasor.toLocal8Bit();
    if (!istek.klasor.isEmpty()) posix_spawn_file_actions_addchdir_np(&fa, klasor.constData());
    for (qsizetype i = 0; i < istek.ekler.size(); ++i)
        posix_spawn_file_actions_adddup2(&fa, istek.ekler[i], static_cast<int>(3 + i));
    // Nothing of ours leaks into the child: lock files, log handles and pipes of other children.
    posix_spawn_file_actions_addclosefrom_np(&fa, static_cast<int>(3 + istek.ekler.size()));

    posix_spawnattr_t at;
    posix_spawnattr_init(&at);
    sigset_t hepsi, bos;
    sigfillset(&hepsi);
    sigemptyset(&bos);
    posix_spawnattr_setsigdefault(&at, &hepsi);
    posix_spawnattr_setsigmask(&at, &bos);
    short bayrak = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
    if (istek.yeniOturum) {
        bayrak |= POSIX_SPAWN_SETSID;
    } else if (istek.yeniGrup) {
        bayrak |= POSIX_SPAWN_SETPGROUP;
        posix_spawnattr_setpgroup(&at, 0);
    }
    posix_spawnattr_setflags(&at, bayrak);

    pid_t pid = -1;
    int r = posix_spawn(&pid, program.constData(), &fa, &at, argv.data(), ortam);
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&at);
    if (r != 0) return QStringLiteral("%1: %2").arg(istek.program, hataMetni(r));
    return pid;
}

void bitisiBekle(pid_t pid) {
    siginfo_t bilgi{};
    while (waitid(P_PID, static_cast<id_t>(pid), &bilgi, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
    }
}

int topla(pid_t pid) {
    int durum = 0;
    pid_t r;
    do {
        r = waitpid(pid, &durum, 0);
    } while (r < 0 && errno == EINTR);
    if (r < 0) return 127;
    if (WIFEXITED(durum)) return WEXITSTATUS(durum);
    if (WIFSIGNALED(durum)) return 128 + WTERMSIG(durum);
    return 127;
}

bool sinyal(pid_t pid, int sinyalNo, bool grup) {
    if (pid <= 0) return false;
    return ::kill(grup ? -pid : pid, sinyalNo) == 0;
}

bool var(pid_t pid) {
    if (pid <= 0) return false;
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

pid_t kendi() {
    return ::getpid();
}

bool yetimSahibi(bool acik) {
    int once = 0;
    if (::prctl(PR_GET_CHILD_SUBREAPER, &once, 0, 0, 0) != 0) once = 0;
    ::prctl(PR_SET_CHILD_SUBREAPER, acik ? 1 : 0, 0, 0, 0);
    return once != 0;
}

void grubuTopla(pid_t grup) {
    if (grup <= 0) return;
    int durum = 0;
    for (;;) {
        pid_t r = ::waitpid(-grup, &durum, WNOHANG);
        if (r > 0) continue;
        if (r < 0 && errno == EINTR) continue;
        break;
    }
}

bool grupVar(pid_t grup) {
    if (grup <= 0) return false;
    return ::kill(-grup, 0) == 0 || errno == EPERM;
}

std::optional<qint64> baslamaZamani(pid_t pid) {
    if (pid <= 0) return std::nullopt;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return std::nullopt;
    QByteArray satir = stat.readAll();
    // The command name in parentheses may hold blanks: the fields start after the last ')'.
    qsizetype kapanis = satir.lastIndexOf(')');
    if (kapanis < 0) return std::nullopt;
    QList<QByteArray> alanlar = satir.mid(kapanis + 2).split(' ');
    // Field 22 of the file (starttime) is index 19 after the state field (field 3).
    if (alanlar.size() < 20) return std::nullopt;
    bool tamam = false;
    qint64 tik = alanlar.at(19).toLongLong(&tamam);
    if (!tamam) return std::nullopt;
    // starttime counts clock ticks since boot; measure the age on the same clock and subtract it from
    // the wall clock now, which avoids the rounding and drift of the boot time in /proc/stat.
    static const qint64 saniyedeTik = ::sysconf(_SC_CLK_TCK);
    if (saniyedeTik <= 0) return std::nullopt;
    timespec acilistan{}, duvar{};
    ::clock_gettime(CLOCK_BOOTTIME, &acilistan);
    ::clock_gettime(CLOCK_REALTIME, &duvar);
    const qint64 simdiAcilistan = qint64(acilistan.tv_sec) * 1000 + acilistan.tv_nsec / 1000000;
    const qint64 simdiDuvar = qint64(duvar.tv_sec) * 1000 + duvar.tv_nsec / 1000000;
    return simdiDuvar - (simdiAcilistan - tik * 1000 / saniyedeTik);
}

} // namespace Surec
