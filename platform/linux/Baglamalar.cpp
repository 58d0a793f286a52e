/*
 * Reads the kernel's mount table and answers questions from it. coz turns the text into entries,
 * and liste runs it on the current table, afresh at each call, so results are snapshots that a
 * later mount or unmount makes stale. ekliMi and birimi search such a snapshot, by mount id and by
 * device numbers.
 */
#include "platform/Baglamalar.h"

#include <QFile>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace Baglamalar {

namespace {

// mountinfo writes space, tab, newline and backslash as three octal digits after a backslash.
QString kacisCoz(const QByteArray& b) {
    QByteArray r;
    r.reserve(b.size());
    for (qsizetype i = 0; i < b.size(); ++i) {
        if (b[i] == '\\' && i + 3 < b.size()) {
            bool tamam = false;
            int n = b.mid(i + 1, 3).toInt(&tamam, 8);
            if (tamam) {
                r.append(char(n));
                i += 3;
                continue;
            }
        }
        r.append(b[i]);
    }
    return QString::fromUtf8(r);
}

} // namespace

std::vector<Baglama> coz(const QByteArray& mountinfo) {
    std::vector<Baglama> r;
    for (const QByteArray& satir : mountinfo.split('\n')) {
        if (satir.isEmpty()) continue;
        // id parent major:minor root mountpoint options [optional...] - fstype source superoptions
        QList<QByteArray> p = satir.split(' ');
        int ayrac = p.indexOf("-");
        // Optional fields make the position of "-" vary. In "36 35 8:17 / /media/usb rw shared:1 -
        // ext4 /dev/sdb1 rw" it is field 7, so the type is field 8 and the source field 9; without
        // "shared:1" each moves down by one.
        if (p.size() < 7 || ayrac < 6 || ayrac + 2 >= p.size()) continue;
        Baglama b;
        b.kimlik = p[0].toInt();
        QList<QByteArray> aygit = p[2].split(':');
        if (aygit.size() == 2) {
            b.major = aygit[0].toUInt();
            b.minor = aygit[1].toUInt();
        }
        b.kok = kacisCoz(p[3]);
        b.hedef = kacisCoz(p[4]);
        // These are the mount's own options; a read-only file system under a rw mount is not
        // reported here.
        b.saltOkunur = p[5].split(',').contains("ro");
        b.tur = kacisCoz(p[ayrac + 1]);
        b.kaynak = kacisCoz(p[ayrac + 2]);
        r.push_back(b);
    }
    return r;
}

// Takes the mount id behind the open descriptor and looks for it in the table, from which a lazily
// unmounted volume is gone although the descriptor still works. An unreadable or missing id counts
// as attached.
bool ekliMi(int fd) {
    QFile f(QStringLiteral("/proc/self/fdinfo/%1").arg(fd));
    if (!f.open(QIODevice::ReadOnly)) return true; // no word of it: nothing to say it is gone
    for (const QByteArray& satir : f.readAll().split('\n')) {
        if (!satir.startsWith("mnt_id:")) continue;
        bool tamam = false;
        const int kimlik = satir.mid(7).trimmed().toInt(&tamam);
        if (!tamam) return true;
        for (const Baglama& b : liste())
            if (b.kimlik == kimlik) return true;
        return false;
    }
    return true;
}

std::optional<Baglama> birimi(const QString& yol) {
    struct stat st {};
    if (::stat(QFile::encodeName(yol).constData(), &st) != 0) return std::nullopt;
    // Requiring the root "/" passes over bind mounts that show just a folder of the volume.
    for (const Baglama& b : liste())
        if (b.major == major(st.st_dev) && b.minor == minor(st.st_dev) && b.kok == QLatin1String("/"))
            return b;
    return std::nullopt;
}

QString tabloYolu() {
    return QStringLiteral("/proc/self/mountinfo");
}

std::vector<Baglama> liste() {
    QFile f(tabloYolu());
    if (!f.open(QIODevice::ReadOnly)) return {};
    return coz(f.readAll());
}

std::optional<quint64> tekilKimlik(const QString& noktasi, int kimlik) {
    // Linux 6.8 and newer; older kernels leave the bit out of the answer's mask.
    constexpr unsigned tekil = 0x00004000U; // STATX_MNT_ID_UNIQUE
    struct statx eski {
    }, yeni{};
    const QByteArray yol = QFile::encodeName(noktasi);
    // Ordinary mount ids are reused after an unmount, the unique one is not. This first call
    // confirms that `noktasi` still shows mount `kimlik`; the second asks for the unique id, which
    // arrives in the same field, so the mask tells which kind was given.
    if (::statx(AT_FDCWD, yol.constData(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_MNT_ID, &eski) != 0 ||
        !(eski.stx_mask & STATX_MNT_ID) || eski.stx_mnt_id != quint64(kimlik))
        return std::nullopt;
    if (::statx(AT_FDCWD, yol.constData(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, tekil, &yeni) != 0 ||
        !(yeni.stx_mask & tekil))
        return std::nullopt;
    return quint64(yeni.stx_mnt_id);
}

} // namespace Baglamalar
