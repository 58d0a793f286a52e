/*
 * Turns a folder tree into a map of comparable text lines, so that two trees are equal when their
 * maps are. oku() reads it in this process. kullaniciOlarakOku() runs this executable again under
 * another user, where the test at the end calls oku() and writes one "path, tab, line" record per
 * item; the parent parses that file back into the same kind of map. The two halves share the names
 * of the environment variables and the record format, so they must change together.
 */
#include "tests/support/OgeAgaci.h"

#include "tests/support/Program.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QStringList>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace OgeAgaci {

namespace {

QByteArray yol8(const QString& yol) {
    return QFile::encodeName(yol);
}

// Reads the attribute of a link itself, not of its target. A failed read gives "?", so the name
// still shows in the item's line.
QByteArray ozellik(const QString& yol, const char* ad) {
    char tampon[4096];
    const ssize_t n = ::lgetxattr(yol8(yol).constData(), ad, tampon, sizeof tampon);
    return n < 0 ? QByteArray("?") : QByteArray(tampon, static_cast<qsizetype>(n));
}

} // namespace

std::map<std::string, std::string> oku(const QString& kok, std::map<std::string, ino_t>* dugumler) {
    std::map<std::string, std::string> r;
    QStringList yollar{kok};
    // Hidden brings in dot names, System brings in broken links and special files. Links to
    // folders are listed but not entered, as FollowSymlinks is not given.
    QDirIterator it(kok, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        yollar << it.next();
    for (const QString& yol : yollar) {
        // With `kok` "/t/a", the item "/t/a/b/c" gets the key "/b/c" and the root gets "". A
        // trailing slash in `kok` would drop the leading slash from the keys, so trees to be
        // compared must be named in the same style.
        const std::string goreli = yol.mid(kok.size()).toStdString();
        struct stat st {};
        ::lstat(yol8(yol).constData(), &st);
        // The octal mode carries the type bits too: a regular file with rights 0644 shows 100644.
        // Nanoseconds are padded to nine digits, so 5 ns reads .000000005.
        QString d = QStringLiteral("mode %1 uid %2 gid %3 mtime %4.%5")
                        .arg(st.st_mode, 0, 8)
                        .arg(st.st_uid)
                        .arg(st.st_gid)
                        .arg(st.st_mtim.tv_sec)
                        .arg(st.st_mtim.tv_nsec, 9, 10, QChar('0'));
        if (S_ISREG(st.st_mode)) {
            QFile f(yol);
            if (f.open(QIODevice::ReadOnly))
                d += QStringLiteral(" size %1 sha256 %2")
                         .arg(st.st_size)
                         .arg(QString::fromLatin1(
                             QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex()));
        } else if (S_ISLNK(st.st_mode)) {
            char hedef[4096];
            // readlink adds no ending NUL, so the length comes from its result; a failure gives an
            // empty target.
            const ssize_t n = ::readlink(yol8(yol).constData(), hedef, sizeof hedef);
            d += QStringLiteral(" -> ") + QString::fromUtf8(hedef, n > 0 ? n : 0);
        }
        char adlar[4096];
        const ssize_t n = ::llistxattr(yol8(yol).constData(), adlar, sizeof adlar);
        QStringList ozellikler;
        // The names lie end to end, each closed by a NUL: for "user.a" and "user.bc" n is 15, and
        // i goes 0, 7, 15. A failed listing (-1) runs no turn.
        for (ssize_t i = 0; i < n; i += static_cast<ssize_t>(std::strlen(adlar + i)) + 1)
            ozellikler << QString::fromLatin1(adlar + i) + QLatin1Char('=') +
                              QString::fromLatin1(ozellik(yol, adlar + i).toHex());
        // The file system lists attributes in an order of its own, which may differ between equal
        // items.
        ozellikler.sort();
        d += QStringLiteral(" xattr [") + ozellikler.join(QLatin1Char(' ')) + QLatin1Char(']');
        r[goreli] = d.toStdString();
        if (dugumler && !S_ISDIR(st.st_mode)) (*dugumler)[goreli] = st.st_ino;
    }
    return r;
}

std::map<std::string, std::string> kullaniciOlarakOku(const QString& kok, uid_t uid, gid_t gid,
                                                      const QString& dosya, QString* hata) {
    // The child creates the file with NewOnly and would fail on an old one; removing it also keeps
    // an earlier tree from being taken for this one.
    QFile::remove(dosya);
    ProgramIstegi istek;
    istek.program = QStringLiteral("/usr/bin/setpriv");
    istek.argumanlar = {QStringLiteral("--reuid=%1").arg(uid), QStringLiteral("--regid=%1").arg(gid),
                        QStringLiteral("--clear-groups"), QCoreApplication::applicationFilePath(),
                        QStringLiteral("--gtest_filter=KullaniciAgaci.Yaz")};
    istek.ortam = {{QStringLiteral("OMBREL_TEST_AGAC"), kok},
                   {QStringLiteral("OMBREL_TEST_AGAC_DOSYA"), dosya}};
    const ProgramSonucu s = programCalistir(istek);
    QFile f(dosya);
    std::map<std::string, std::string> r;
    // A skipped test also exits with 0, so the file itself must be there as well.
    if (s.kod != 0 || !f.open(QIODevice::ReadOnly)) {
        if (hata) *hata = QString::fromUtf8(s.cikti + s.hata);
        return r;
    }
    for (const QByteArray& satir : f.readAll().split('\n')) {
        const qsizetype t = satir.indexOf('\t');
        // The piece after the last newline is empty and has no tab, so it adds no item.
        if (t >= 0) r[satir.left(t).toStdString()] = satir.mid(t + 1).toStdString();
    }
    return r;
}

} // namespace OgeAgaci

// The other half of OgeAgaci::kullaniciOlarakOku, run only through it.
TEST(KullaniciAgaci, Yaz) {
    const QString kok = qEnvironmentVariable("OMBREL_TEST_AGAC");
    const QString dosya = qEnvironmentVariable("OMBREL_TEST_AGAC_DOSYA");
    if (kok.isEmpty() || dosya.isEmpty()) GTEST_SKIP() << "run by OgeAgaci::kullaniciOlarakOku only";
    // The tree is read in full before the file is created, so a `dosya` below `kok` does not list
    // itself.
    QByteArray metin;
    for (const auto& [yol, d] : OgeAgaci::oku(kok))
        metin += QByteArray::fromStdString(yol) + '\t' + QByteArray::fromStdString(d) + '\n';
    QFile f(dosya);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) << f.errorString().toStdString();
    ASSERT_EQ(f.write(metin), metin.size());
}
