/*
 * Takes a write lease on a file and watches the kernel's lock table for an open that is held up by
 * it.
 */
#include "tests/support/KiraliDosya.h"

#include <QByteArray>
#include <QFile>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

KiraliDosya::KiraliDosya(const QString& yol) {
    struct sigaction yoksay {};
    // SIGIO's default action ends the process, and the kernel sends it when someone opens the
    // leased file.
    yoksay.sa_handler = SIG_IGN;
    ::sigaction(SIGIO, &yoksay, &onceki_);
    fd_ = ::open(QFile::encodeName(yol).constData(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    // The kernel refuses a write lease while the file is open elsewhere; `fd_` then goes back to
    // -1, which `tutuluyor` reports.
    if (fd_ >= 0 && (::fstat(fd_, &st) != 0 || ::fcntl(fd_, F_SETLEASE, F_WRLCK) != 0)) {
        ::close(fd_);
        fd_ = -1;
    }
    dugum_ = st.st_ino;
}

KiraliDosya::~KiraliDosya() {
    // The lease goes before the old SIGIO action returns, so no lease break can meet that action.
    birak();
    ::sigaction(SIGIO, &onceki_, nullptr);
}

bool KiraliDosya::acilisiBekle(int sinirMs) const {
    // The inode ends the "major:minor:inode" field, so the colon and the space keep 12 from
    // matching 112.
    const QByteArray dugum = ":" + QByteArray::number(qulonglong(dugum_)) + " ";
    for (int i = 0; i < sinirMs; ++i) {
        QFile kilitler(QStringLiteral("/proc/locks"));
        if (kilitler.open(QIODevice::ReadOnly))
            for (const QByteArray& satir : kilitler.readAll().split('\n'))
                if (satir.contains("BREAKING") && satir.contains(dugum)) return true;
        ::usleep(1000);
    }
    return false;
}

void KiraliDosya::birak() {
    if (fd_ < 0) return;
    ::fcntl(fd_, F_SETLEASE, F_UNLCK);
    ::close(fd_);
    fd_ = -1;
}
