#pragma once
// What the benchmarks of the window and the model measure with: CPU time of the process and of the
// calling thread, the private state folder they run in and the state files they lay out before
// measuring.

#include "core/Yol.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace Olcer {

// CPU time of the whole process, seconds.
inline double surecCpu() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// CPU time of the calling thread, seconds.
inline double ipCpu() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Writes `icerik` to `yol`, creating its folder. False when it could not be written whole.
inline bool yaz(const QString& yol, const QByteArray& icerik) {
    QDir().mkpath(QFileInfo(yol).absolutePath());
    QFile f(yol);
    return f.open(QIODevice::WriteOnly) && f.write(icerik) == icerik.size();
}

// Points HOME, the XDG data and config folders and the state folder into `kok` ("veri", "ayar" and
// "durum" below it), so that a benchmark reads and writes nothing of the user who runs it.
inline void ozelDurum(const QString& kok) {
    qputenv("HOME", QFile::encodeName(kok));
    qputenv("XDG_DATA_HOME", QFile::encodeName(kok + QStringLiteral("/veri")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(kok + QStringLiteral("/ayar")));
    qputenv("OMBREL_DURUM", QFile::encodeName(kok + QStringLiteral("/durum")));
    Yol::testIcinSifirla();
}

// `adet` empty files "<onek><i>.txt" in `klasor`, made with it; one that cannot be made is left out.
inline void bosDosyalar(const QString& klasor, int adet, const char* onek) {
    QDir().mkpath(klasor);
    const QByteArray k = QFile::encodeName(klasor);
    for (int i = 0; i < adet; ++i) {
        const QByteArray yol = k + "/" + onek + QByteArray::number(i) + ".txt";
        const int fd = ::open(yol.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0) ::close(fd);
    }
}

} // namespace Olcer
