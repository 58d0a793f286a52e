#include "tests/support/TestImaji.h"

#include "core/Komut.h"
#include "platform/Baglamalar.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString gocryptfs = QStringLiteral("/usr/bin/gocryptfs");
const QString fusermount = QStringLiteral("/usr/bin/fusermount3");

} // namespace

std::optional<QString> TestImaji::kullanilamaz() {
    for (const QString& p : {gocryptfs, fusermount})
        if (!QFileInfo(p).isExecutable()) return p + QStringLiteral(" is not installed");
    if (::access("/dev/fuse", R_OK | W_OK) != 0) return QStringLiteral("/dev/fuse cannot be opened");
    return std::nullopt;
}

TestImaji::TestImaji(const QString& klasor, const QString& parola, const QString& ad) {
    hata_ = kullanilamaz();
    if (hata_) return;
    QDir().mkpath(klasor);
    const QString k = QFileInfo(klasor).canonicalFilePath();
    yol_ = (k.isEmpty() ? klasor : k) + QLatin1Char('/') + ad;
    if (!QDir().mkpath(yol_)) {
        hata_ = QStringLiteral("could not create ") + yol_;
        return;
    }
    Sonuc s = komut(gocryptfs,
                    {QStringLiteral("-init"), QStringLiteral("-q"), QStringLiteral("-nosyslog"),
                     QStringLiteral("--"), yol_},
                    parola);
    if (s.kod != 0)
        hata_ = QStringLiteral("gocryptfs -init failed (%1): %2").arg(s.kod).arg(s.cikti.trimmed());
}

TestImaji::~TestImaji() {
    if (!yol_.isEmpty()) hepsiniAyir();
}

pid_t TestImaji::daemonPid() const {
    if (yol_.isEmpty()) return -1;
    const QByteArray hedef = QFile::encodeName(yol_);
    for (const QString& ad : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool sayi = false;
        const pid_t pid = ad.toInt(&sayi);
        if (!sayi) continue;
        QFile f(QStringLiteral("/proc/%1/cmdline").arg(ad));
        if (!f.open(QIODevice::ReadOnly)) continue;
        const QList<QByteArray> argv = f.readAll().split('\0');
        if (argv.isEmpty() || !argv.first().endsWith("gocryptfs")) continue;
        if (argv.contains(hedef) && !argv.contains("-init")) return pid;
    }
    return -1;
}

void TestImaji::hepsiniAyir() const {
    for (const Baglama& b : Baglamalar::liste()) {
        if (b.tur != QLatin1String("fuse.gocryptfs") || b.kaynak != yol_) continue;
        struct stat st {};
        const bool olu = ::stat(QFile::encodeName(b.hedef).constData(), &st) != 0 && errno == ENOTCONN;
        if (komut(fusermount, {QStringLiteral("-u"), QStringLiteral("--"), b.hedef}).kod != 0 || olu)
            komut(fusermount, {QStringLiteral("-u"), QStringLiteral("-z"), QStringLiteral("--"), b.hedef});
    }
    // The daemon leaves a moment after the detach and holds the cipher files until then, which keeps
    // the volume under it busy: wait for it.
    for (int i = 0; i < 50 && daemonPid() > 0; ++i)
        ::usleep(100000);
}
