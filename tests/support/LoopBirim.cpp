#include "tests/support/LoopBirim.h"
#include "tests/support/TestGrubu.h"

#include "core/Komut.h"
#include "platform/Baglamalar.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

QString kanonik(const QString& yol) {
    QString k = QFileInfo(yol).canonicalFilePath();
    return k.isEmpty() ? yol : k;
}

const QString fusefat = QStringLiteral("/usr/bin/fusefat");
const QString ntfs3g = QStringLiteral("/usr/bin/ntfs-3g");

// Whether the running kernel mounts this file system type itself.
bool cekirdekBilir(const QString& tur) {
    QFile f(QStringLiteral("/proc/filesystems"));
    if (!f.open(QIODevice::ReadOnly)) return false;
    for (const QByteArray& satir : f.readAll().split('\n'))
        if (satir.trimmed().split('\t').last() == tur.toUtf8()) return true;
    return false;
}

// The start time of process `pid` (clock ticks since boot, field 22 of /proc/PID/stat): with the
// pid it names one process, as a reused pid has another start; empty when no such process lives.
QByteArray baslangic(const QString& pid) {
    QFile f(QStringLiteral("/proc/") + pid + QStringLiteral("/stat"));
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray satir = f.readAll();
    const QList<QByteArray> alanlar = satir.mid(satir.lastIndexOf(')') + 2).split(' ');
    return alanlar.size() > 19 ? alanlar[19] : QByteArray(); // field 22: the 20th after the name
}

const QString sahipDosyasi = QStringLiteral("sahip");

// Whether the test process that made the volume folder `klasor` has ended: its owner file names a
// pid and a start time that no living process has. A folder without one (being made) is alive.
bool sahibiOlmus(const QString& klasor) {
    QFile f(klasor + QLatin1Char('/') + sahipDosyasi);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QList<QByteArray> alanlar = f.readAll().trimmed().split(' ');
    if (alanlar.size() != 2 || alanlar[0].toInt() <= 0) return false;
    return baslangic(QString::fromLatin1(alanlar[0])) != alanlar[1];
}

// Removes what a dead test left of its volume in `klasor`: every mount on or inside it (a gocryptfs
// image on the volume first), its loop devices, then the folder, which is removed only when nothing
// is mounted below it any more.
void artiklariKaldir(const QString& klasor) {
    const QString imaj = kanonik(klasor + QStringLiteral("/birim.img"));
    std::vector<std::pair<unsigned, unsigned>> aygitlar;
    QStringList adlar;
    for (const QFileInfo& a :
         QDir(QStringLiteral("/sys/block")).entryInfoList({QStringLiteral("loop*")}, QDir::Dirs)) {
        QFile b(a.filePath() + QStringLiteral("/loop/backing_file"));
        if (!b.open(QIODevice::ReadOnly) || kanonik(QString::fromUtf8(b.readAll()).trimmed()) != imaj)
            continue;
        struct stat st {};
        const QString aygit = QStringLiteral("/dev/") + a.fileName();
        if (::stat(aygit.toLocal8Bit().constData(), &st) == 0)
            aygitlar.emplace_back(major(st.st_rdev), minor(st.st_rdev));
        adlar << aygit;
    }
    const auto icinde = [&](const QString& yol) { return yol.startsWith(klasor + QLatin1Char('/')); };
    const auto kalan = [&] {
        QStringList hedefler;
        const std::vector<Baglama> liste = Baglamalar::liste();
        for (auto it = liste.rbegin(); it != liste.rend(); ++it) {
            bool aygitta = false;
            for (const auto& [ma, mi] : aygitlar)
                aygitta = aygitta || (it->major == ma && it->minor == mi);
            if (aygitta || icinde(it->hedef) || icinde(it->kaynak)) hedefler << it->hedef;
        }
        return hedefler;
    };
    for (int deneme = 0; deneme < 50 && !kalan().isEmpty(); ++deneme) {
        for (const QString& h : kalan())
            komut(QStringLiteral("/usr/bin/umount"),
                  {deneme < 25 ? QStringLiteral("--") : QStringLiteral("-l"), h});
        if (!kalan().isEmpty()) ::usleep(100000);
    }
    // Only while still backed by the dead volume's image: a detached device may already be another's.
    for (const QString& aygit : adlar) {
        QFile b(QStringLiteral("/sys/block/") + QFileInfo(aygit).fileName() +
                QStringLiteral("/loop/backing_file"));
        if (b.open(QIODevice::ReadOnly) && kanonik(QString::fromUtf8(b.readAll()).trimmed()) == imaj)
            komut(QStringLiteral("/usr/sbin/losetup"), {QStringLiteral("-d"), aygit});
    }
    if (kalan().isEmpty())
        QDir(klasor).removeRecursively();
    else
        std::fprintf(stderr, "LoopBirim: could not unmount what a dead test left in %s\n",
                     qPrintable(klasor));
}

} // namespace

void LoopBirim::olulerinkiniKaldir() {
    const QDir gecici(kanonik(QDir::tempPath()));
    // One clean-up at a time, so that no two detach the same device (the second perhaps after it
    // went to a new volume).
    const int kilit = ::open(gecici.filePath(QStringLiteral("ombrel-loop.kilit")).toLocal8Bit().constData(),
                             O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (kilit < 0) return;
    ::flock(kilit, LOCK_EX);
    for (const QFileInfo& k : gecici.entryInfoList({QStringLiteral("ombrel-loop-*")},
                                                   QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks))
        if (sahibiOlmus(k.absoluteFilePath())) artiklariKaldir(k.absoluteFilePath());
    ::close(kilit);
}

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

LoopBirim::LoopBirim(const QString& uuid, const QString& etiket, int boyutMiB, const QString& tur,
                     bool sifreleme)
    : dizin_(QDir::tempPath() + QStringLiteral("/ombrel-loop-XXXXXX")), uuid_(uuid), etiket_(etiket) {
    if (auto neden = olmazsa()) {
        hata_ = *neden;
        return;
    }
    gercekIsDenetimi("a loop volume");
    tur_ = tur;
    const bool fat = tur == QLatin1String("vfat"), ntfs = tur == QLatin1String("ntfs");
    if (fat && !QFileInfo(QStringLiteral("/usr/sbin/mkfs.vfat")).isExecutable()) {
        hata_ = QStringLiteral("missing /usr/sbin/mkfs.vfat (Debian package dosfstools)");
        return;
    }
    // Without the kernel's FAT driver (containers, minimal kernels), FAT is mounted through FUSE.
    if (fat && !cekirdekBilir(QStringLiteral("vfat")) && !QFileInfo(fusefat).isExecutable()) {
        hata_ =
            QStringLiteral("the kernel has no vfat and /usr/bin/fusefat is missing (Debian package fusefat)");
        return;
    }
    if (ntfs && (!QFileInfo(QStringLiteral("/usr/sbin/mkfs.ntfs")).isExecutable() ||
                 !QFileInfo(ntfs3g).isExecutable())) {
        hata_ = QStringLiteral("missing mkfs.ntfs or ntfs-3g (Debian package ntfs-3g)");
        return;
    }
    if (!dizin_.isValid()) {
        hata_ = QStringLiteral("no temporary folder");
        return;
    }
    // The owner first, so that a later test can tell this volume from a dead test's.
    {
        QFile sahip(dizin_.filePath(sahipDosyasi));
        const QString pid = QString::number(::getpid());
        if (!sahip.open(QIODevice::WriteOnly) ||
            sahip.write(pid.toLatin1() + ' ' + baslangic(pid) + '\n') <= 0) {
            hata_ = QStringLiteral("cannot write the volume's owner");
            return;
        }
    }
    olulerinkiniKaldir();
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
    if (fat) {
        const QString kimlik = QString(uuid_).remove(QLatin1Char('-')).left(8).toUpper();
        uuid_ = kimlik.left(4) + QLatin1Char('-') + kimlik.mid(4);
        s = komut(QStringLiteral("/usr/sbin/mkfs.vfat"),
                  {QStringLiteral("-i"), kimlik, QStringLiteral("-n"), etiket_, aygit_});
    } else if (ntfs) {
        s = komut(QStringLiteral("/usr/sbin/mkfs.ntfs"),
                  {QStringLiteral("-Q"), QStringLiteral("-F"), QStringLiteral("-L"), etiket_, aygit_});
        // mkfs.ntfs picks the serial number, which is the volume's UUID.
        const Sonuc k = komut(QStringLiteral("/usr/sbin/blkid"),
                              {QStringLiteral("-p"), QStringLiteral("-s"), QStringLiteral("UUID"),
                               QStringLiteral("-o"), QStringLiteral("value"), aygit_});
        uuid_ = k.cikti.trimmed();
    } else {
        QStringList mkfs{QStringLiteral("-q"), QStringLiteral("-F"),
                         QStringLiteral("-U"), uuid_,
                         QStringLiteral("-L"), etiket_};
        if (sifreleme) mkfs << QStringLiteral("-O") << QStringLiteral("encrypt");
        s = komut(QStringLiteral("/usr/sbin/mkfs.ext4"), mkfs << aygit_);
    }
    if (s.kod != 0) {
        hata_ = QStringLiteral("mkfs.") + tur + QStringLiteral(": ") + s.cikti.trimmed();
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

bool LoopBirim::bizim(const Baglama& b) const {
    struct stat st {};
    if (aygit_.isEmpty() || ::stat(aygit_.toLocal8Bit().constData(), &st) != 0) return false;
    if (b.major == major(st.st_rdev) && b.minor == minor(st.st_rdev)) return true;
    // A FUSE file system has numbers of its own: on the device (ntfs-3g), or at our mount point (fusefat).
    return b.tur.startsWith(QLatin1String("fuse")) && (b.kaynak == aygit_ || b.hedef == nokta_);
}

bool LoopBirim::bagli() const {
    for (const Baglama& b : Baglamalar::liste())
        if (bizim(b)) return true;
    return false;
}

bool LoopBirim::ayir() {
    if (!aygitVar()) return true;
    struct stat st {};
    if (::stat(aygit_.toLocal8Bit().constData(), &st) != 0) return true;
    // A mount that stands on the volume (a gocryptfs image whose cipher folder is on it, anything
    // mounted inside it) keeps it busy: those go first, newest first, then the volume's own mounts.
    const auto ustunde = [&](const Baglama& b, const std::vector<Baglama>& liste) {
        for (const Baglama& o : liste)
            if (bizim(o) && !bizim(b) &&
                (b.kaynak.startsWith(o.hedef + QLatin1Char('/')) ||
                 b.hedef.startsWith(o.hedef + QLatin1Char('/'))))
                return true;
        return false;
    };
    const auto hepsiniAyir = [&](const QStringList& secenek) {
        const std::vector<Baglama> liste = Baglamalar::liste();
        for (auto it = liste.rbegin(); it != liste.rend(); ++it)
            if (ustunde(*it, liste))
                komut(QStringLiteral("/usr/bin/umount"),
                      secenek + QStringList{QStringLiteral("--"), it->hedef});
        for (auto it = liste.rbegin(); it != liste.rend(); ++it)
            if (bizim(*it))
                komut(QStringLiteral("/usr/bin/umount"),
                      secenek + QStringList{QStringLiteral("--"), it->hedef});
    };
    // A process that just let go of the volume (a FUSE daemon on top of it) may keep it busy for a
    // moment: try again for a few seconds.
    for (int deneme = 0; deneme < 50; ++deneme) {
        hepsiniAyir({});
        if (!bagli()) return true;
        ::usleep(200000);
    }
    // Still held: detach it from the tree all the same, so that no test leaves a mount behind; the
    // device is freed when its last user lets go (losetup -d marks it to clear itself).
    std::fprintf(stderr, "LoopBirim: %s was still busy after 10 s; detached lazily\n", qPrintable(nokta_));
    hepsiniAyir({QStringLiteral("-l")});
    return !bagli();
}

bool LoopBirim::bagla() {
    if (!aygitVar()) return false;
    if (tur_ == QLatin1String("ntfs")) return komut(ntfs3g, {aygit_, nokta_}).kod == 0;
    if (tur_ == QLatin1String("vfat") && !cekirdekBilir(tur_))
        return komut(fusefat, {QStringLiteral("-o"), QStringLiteral("rw+"), aygit_, nokta_}).kod == 0;
    return komut(QStringLiteral("/usr/bin/mount"), {QStringLiteral("--"), aygit_, nokta_}).kod == 0;
}

QString LoopBirim::kopyalariBirakan(const QString& tut) {
    return QStringLiteral("awk -v tut=\"%1\" '{ split($0, a, \" - \"); split(a[2], b, \" \"); "
                          "if ((b[1] ~ /^fuse/ || b[2] ~ /^\\/dev\\/loop/) && $5 != tut) print $5 }' "
                          "/proc/self/mountinfo | sort -r | while read -r t; do umount -l \"$t\" 2>/dev/null "
                          "|| true; done; ")
        .arg(tut.isEmpty() ? QString() : QLatin1Char('$') + tut);
}
