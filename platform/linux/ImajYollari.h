#pragma once
// Paths as the image tools and the mount table compare them.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <fcntl.h>
#include <unistd.h>

namespace ImajYollari {

// A path with its parent resolved and its own name kept: a mount point is never resolved itself,
// since a dead mount there fails every access.
inline QString kanonikHedef(const QString& yol) {
    QFileInfo bilgi(QDir::cleanPath(yol));
    QString ust = QFileInfo(bilgi.absolutePath()).canonicalFilePath();
    if (ust.isEmpty()) return bilgi.absoluteFilePath();
    return ust == QLatin1String("/") ? ust + bilgi.fileName() : ust + QLatin1Char('/') + bilgi.fileName();
}

// The image folder fully resolved when it exists (it lives on a live file system).
inline QString kanonikImaj(const QString& yol) {
    QString k = QFileInfo(yol).canonicalFilePath();
    return k.isEmpty() ? kanonikHedef(yol) : k;
}

// Flushes the file system that holds `yol` (followed when it is a link) with syncfs(2); every file
// system (sync(2)) when `yol` cannot be opened.
inline void dosyaSisteminiEsitle(const QString& yol) {
    const int fd = ::open(QFile::encodeName(yol).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0 || ::syncfs(fd) != 0) ::sync();
    if (fd >= 0) ::close(fd);
}

// Removes the folder `yol` that a failed setup made, with the files `adlar` its tool may have left
// in it, reached by descriptor: when a link or anything but a folder stands at the name now (another
// user swapped it), nothing is removed, and no link is ever followed. A folder holding anything else
// stays.
inline void kurulanKlasoruKaldir(const QString& yol, const QStringList& adlar = {}) {
    const QFileInfo bilgi(QDir::cleanPath(yol));
    const int ust =
        ::open(QFile::encodeName(bilgi.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (ust < 0) return;
    const QByteArray ad = QFile::encodeName(bilgi.fileName());
    const int fd = ::openat(ust, ad.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        for (const QString& a : adlar)
            ::unlinkat(fd, QFile::encodeName(a).constData(), 0);
        ::close(fd);
        ::unlinkat(ust, ad.constData(), AT_REMOVEDIR);
    }
    ::close(ust);
}

} // namespace ImajYollari
