/*
 * Turns whole files, line lists and file states into values for callers, and writes files by
 * swapping in a finished one. The functions share no state: each opens its path anew and reports
 * failure through its result. Text is split into lines on raw bytes before decoding, so a
 * character cut by a block boundary is joined again first. The two line readers go opposite ways,
 * one from the end and one from the start.
 */
#include "core/Dosya.h"

#include "platform/DosyaSistemi.h"
#include "platform/YolKodu.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

namespace Dosya {

std::optional<QString> oku(const QString& yol) {
    QFile f(yol);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    QByteArray veri = f.readAll();
    if (f.error() != QFileDevice::NoError) return std::nullopt;
    // Stateless makes a sequence cut off at the end of the data an error too, instead of a state
    // kept for a next call.
    QStringDecoder cozucu(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString metin = cozucu(veri);
    if (cozucu.hasError()) return std::nullopt;
    return metin;
}

bool atomikYaz(const QString& yol, const QByteArray& veri) {
    QSaveFile f(yol);
    f.setDirectWriteFallback(false);
    const bool yeni = !QFile::exists(yol);
    if (!f.open(QIODevice::WriteOnly)) return false;
    if (yeni) f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // commit() does not report a failed flush of the buffered data (a full disk, a size limit): it
    // would put an empty or cut file in place of the old one and answer true. Flushed here first.
    if (f.write(veri) != veri.size() || !f.flush()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

bool ozelKlasor(const QString& yol) {
    QDir().mkpath(yol);
    const QByteArray ham = QFile::encodeName(yol);
    struct stat st {};
    // lstat, because chmod follows links: a link standing at the name is turned down here, before
    // the mode of its target could change.
    if (::lstat(ham.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    if (st.st_uid == ::getuid() && (st.st_mode & 07777) != 0700) ::chmod(ham.constData(), 0700);
    return true;
}

QStringList sonSatirlar(const QString& yol, int adet) {
    QStringList satirlar;
    if (adet <= 0) return satirlar;
    QFile f(yol);
    if (!f.open(QIODevice::ReadOnly)) return satirlar;
    constexpr qint64 blok = 64 * 1024;
    qint64 konum = f.size();
    // Bytes of the line that the blocks read so far begin in the middle of.
    QByteArray kalan;
    // Lines arrive last first, so prepending restores file order. Empty ones are not counted
    // towards `adet`.
    auto ekle = [&](QByteArray satir) {
        if (satir.endsWith('\r')) satir.chop(1);
        if (!satir.isEmpty()) satirlar.prepend(QString::fromUtf8(satir));
    };
    while (konum > 0 && satirlar.size() < adet) {
        const qint64 boy = std::min(blok, konum);
        konum -= boy;
        if (!f.seek(konum)) break;
        QByteArray parca = f.read(boy);
        if (parca.size() != boy) break;
        // Blocks "x\nab" and "cd\n": the later one, read first, leaves "cd", which joined here
        // gives "x\nabcd", so "abcd" comes out whole and "x" is carried on.
        parca += kalan;
        qsizetype son = parca.size();
        for (qsizetype i = parca.size() - 1; i >= 0 && satirlar.size() < adet; --i) {
            if (parca[i] != '\n') continue;
            ekle(parca.mid(i + 1, son - i - 1));
            son = i;
        }
        kalan = parca.left(son);
    }
    // The file's first line has no line break before it, so the loop leaves it in `kalan`.
    if (konum == 0 && satirlar.size() < adet) ekle(kalan);
    return satirlar;
}

QByteArray durumIzi(const QString& yol) {
    const auto d = DosyaSistemi::durum(yol);
    if (!d) return QByteArrayLiteral(" -\n");
    return QStringLiteral(" %1 %2 %3 %4\n")
        .arg(d->klasor ? 'd' : (d->bag ? 'l' : 'f'))
        .arg(static_cast<qint64>(d->boy))
        .arg(d->zamanNs)
        .arg(d->dugum)
        .toUtf8();
}

bool satirlar(const QString& yol, const std::function<void(const QString&)>& her) {
    QFile f(yol);
    if (!f.open(QIODevice::ReadOnly)) return false;
    constexpr qint64 blok = 1 << 20;
    QByteArray kalan; // the start of a line whose end is in a later block
    for (;;) {
        const QByteArray parca = f.read(blok);
        // An empty read means either the end or a failure; the error has to be asked first to tell
        // them apart.
        if (f.error() != QFileDevice::NoError) return false;
        if (parca.isEmpty()) break;
        qsizetype bas = 0;
        for (qsizetype son; (son = parca.indexOf('\n', bas)) >= 0; bas = son + 1) {
            if (!kalan.isEmpty()) {
                kalan += QByteArrayView(parca).sliced(bas, son - bas);
                her(YolKodu::metin(kalan));
                kalan.clear();
            } else if (son > bas) {
                her(YolKodu::metin(parca.sliced(bas, son - bas)));
            }
        }
        // A line longer than a block keeps growing here until its line break comes.
        kalan += QByteArrayView(parca).sliced(bas);
    }
    if (!kalan.isEmpty()) her(YolKodu::metin(kalan));
    return true;
}

} // namespace Dosya
