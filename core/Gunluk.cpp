/*
 * Writes log entries to the system log and to an append-only file, and turns stored lines back
 * into the original text. An entry passes through kacir() first, so a line feed inside a name
 * cannot split it in two; teknik() then classifies the escaped text. The system log gets its copy
 * before the file is opened, so a file that cannot be opened does not hold that copy back. Readers
 * undo the escaping with coz(), which must know each escape form that kacir() produces.
 */
#include "core/Gunluk.h"

#include "core/Dosya.h"
#include "core/Yol.h"
#include "platform/SistemGunlugu.h"
#include "platform/YolKodu.h"

#include <QDateTime>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace Gunluk {

bool teknik(const QString& metin) {
    static const char* const isaretler[] = {
        "rsync",      "ERROR",  "WARNING", "NOTE:",       "stale attachment",
        "old layout", "attach", "HATA (",  "UYARI: imaj", "no image:"};
    for (const char* i : isaretler)
        if (metin.contains(QString::fromUtf8(i))) return true;
    return false;
}

QString kacir(const QString& metin) {
    QString r;
    r.reserve(metin.size());
    for (qsizetype i = 0; i < metin.size(); ++i) {
        const QChar c = metin.at(i);
        const char16_t u = c.unicode();
        // Zero or more means this character stands for a raw byte of a name; that byte, not the
        // character's own code, is then written as "\xNN".
        const int bayt = YolKodu::kacisBayti(metin, i);
        // Doubling the backslash keeps the escapes unambiguous: a name holding a real backslash
        // and "n" becomes "\\n", which coz() does not mistake for a line feed.
        if (u == u'\\')
            r += QStringLiteral("\\\\");
        else if (u == u'\n')
            r += QStringLiteral("\\n");
        else if (u == u'\r')
            r += QStringLiteral("\\r");
        else if (u == u'\t')
            r += QStringLiteral("\\t");
        else if (u < 0x20 || u == 0x7F || bayt >= 0)
            r += QStringLiteral("\\x%1").arg(bayt >= 0 ? bayt : u, 2, 16, QLatin1Char('0'));
        else if ((u >= 0x80 && u <= 0x9F) || u == 0x2028 || u == 0x2029)
            r += QStringLiteral("\\u%1").arg(u, 4, 16, QLatin1Char('0'));
        else
            r += c;
    }
    return r;
}

namespace {

// The value of `uzunluk` hexadecimal digits at `bas`, or -1.
int onaltilik(const QString& s, qsizetype bas, int uzunluk) {
    // An escape cut off by the end of the line is refused here, since mid() would quietly return
    // fewer digits.
    if (bas + uzunluk > s.size()) return -1;
    bool tamam = false;
    const uint v = s.mid(bas, uzunluk).toUInt(&tamam, 16);
    return tamam ? static_cast<int>(v) : -1;
}

} // namespace

QString coz(const QString& satir) {
    // Bytes first, so that an escaped byte of a name joins the bytes around it as the name had them.
    QByteArray b;
    qsizetype duz = 0; // start of the run of text not yet copied
    auto duzEkle = [&](qsizetype son) { b += YolKodu::bayt(satir.mid(duz, son - duz)); };
    // The bound guarantees a character after the backslash; a lone backslash at the very end stays
    // in the plain run and is copied unchanged.
    for (qsizetype i = 0; i + 1 < satir.size(); ++i) {
        if (satir.at(i) != QLatin1Char('\\')) continue;
        const char16_t n = satir.at(i + 1).unicode();
        QByteArray yerine;
        int uzunluk = 2;
        if (n == u'\\') {
            yerine = "\\";
        } else if (n == u'n') {
            yerine = "\n";
        } else if (n == u'r') {
            yerine = "\r";
        } else if (n == u't') {
            yerine = "\t";
        } else if (const int v = onaltilik(satir, i + 2, 2); n == u'x' && v >= 0) {
            yerine = QByteArray(1, static_cast<char>(v));
            uzunluk = 4;
        } else if (const int w = onaltilik(satir, i + 2, 4); n == u'u' && w >= 0) {
            yerine = QString(QChar(static_cast<char16_t>(w))).toUtf8();
            uzunluk = 6;
        } else {
            // An unknown escape such as "\q" is no error: `duz` does not move, so the backslash
            // goes out with the surrounding text.
            continue;
        }
        duzEkle(i);
        b += yerine;
        // Takes the loop to the escape's last character. In "a\x41b" the escape starts at 1 and is
        // 4 long, so `i` becomes 4 and `duz` 5, where the "b" begins.
        i += uzunluk - 1;
        duz = i + 1;
    }
    duzEkle(satir.size());
    return YolKodu::metin(b);
}

void sistem(const QString& metin) {
    SistemGunlugu::yaz(metin, false);
}

void yaz(const QString& ham) {
    const QString metin = kacir(ham);
    SistemGunlugu::yaz(metin, teknik(metin));
    QByteArray kayit = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8();
    kayit += ' ';
    kayit += metin.toUtf8();
    kayit += '\n';
    Dosya::ozelKlasor(Yol::durum());
    // O_APPEND makes each write land at the current end of the file, so entries of several processes
    // follow each other whole; one write per entry keeps an entry in one piece.
    QByteArray yol = YolKodu::bayt(Yol::gunluk());
    // The mode counts only when this call creates the file. O_CLOEXEC keeps the descriptor out of
    // programs the process later executes.
    int fd = ::open(yol.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;
    const char* p = kayit.constData();
    qsizetype kalan = kayit.size();
    while (kalan > 0) {
        ssize_t n = ::write(fd, p, static_cast<size_t>(kalan));
        // An interrupted write stored nothing, so it is repeated with the same pointer and length.
        // After a short write, say 25 of 40 bytes, the loop goes on with the remaining 15.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        p += n;
        kalan -= n;
    }
    ::close(fd);
}

} // namespace Gunluk
