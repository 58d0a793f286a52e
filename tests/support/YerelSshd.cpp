/*
 * Runs a private sshd for a test: it writes keys and a configuration into the test's folder,
 * starts the server on a loopback port and waits until a connection succeeds. The constructor
 * makes up to three attempts, and pid_ is set once an attempt has succeeded, so it marks readiness
 * for the other methods. When a root password is wanted, the server starts through unshare and a
 * shell that put a changed shadow file in place for it alone. Log, keys and configuration stay in
 * the folder between attempts.
 */
#include "tests/support/YerelSshd.h"
#include "tests/support/LoopBirim.h"
#include "tests/support/TestGrubu.h"

#include "core/Komut.h"
#include "platform/Surec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <arpa/inet.h>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// An absolute path is needed: sshd executes itself again for its connections and refuses to start
// when called by a bare name.
const QString sshd = QStringLiteral("/usr/sbin/sshd");

// A port that nobody listens on at this moment (the kernel's choice for port 0).
int bosPort() {
    int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return 0;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t n = sizeof a;
    int port = 0;
    // bind leaves the structure as it was, so the port the kernel chose has to be read back with
    // getsockname. The socket never carried a connection, so sshd can bind the same port right
    // after the close.
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &n) == 0)
        port = ntohs(a.sin_port);
    ::close(s);
    return port;
}

// Tells whether something accepts connections on the port; the connection is dropped at once,
// without a login.
bool baglanir(int port) {
    int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    bool tamam = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(s);
    return tamam;
}

} // namespace

YerelSshd::YerelSshd(const QString& klasor, Secenekler secenekler) : klasor_(klasor) {
    if (::geteuid() != 0) {
        hata_ = QStringLiteral("sshd for tests needs root (it logs in as root)");
        return;
    }
    if (!QFileInfo(sshd).isExecutable()) {
        hata_ = QStringLiteral("/usr/sbin/sshd is missing (Debian package openssh-server)");
        return;
    }
    gercekIsDenetimi("an sshd");
    QDir().mkpath(klasor_);
    // Between bosPort closing its socket and sshd binding the port, another process can take it. A
    // further attempt picks a new port and reuses the host keys already made.
    for (int deneme = 0; deneme < 3 && !hazir(); ++deneme)
        baslat(secenekler);
}

// Copies the system's shadow file with root's second field, the password hash, replaced:
// "root:*:19000:..." becomes "root:$6$...:19000:...". The other lines and fields stay as they are,
// so the other accounts look the same to sshd. The password goes to openssl on standard input,
// which keeps it out of the process list.
QString YerelSshd::golgeKopyasi(const QString& parola) const {
    const Sonuc h =
        komut(QStringLiteral("/usr/bin/openssl"),
              {QStringLiteral("passwd"), QStringLiteral("-6"), QStringLiteral("-stdin")}, parola + "\n");
    QFile sistem(QStringLiteral("/etc/shadow"));
    if (h.kod != 0 || !sistem.open(QIODevice::ReadOnly)) return {};
    QStringList satirlar = QString::fromUtf8(sistem.readAll()).split(QLatin1Char('\n'));
    bool bulundu = false;
    for (QString& satir : satirlar) {
        QStringList alanlar = satir.split(QLatin1Char(':'));
        if (alanlar.size() < 2 || alanlar[0] != QLatin1String("root")) continue;
        // openssl ends its output with a newline, which would split root's line in two if it
        // stayed.
        alanlar[1] = h.cikti.trimmed();
        satir = alanlar.join(QLatin1Char(':'));
        bulundu = true;
    }
    const QString yol = klasor_ + QStringLiteral("/shadow");
    QFile kopya(yol);
    if (!bulundu || !kopya.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {};
    // The mode is narrowed while the file is still empty, so the hashes are never written to a
    // file that others may read.
    kopya.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    kopya.write(satirlar.join(QLatin1Char('\n')).toUtf8());
    return yol;
}

bool YerelSshd::baslat(const Secenekler& secenekler) {
    // sshd's privilege separation needs this folder; the package's tmpfiles entry makes it at boot.
    if (!QFileInfo(QStringLiteral("/run/sshd")).isDir()) {
        QDir().mkpath(QStringLiteral("/run/sshd"));
        // Mode 0755, since sshd refuses a privilege separation folder that the group or others can
        // write to.
        QFile::setPermissions(QStringLiteral("/run/sshd"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                  QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                  QFileDevice::ExeOther);
    }
    QStringList satirlar;
    for (const QString& tur : secenekler.hostAnahtarTurleri) {
        const QString yol = klasor_ + QStringLiteral("/host_") + tur;
        // A key from an earlier attempt is kept, so the server's identity does not change, and
        // ssh-keygen does not come to its question about overwriting.
        if (!QFileInfo::exists(yol)) {
            Sonuc s = komut(QStringLiteral("/usr/bin/ssh-keygen"),
                            {QStringLiteral("-q"), QStringLiteral("-t"), tur, QStringLiteral("-N"), QString(),
                             QStringLiteral("-f"), yol},
                            QString());
            if (s.kod != 0) {
                hata_ = QStringLiteral("ssh-keygen: ") + s.cikti;
                return false;
            }
        }
        satirlar << QStringLiteral("HostKey ") + yol;
    }
    QDir().mkpath(klasor_ + QStringLiteral("/.ssh"));
    QFile ak(yetkiliAnahtarlar());
    // Made empty when missing and otherwise left alone, so keys added before this start remain
    // valid.
    if (!ak.exists() && ak.open(QIODevice::WriteOnly)) ak.close();

    port_ = bosPort();
    // StrictModes is off because sshd would otherwise reject the keys file when a folder above it
    // is writable by others, as test folders may be. With UsePAM off, sshd checks passwords
    // against /etc/shadow itself, which is what makes the bound copy take effect.
    satirlar << QStringLiteral("ListenAddress 127.0.0.1") << QStringLiteral("Port %1").arg(port_)
             << QStringLiteral("AuthorizedKeysFile ") + yetkiliAnahtarlar()
             << QStringLiteral("PasswordAuthentication %1").arg(secenekler.parolaIle ? "yes" : "no")
             << QStringLiteral("KbdInteractiveAuthentication no")
             << QStringLiteral("PubkeyAuthentication yes") << QStringLiteral("PermitRootLogin yes")
             << QStringLiteral("StrictModes no") << QStringLiteral("UsePAM no")
             << QStringLiteral("PidFile none") << QStringLiteral("Subsystem sftp ") + secenekler.sftp
             << QStringLiteral("LogLevel VERBOSE");
    // Started in the test's folder, never in root's real home: what the session writes stays there.
    if (secenekler.sadeceSftp) satirlar << QStringLiteral("ForceCommand internal-sftp -d ") + klasor_;
    const QString ayar = klasor_ + QStringLiteral("/sshd_config");
    QFile f(ayar);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        hata_ = QStringLiteral("cannot write ") + ayar;
        return false;
    }
    f.write((satirlar.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    f.close();

    // Opened for appending, so the log holds the output of all attempts, and the error text below
    // quotes the whole of it.
    int gunlukFd =
        ::open(QFile::encodeName(gunluk()).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    int bos = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    SurecIstegi istek;
    istek.program = sshd;
    // -D keeps sshd in the foreground, so the process id from the start remains the listening
    // server's; -e sends its log to standard error, which goes to the log file.
    istek.argumanlar = {QStringLiteral("-D"), QStringLiteral("-e"), QStringLiteral("-f"), ayar};
    // In the shell call below, the first word after the script becomes $0, here the copy's path,
    // and the rest becomes "$@": sshd followed by the -D -e -f arguments set above. The old list
    // is read before the assignment replaces it.
    if (!secenekler.rootParolasi.isEmpty()) {
        const QString golge = golgeKopyasi(secenekler.rootParolasi);
        if (golge.isEmpty()) {
            hata_ = QStringLiteral("cannot make a shadow file with root's test password");
            return false;
        }
        // unshare execs sh, which lets go of the namespace's copies of other tests' volumes (they would
        // hold them busy), binds the copy over /etc/shadow and execs sshd: the process id stays sshd's.
        istek.argumanlar = QStringList{QStringLiteral("-m"),
                                       QStringLiteral("--propagation"),
                                       QStringLiteral("private"),
                                       QStringLiteral("--"),
                                       QStringLiteral("/bin/sh"),
                                       QStringLiteral("-c"),
                                       LoopBirim::kopyalariBirakan() +
                                           QStringLiteral("mount --bind \"$0\" /etc/shadow && exec \"$@\""),
                                       golge,
                                       sshd} +
                           istek.argumanlar;
        istek.program = QStringLiteral("/usr/bin/unshare");
    }
    istek.girdi = bos;
    istek.cikti = gunlukFd;
    istek.hata = gunlukFd;
    auto r = Surec::baslat(istek);
    if (gunlukFd >= 0) ::close(gunlukFd);
    if (bos >= 0) ::close(bos);
    if (auto* h = std::get_if<QString>(&r)) {
        hata_ = *h;
        return false;
    }
    const pid_t pid = std::get<pid_t>(r);
    // 200 rounds of 50 ms. pid_ is set after a successful connection and not before, so hazir()
    // stays false while the server is still coming up.
    for (int i = 0; i < 200; ++i) { // up to 10 s
        if (baglanir(port_)) {
            pid_ = pid;
            return true;
        }
        if (::waitpid(pid, nullptr, WNOHANG) == pid) break; // it ended (a taken port, a bad setting)
        QThread::msleep(50);
    }
    Surec::sinyal(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    QFile g(gunluk());
    hata_ = QStringLiteral("sshd did not start: ") +
            (g.open(QIODevice::ReadOnly) ? QString::fromUtf8(g.readAll()) : QString());
    return false;
}

YerelSshd::~YerelSshd() {
    // pid_ is still -1 when no attempt succeeded; baslat has then already dealt with the process
    // it started.
    if (pid_ <= 0) return;
    Surec::sinyal(pid_, SIGTERM);
    Surec::bitisiBekle(pid_);
    Surec::topla(pid_);
}

// Trimming and adding one newline keeps each key on its own line, whether or not the caller's text
// ended with one. sshd reads the file at login, so a key counts without a restart.
bool YerelSshd::yetkilendir(const QString& acikAnahtar) const {
    QFile f(yetkiliAnahtarlar());
    if (!f.open(QIODevice::Append)) return false;
    return f.write((acikAnahtar.trimmed() + QLatin1Char('\n')).toUtf8()) > 0;
}

int YerelSshd::oturumlariKes() const {
    if (pid_ <= 0) return 0;
    // The kernel lists the direct children of the server's main thread here, separated by spaces.
    // This relies on pid_ being sshd itself, which the exec chain through unshare and sh
    // preserves.
    QFile f(QStringLiteral("/proc/%1/task/%1/children").arg(pid_));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    int n = 0;
    for (const QByteArray& p : f.readAll().split(' ')) {
        // "812 815 " splits into "812", "815" and an empty piece; the last is no number and is
        // skipped. A session that has ended and been collected since the read makes kill fail and
        // is not counted.
        bool sayi = false;
        const pid_t cocuk = p.trimmed().toInt(&sayi);
        if (sayi && cocuk > 0 && ::kill(cocuk, SIGKILL) == 0) ++n;
    }
    return n;
}
