#include "tests/support/LoopBirim.h"

#include "core/Komut.h"
#include "platform/Baglamalar.h"

#include <QDir>
#include <QFileInfo>
#include <QUuid>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

QString kanonik(const QString& yol) {
    QString k = QFileInfo(yol).canonicalFilePath();
    return k.isEmpty() ? yol : k;
}

} // namespace

QString LoopBirim::rastgeleUuid() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QString> LoopBirim::olmazsa() {
    if (::geteuid() != 0) return QStringLiteral("loop volumes need root");
    if (!QFileInfo::exists(QStringLiteral("/dev/loop-control")))
        return QStringLiteral("no /dev/loop-control");
    for (const char* p : {"/usr/sbin/losetup", "/usr/sbin/mkfs.ext4", "/usr/bin/mount", "/usr/bin/umount"})
        if (!QFileInfo(QString::fromLatin1(p)).isExecutable())
            return QStringLiteral("missing ") + QString::fromLatin1(p);
    return std::nullopt;
}

LoopBirim::LoopBirim(const QString& uuid, const QString& etiket, int boyutMiB, bool sifreleme)
    : dizin_(QDir::tempPath() + QStringLiteral("/ombrel-loop-XXXXXX")), uuid_(uuid), etiket_(etiket) {
    if (auto neden = olmazsa()) {
        hata_ = *neden;
        return;
    }
    if (!dizin_.isValid()) {
        hata_ = QStringLiteral("no temporary folder");
        return;
    }
    const QString imaj = dizin_.filePath(QStringLiteral("birim.img"));
    nokta_ = dizin_.filePath(QStringLiteral("nokta"));
    QDir().mkpath(nokta_);
    QFile f(imaj);
    if (!f.open(QIODevice::WriteOnly) || !f.resize(qint64(boyutMiB) * 1024 * 1024)) {
        hata_ = QStringLiteral("cannot create the image file");
        return;
    }
    f.close();
    Sonuc s = komut(QStringLiteral("/usr/sbin/losetup"),
                    {QStringLiteral("--find"), QStringLiteral("--show"), imaj});
    if (s.kod != 0) {
        hata_ = QStringLiteral("losetup: ") + s.cikti.trimmed();
        return;
    }
    aygit_ = s.cikti.trimmed();
    QStringList mkfs{QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("-U"), uuid_, QStringLiteral("-L"),
                     etiket_};
    if (sifreleme) mkfs << QStringLiteral("-O") << QStringLiteral("encrypt");
    s = komut(QStringLiteral("/usr/sbin/mkfs.ext4"), mkfs << aygit_);
    if (s.kod != 0) {
        hata_ = QStringLiteral("mkfs.ext4: ") + s.cikti.trimmed();
        return;
    }
    if (!bagla()) hata_ = QStringLiteral("mount failed");
}

LoopBirim::~LoopBirim() {
    if (aygit_.isEmpty()) return;
    // Every mount of our own device, newest first, then the device itself, if it is still ours.
    ayir();
    if (aygitVar()) komut(QStringLiteral("/usr/sbin/losetup"), {QStringLiteral("-d"), aygit_});
}

QString LoopBirim::ad() const {
    return QFileInfo(aygit_).fileName();
}

bool LoopBirim::aygitVar() const {
    if (aygit_.isEmpty()) return false;
    // The device is ours while it is still backed by our image file.
    QFile b(QStringLiteral("/sys/block/") + ad() + QStringLiteral("/loop/backing_file"));
    if (!b.open(QIODevice::ReadOnly)) return false;
    return kanonik(QString::fromUtf8(b.readAll()).trimmed()) ==
           kanonik(dizin_.filePath(QStringLiteral("birim.img")));
}

bool LoopBirim::bagli() const {
    struct stat st {};
    if (aygit_.isEmpty() || ::stat(aygit_.toLocal8Bit().constData(), &st) != 0) return false;
    for (const Baglama& b : Baglamalar::liste())
        if (b.major == major(st.st_rdev) && b.minor == minor(st.st_rdev)) return true;
    return false;
}

bool LoopBirim::ayir() {
    if (!aygitVar()) return true;
    struct stat st {};
    if (::stat(aygit_.toLocal8Bit().constData(), &st) != 0) return true;
    // A process that just let go of the volume (a FUSE daemon on top of it) may keep it busy for a
    // moment: try again for a few seconds.
    for (int deneme = 0; deneme < 25; ++deneme) {
        const std::vector<Baglama> liste = Baglamalar::liste();
        for (auto it = liste.rbegin(); it != liste.rend(); ++it)
            if (it->major == major(st.st_rdev) && it->minor == minor(st.st_rdev))
                komut(QStringLiteral("/usr/bin/umount"), {QStringLiteral("--"), it->hedef});
        if (!bagli()) return true;
        ::usleep(200000);
    }
    return !bagli();
}

bool LoopBirim::bagla() {
    if (!aygitVar()) return false;
    return komut(QStringLiteral("/usr/bin/mount"), {QStringLiteral("--"), aygit_, nokta_}).kod == 0;
}
