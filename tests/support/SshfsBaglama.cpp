/*
 * Brings up a loopback sshd, makes a fresh client key for it, starts sshfs as a child process and
 * polls the mount list until the mount shows. The constructor takes these steps in order and stops
 * at the first that fails, with the reason in `neden_`; sshfs comes last because its arguments
 * need the key's path and the server's port. `bagli_` and `pid_` record how far it got, and the
 * destructor reads them to undo just that much.
 */
#include "tests/support/SshfsBaglama.h"

#include "core/Komut.h"
#include "platform/Baglamalar.h"
#include "platform/Surec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QString sshfs = QStringLiteral("/usr/bin/sshfs");

// Place and type must both match, so another file system mounted at the same place does not count.
// The place is compared as text: `nokta` has to be spelled as the mount list spells it.
bool bagliMi(const QString& nokta) {
    for (const Baglama& b : Baglamalar::liste())
        if (b.hedef == nokta && b.tur == QLatin1String("fuse.sshfs")) return true;
    return false;
}

} // namespace

SshfsBaglama::SshfsBaglama(const QString& klasor, const QString& uzak, const QString& nokta,
                           const QString& sftp)
    : nokta_(nokta) {
    if (!QFileInfo(sshfs).isExecutable()) {
        neden_ = QStringLiteral("/usr/bin/sshfs is missing (Debian package sshfs)");
        return;
    }
    if (!QFileInfo::exists(QStringLiteral("/dev/fuse"))) {
        neden_ = QStringLiteral("no /dev/fuse");
        return;
    }
    YerelSshd::Secenekler secenekler;
    secenekler.sftp = sftp;
    sshd_ = std::make_unique<YerelSshd>(klasor + QStringLiteral("/sshd"), secenekler);
    if (!sshd_->hazir()) {
        neden_ = sshd_->hata();
        return;
    }
    const QString anahtar = klasor + QStringLiteral("/istemci");
    // ssh-keygen asks before it overwrites a key, so a pair left in the folder by an earlier run
    // goes first.
    QFile::remove(anahtar);
    QFile::remove(anahtar + QStringLiteral(".pub"));
    const Sonuc s = komut(QStringLiteral("/usr/bin/ssh-keygen"),
                          {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"),
                           QStringLiteral("-N"), QString(), QStringLiteral("-f"), anahtar},
                          QString());
    QFile acik(anahtar + QStringLiteral(".pub"));
    if (s.kod != 0 || !acik.open(QIODevice::ReadOnly) ||
        !sshd_->yetkilendir(QString::fromUtf8(acik.readAll()))) {
        neden_ = QStringLiteral("no client key: ") + s.cikti;
        return;
    }
    QDir().mkpath(uzak);
    QDir().mkpath(nokta_);

    const int gunlukFd = ::open(QFile::encodeName(klasor + QStringLiteral("/sshfs.log")).constData(),
                                O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    const int bos = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    SurecIstegi istek;
    istek.program = sshfs;
    // BatchMode makes ssh fail instead of asking a question nobody would answer. The server's host
    // key is accepted unseen and recorded nowhere, so the user's own known hosts stay as they are.
    istek.argumanlar = {QStringLiteral("-f"), QStringLiteral("-o"),
                        QStringLiteral("IdentityFile=%1,port=%2,BatchMode=yes,StrictHostKeyChecking=no,"
                                       "UserKnownHostsFile=/dev/null")
                            .arg(anahtar)
                            .arg(sshd_->port()),
                        QStringLiteral("root@127.0.0.1:") + uzak, nokta_};
    istek.girdi = bos;
    istek.cikti = gunlukFd;
    istek.hata = gunlukFd;
    auto r = Surec::baslat(istek);
    // Closed before the result is looked at, so that a failed start leaves no descriptor open
    // either.
    if (gunlukFd >= 0) ::close(gunlukFd);
    if (bos >= 0) ::close(bos);
    if (auto* h = std::get_if<QString>(&r)) {
        neden_ = QStringLiteral("sshfs did not start: ") + *h;
        return;
    }
    pid_ = std::get<pid_t>(r);
    for (int i = 0; i < 200; ++i) { // up to 10 s
        if (bagliMi(nokta_)) {
            bagli_ = true;
            return;
        }
        // This call has reaped the child, and the system may give its number to another process:
        // -1 keeps the destructor from signalling or awaiting it.
        if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
            pid_ = -1;
            break;
        }
        QThread::msleep(50);
    }
    // Reached when sshfs ended by itself and also when the time ran out; in the second case `pid_`
    // is still set and the destructor stops the child.
    QFile g(klasor + QStringLiteral("/sshfs.log"));
    neden_ = QStringLiteral("sshfs did not mount: ") +
             (g.open(QIODevice::ReadOnly) ? QString::fromUtf8(g.readAll()) : QString());
}

// Members go after this body has run, so the sshd is still there while the mount is taken down and
// sshfs leaves.
SshfsBaglama::~SshfsBaglama() {
    if (bagli_) komut(QStringLiteral("/usr/bin/fusermount3"), {QStringLiteral("-u"), nokta_});
    if (pid_ > 0) {
        // The unmount ends sshfs; a signal only when it did not.
        if (!bagli_ || bagliMi(nokta_)) Surec::sinyal(pid_, SIGTERM);
        Surec::bitisiBekle(pid_);
        Surec::topla(pid_);
    }
}
