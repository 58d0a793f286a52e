#include "platform/Surec.h"

#include "platform/YolKodu.h"

#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstring>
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

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    const int hedefler[3] = {istek.girdi, istek.cikti, istek.hata};
    for (int i = 0; i < 3; ++i)
        if (hedefler[i] >= 0) posix_spawn_file_actions_adddup2(&fa, hedefler[i], i);
    QByteArray klasor = YolKodu::bayt(istek.klasor);
    if (!istek.klasor.isEmpty()) posix_spawn_file_actions_addchdir_np(&fa, klasor.constData());
    // Nothing of ours leaks into the child: lock files, log handles and pipes of other children.
    posix_spawn_file_actions_addclosefrom_np(&fa, 3);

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
