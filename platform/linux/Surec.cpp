#include "platform/Surec.h"

#include "platform/YolKodu.h"

#include <QDir>
#include <algorithm>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <time.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace Surec {

bool boru(int uclar[2], bool blokesiz) {
    return ::pipe2(uclar, O_CLOEXEC | (blokesiz ? O_NONBLOCK : 0)) == 0;
}

namespace {

QString hataMetni(int no) {
    return QString::fromLocal8Bit(std::strerror(no));
}

// The fields of /proc/<pid>/stat after the command name, from the state (field 3) on; none when the
// process does not exist. The name in parentheses may hold blanks: the fields start after the last ')'.
std::optional<QList<QByteArray>> statAlanlari(pid_t pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return std::nullopt;
    QByteArray satir = stat.readAll();
    qsizetype kapanis = satir.lastIndexOf(')');
    if (kapanis < 0) return std::nullopt;
    return satir.mid(kapanis + 2).split(' ');
}

} // namespace

std::variant<pid_t, QString> baslat(const SurecIstegi& istek) {
    if (!istek.program.startsWith(QLatin1Char('/')))
        return QStringLiteral("The program path is not absolute: %1").arg(istek.program);

    QByteArray program = YolKodu::bayt(istek.program);
    std::vector<QByteArray> argTutucu;
    argTutucu.push_back(program);
    for (const QString& a : istek.argumanlar)
        argTutucu.push_back(YolKodu::bayt(a));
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
            ortamTutucu.push_back(YolKodu::bayt(e));
        for (auto& e : ortamTutucu)
            if (!gizli(e.constData())) envp.push_back(e.data());
    } else {
        for (char** e = environ; e && *e; ++e)
            if (!gizli(*e)) envp.push_back(*e);
    }
    envp.push_back(nullptr);
    char** ortam = envp.data();

    const int hedefler[3] = {istek.girdi, istek.cikti, istek.hata};
    const std::vector<int> ekler(istek.ekler.begin(), istek.ekler.end());
    const int ekSayisi = static_cast<int>(ekler.size());
    QByteArray klasor = YolKodu::bayt(istek.klasor);
    const pid_t ebeveyn = ::getpid();

    // The child learns nothing of ours but what the request gives, and tells a failed start through
    // a pipe that its exec closes. Every signal stays blocked across fork, so no handler of ours runs
    // in the child before it has put every disposition back to the default.
    int hataBorusu[2];
    if (::pipe2(hataBorusu, O_CLOEXEC) != 0)
        return QStringLiteral("%1: %2").arg(istek.program, hataMetni(errno));
    sigset_t hepsi, eski;
    sigfillset(&hepsi);
    pthread_sigmask(SIG_SETMASK, &hepsi, &eski);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Only async-signal-safe calls from here to exec.
        struct sigaction varsayilan {};
        varsayilan.sa_handler = SIG_DFL;
        for (int no = 1; no < NSIG; ++no)
            ::sigaction(no, &varsayilan, nullptr);
        if (istek.yeniOturum)
            ::setsid();
        else if (istek.yeniGrup)
            ::setpgid(0, 0);
        // Set after the fork, so a parent that died in between is seen by its changed id.
        if (istek.olumSinyali != 0 &&
            (::prctl(PR_SET_PDEATHSIG, istek.olumSinyali) != 0 || ::getppid() != ebeveyn))
            ::_exit(127);
        int no = 0;
        for (int i = 0; i < 3 && no == 0; ++i) {
            if (hedefler[i] < 0) continue;
            if (hedefler[i] == i ? ::fcntl(i, F_SETFD, 0) != 0 : ::dup2(hedefler[i], i) != i) no = errno;
        }
        for (int i = 0; i < ekSayisi && no == 0; ++i)
            if (ekler[i] == 3 + i ? ::fcntl(3 + i, F_SETFD, 0) != 0 : ::dup2(ekler[i], 3 + i) != 3 + i)
                no = errno;
        if (no == 0 && !klasor.isEmpty() && ::chdir(klasor.constData()) != 0) no = errno;
        if (no == 0) {
            // Nothing of ours leaks into the child: lock files, log handles and pipes of other children.
            ::close_range(3 + ekSayisi, ~0U, CLOSE_RANGE_CLOEXEC);
            sigset_t bos;
            sigemptyset(&bos);
            pthread_sigmask(SIG_SETMASK, &bos, nullptr);
            ::execve(program.constData(), argv.data(), ortam);
            no = errno;
        }
        (void)!::write(hataBorusu[1], &no, sizeof no);
        ::_exit(127);
    }
    const int forkHatasi = errno;
    pthread_sigmask(SIG_SETMASK, &eski, nullptr);
    ::close(hataBorusu[1]);
    if (pid < 0) {
        ::close(hataBorusu[0]);
        return QStringLiteral("%1: %2").arg(istek.program, hataMetni(forkHatasi));
    }
    int no = 0;
    ssize_t n;
    while ((n = ::read(hataBorusu[0], &no, sizeof no)) < 0 && errno == EINTR) {
    }
    ::close(hataBorusu[0]);
    if (n == static_cast<ssize_t>(sizeof no)) {
        topla(pid);
        return QStringLiteral("%1: %2").arg(istek.program, hataMetni(no));
    }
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

bool dogrulayipSinyal(pid_t pid, int sinyalNo, bool grup, const std::function<bool()>& dogrula) {
    if (pid <= 1) return false;
    const int fd = int(::syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0) {
        // A kernel without pidfd (before 5.3): the check and the send as close together as can be.
        if (errno != ENOSYS || !dogrula()) return false;
        return ::kill(grup ? -pid : pid, sinyalNo) == 0;
    }
    bool tamam = dogrula();
    if (tamam) {
        if (grup) {
            // The leader is pinned and verified alive, so the group id is still its group.
            tamam = ::syscall(SYS_pidfd_send_signal, fd, 0, nullptr, 0) == 0 && ::kill(-pid, sinyalNo) == 0;
        } else {
            tamam = ::syscall(SYS_pidfd_send_signal, fd, sinyalNo, nullptr, 0) == 0;
        }
    }
    ::close(fd);
    return tamam;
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
    auto alanlar = statAlanlari(pid);
    // Field 22 of the file (starttime) is index 19 after the state field (field 3).
    if (!alanlar || alanlar->size() < 20) return std::nullopt;
    bool tamam = false;
    qint64 tik = alanlar->at(19).toLongLong(&tamam);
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

std::vector<pid_t> kalanlar(pid_t sahip) {
    std::vector<pid_t> r;
    if (sahip <= 1 || var(sahip)) return r;
    const QByteArray kimlik = QByteArray::number(sahip);
    const pid_t ben = ::getpid();
    for (const QString& ad : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool sayi = false;
        const pid_t pid = ad.toInt(&sayi);
        if (!sayi || pid == ben) continue;
        auto alanlar = statAlanlari(pid);
        // state, ppid, pgrp, session
        if (!alanlar || alanlar->size() < 4 || alanlar->at(0) == "Z" || alanlar->at(0) == "X") continue;
        if (alanlar->at(2) == kimlik || alanlar->at(3) == kimlik) r.push_back(pid);
    }
    return r;
}

std::vector<pid_t> komutSatiriyla(const std::function<bool(const QList<QByteArray>& argv)>& uyar) {
    std::vector<pid_t> r;
    for (const QString& ad : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool sayi = false;
        const pid_t pid = ad.toInt(&sayi);
        if (!sayi) continue;
        QFile f(QStringLiteral("/proc/%1/cmdline").arg(ad));
        if (!f.open(QIODevice::ReadOnly)) continue;
        QList<QByteArray> argv = f.readAll().split('\0');
        if (!argv.isEmpty() && argv.last().isEmpty()) argv.removeLast();
        if (uyar(argv)) r.push_back(pid);
    }
    return r;
}

std::vector<pid_t> cocuklari(const std::vector<pid_t>& ebeveynler) {
    std::vector<pid_t> r;
    if (ebeveynler.empty()) return r;
    for (const QString& ad : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool sayi = false;
        const pid_t pid = ad.toInt(&sayi);
        if (!sayi) continue;
        auto alanlar = statAlanlari(pid);
        // state, ppid
        if (!alanlar || alanlar->size() < 2 || alanlar->at(0) == "Z" || alanlar->at(0) == "X") continue;
        const pid_t ebeveyn = static_cast<pid_t>(alanlar->at(1).toInt());
        if (std::find(ebeveynler.begin(), ebeveynler.end(), ebeveyn) != ebeveynler.end()) r.push_back(pid);
    }
    return r;
}

bool durdurulmus(pid_t pid) {
    if (pid <= 0) return false;
    auto alanlar = statAlanlari(pid);
    if (!alanlar || alanlar->isEmpty()) return false;
    const QByteArray& durum = alanlar->front();
    return durum == "T" || durum == "t";
}

std::optional<pid_t> grubu(pid_t pid) {
    if (pid <= 0) return std::nullopt;
    const pid_t g = ::getpgid(pid);
    if (g < 0) return std::nullopt;
    return g;
}

pid_t kendiGrubu() {
    return ::getpgrp();
}

} // namespace Surec
