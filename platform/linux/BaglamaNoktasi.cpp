/*
 * Takes a volume off its mount point and puts it back on the same folder. sabitle comes first: it
 * walks to the folder above, holds it by descriptor, and stores the table line and the identity of
 * the folder underneath. aygitDenetle must fill in the device node before geriBagla, which refuses
 * without it; ayir and geriBagla then work through the held descriptor instead of the path.
 * izinsiz and baskasiAyirabilir decide from texts handed to them and touch nothing. Failures come
 * back as a reason to show, and an empty optional means success.
 */
#include "platform/linux/BaglamaNoktasi.h"

#include "platform/YolKodu.h"
#include "platform/linux/UdisksKayitlari.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/mount.h>
#include <pwd.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace BaglamaNoktasi {

namespace {

QString hataMetni(int hata) {
    return QString::fromLocal8Bit(std::strerror(hata));
}

// A path through the held folder `fd` to its entry `ad` that the kernel resolves by the descriptor:
// the folder's own path is never looked up again.
QByteArray tanimlayiciYolu(int fd, const QString& ad) {
    // With descriptor 7 and "usb" this gives /proc/self/fd/7/usb; an empty `ad` gives
    // /proc/self/fd/7, the held folder itself.
    return "/proc/self/fd/" + QByteArray::number(fd) +
           (ad.isEmpty() ? QByteArray() : "/" + YolKodu::bayt(ad));
}

// fstab and mountinfo write a space, a tab, a newline and a backslash as three octal digits.
QString kacisCoz(const QByteArray& b) {
    QByteArray r;
    for (qsizetype i = 0; i < b.size(); ++i) {
        bool tamam = false;
        // "a\040b" reads 040 as octal 32, a space, and skips the three digits. A backslash without
        // three octal digits after it is kept as it stands.
        const int n = b[i] == '\\' && i + 3 < b.size() ? b.mid(i + 1, 3).toInt(&tamam, 8) : 0;
        if (tamam) {
            r.append(char(n));
            i += 3;
        } else {
            r.append(b[i]);
        }
    }
    return YolKodu::metin(r);
}

// The user whose mount(8) of an fstab `user` entry stands at `hedef`, as utab records it.
QString kimBagladi(const QByteArray& utab, const QString& hedef) {
    for (const QByteArray& satir : utab.split('\n')) {
        QString hedefi, kullanici;
        for (const QByteArray& alan : satir.split(' ')) {
            if (alan.startsWith("TARGET=")) hedefi = kacisCoz(alan.mid(7));
            if (alan.startsWith("OPTS="))
                for (const QByteArray& s : alan.mid(5).split(','))
                    if (s.startsWith("user=")) kullanici = QString::fromUtf8(s.mid(5));
        }
        // The fields may come in either order, so the line is judged only once all of it is read.
        // A matching line without a user is passed over, and an empty result means that no user is
        // recorded.
        if (hedefi == hedef && !kullanici.isEmpty()) return kullanici;
    }
    return {};
}

// The mount table's line of the mount `kimlik`.
std::optional<Satir> satirBul(quint64 kimlik) {
    QFile f(Baglamalar::tabloYolu());
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    for (const QByteArray& satir : f.readAll().split('\n')) {
        const std::vector<Baglama> b = Baglamalar::coz(satir);
        // coz skips malformed lines, and one that it accepts has at least six fields before the
        // "-", so p[5] below exists. The file system's own options come three fields after the "-"
        // and may be absent.
        if (b.empty() || quint64(b.front().kimlik) != kimlik) continue;
        const QList<QByteArray> p = satir.split(' ');
        const qsizetype ayrac = p.indexOf("-");
        Satir s{b.front(), QString::fromUtf8(p[5]).split(QLatin1Char(',')), {}};
        if (ayrac + 3 < p.size()) s.dosyaSistemi = QString::fromUtf8(p[ayrac + 3]).split(QLatin1Char(','));
        return s;
    }
    return std::nullopt;
}

// The mount id and the kind of the entry `ad` of the folder `fd` ("" is the folder), without
// following a link at `ad`.
bool durum(int fd, const QString& ad, struct statx& st) {
    const QByteArray a = YolKodu::bayt(ad);
    // An empty name needs AT_EMPTY_PATH to mean the descriptor itself; without it the call fails
    // with ENOENT.
    return ::statx(fd, a.constData(), (ad.isEmpty() ? AT_EMPTY_PATH : 0) | AT_SYMLINK_NOFOLLOW,
                   STATX_TYPE | STATX_MNT_ID | STATX_INO, &st) == 0;
}

// What mount(2) takes for the mount's own options as the mount table spells them.
unsigned long bayraklar(const QStringList& secenekler) {
    static const struct {
        const char* ad;
        unsigned long bayrak;
    } tablo[] = {{"ro", MS_RDONLY},         {"nosuid", MS_NOSUID},           {"nodev", MS_NODEV},
                 {"noexec", MS_NOEXEC},     {"noatime", MS_NOATIME},         {"nodiratime", MS_NODIRATIME},
                 {"relatime", MS_RELATIME}, {"strictatime", MS_STRICTATIME}, {"sync", MS_SYNCHRONOUS},
                 {"dirsync", MS_DIRSYNC},   {"nosymfollow", MS_NOSYMFOLLOW}};
    // Options outside the table add no bit: "rw,nosuid,relatime" becomes MS_NOSUID | MS_RELATIME,
    // since read-write is merely the absence of MS_RDONLY.
    unsigned long r = 0;
    for (const auto& t : tablo)
        if (secenekler.contains(QLatin1String(t.ad))) r |= t.bayrak;
    return r;
}

} // namespace

Cagiran cagiran() {
    Cagiran c{::getuid(), {}};
    // The variables count only when the real user is root, because an ordinary user can set them
    // to any number. An unset or non-numeric one fails toUInt, and the next is tried.
    if (c.uid == 0)
        for (const char* ad : {"PKEXEC_UID", "SUDO_UID"}) {
            bool tamam = false;
            const uint uid = qEnvironmentVariable(ad).toUInt(&tamam);
            if (tamam) {
                c.uid = uid;
                break;
            }
        }
    // A uid without a passwd entry leaves the name empty, which izinsiz treats as matching no
    // recorded user.
    if (const passwd* p = ::getpwuid(c.uid)) c.ad = QString::fromLocal8Bit(p->pw_name);
    return c;
}

// Collects whether the mount is the caller's from utab and udisks, then lets fstab decide first.
// The caller's name must be non-empty before it is compared: kimBagladi answers an empty string
// for "no record", and two empty names would otherwise pass as a match.
std::optional<QString> izinsiz(const Satir& satir, const QByteArray& fstab, const QByteArray& utab,
                               const QByteArrayList& udisks, const Cagiran& cagiran) {
    const Baglama& b = satir.baglama;
    if (b.hedef == QLatin1String("/")) return QStringLiteral("the root file system is never prepared");
    if (b.kok != QLatin1String("/"))
        return QStringLiteral("%1 shows a folder of another volume, not a volume of its own").arg(b.hedef);
    // Who mounted it: the user mount(8) ran for, or the one udisks mounted it for.
    bool onunki = !cagiran.ad.isEmpty() && kimBagladi(utab, b.hedef) == cagiran.ad;
    for (const QByteArray& kayit : udisks)
        if (UdisksKayitlari::baglayan(kayit, b.hedef, makedev(b.major, b.minor)) ==
            std::optional(cagiran.uid))
            onunki = true;
    for (const QByteArray& satir : fstab.split('\n')) {
        const QList<QByteArray> p = satir.simplified().split(' ');
        // simplified() turns tabs and runs of blanks into one space, so the split yields the real
        // fields. Spaces inside a path are still written \040 at this point, which is why decoding
        // comes after the split.
        if (p.size() < 4 || p[0].startsWith('#') || kacisCoz(p[1]) != b.hedef) continue;
        const QList<QByteArray> secenekler = p[3].split(',');
        // The first entry for this mount point settles the matter, and without `user` or `users`
        // even root is refused, which is why this test stands before the one for uid 0.
        if (!secenekler.contains("users") && !secenekler.contains("user"))
            return QStringLiteral("%1 is a volume the system mounts (/etc/fstab)").arg(b.hedef);
        if (cagiran.uid == 0 || onunki) return std::nullopt;
        return QStringLiteral("%1 was mounted by another user").arg(b.hedef);
    }
    if (cagiran.uid == 0 || onunki) return std::nullopt;
    return QStringLiteral(
               "%1 is not a volume mounted for you (by the desktop, or by you where /etc/fstab lets "
               "users mount it)")
        .arg(b.hedef);
}

bool baskasiAyirabilir(const QString& hedef, const QByteArray& fstab, const QByteArray& utab,
                       const QString& ad) {
    // Unlike izinsiz, this goes on to later entries for the same mount point until one lets
    // somebody else in. A `user` entry with no recorded user does not count as another's.
    for (const QByteArray& satir : fstab.split('\n')) {
        const QList<QByteArray> p = satir.simplified().split(' ');
        if (p.size() < 4 || p[0].startsWith('#') || kacisCoz(p[1]) != hedef) continue;
        const QList<QByteArray> s = p[3].split(',');
        if (s.contains("users") || s.contains("owner") || s.contains("group")) return true;
        if (s.contains("user")) {
            const QString baglayan = kimBagladi(utab, hedef);
            if (!baglayan.isEmpty() && baglayan != ad) return true;
        }
    }
    return false;
}

std::variant<Nokta, QString> sabitle(const QString& yol) {
    if (!yol.startsWith(QLatin1Char('/'))) return QStringLiteral("%1 is not an absolute path").arg(yol);
    const QStringList parcalar = yol.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parcalar.isEmpty()) return QStringLiteral("the root file system is never prepared");
    if (parcalar.contains(QStringLiteral(".")) || parcalar.contains(QStringLiteral("..")))
        return QStringLiteral("%1 holds \".\" or \"..\"").arg(yol);
    Nokta n;
    n.ad = parcalar.last();
    // Joining the parts again drops doubled and trailing slashes, so "/media//usb/" becomes
    // "/media/usb", the form compared with the mount table below.
    n.yol = QLatin1Char('/') + parcalar.join(QLatin1Char('/'));
    n.ust = Klasor::ac(QStringLiteral("/"))
                .alt(parcalar.mid(0, parcalar.size() - 1).join(QLatin1Char('/')), Klasor::Bag::yasak);
    if (!n.ust.acik())
        return QStringLiteral("a folder above %1 is missing or a symbolic link (%2)")
            .arg(yol, hataMetni(n.ust.hata()));
    struct statx ust {
    }, nokta{};
    if (!durum(n.ust.fd(), QString(), ust) || !durum(n.ust.fd(), n.ad, nokta))
        return QStringLiteral("%1 cannot be read (%2)").arg(yol, hataMetni(errno));
    if (!S_ISDIR(nokta.stx_mode)) return QStringLiteral("%1 is a symbolic link or no folder").arg(yol);
    // Mount ids are compared because device numbers would not do: a bind mount of the same file
    // system has the same device as the folder above it.
    if (nokta.stx_mnt_id == ust.stx_mnt_id)
        return QStringLiteral("%1 is a folder, not the mount point of a volume").arg(yol);
    std::optional<Satir> s = satirBul(nokta.stx_mnt_id);
    // The id and the path must both agree, so the stored line describes the mount at this very
    // path.
    if (!s || s->baglama.hedef != n.yol)
        return QStringLiteral("the mount table lists no mount at %1").arg(yol);
    n.satir = *s;
    // The folder under the mount, seen through a copy of the mount above that carries no mounts.
    const int kopya = static_cast<int>(
        ::syscall(SYS_open_tree, n.ust.fd(), "", OPEN_TREE_CLONE | OPEN_TREE_CLOEXEC | AT_EMPTY_PATH));
    // OPEN_TREE_CLONE needs CAP_SYS_ADMIN, so a caller without it ends here.
    if (kopya < 0)
        return QStringLiteral("the folder under %1 cannot be seen (%2)").arg(yol, hataMetni(errno));
    struct stat alt {};
    const int r = ::fstatat(kopya, YolKodu::bayt(n.ad).constData(), &alt, AT_SYMLINK_NOFOLLOW);
    ::close(kopya);
    if (r != 0 || !S_ISDIR(alt.st_mode)) return QStringLiteral("the folder under %1 cannot be seen").arg(yol);
    // Device and inode together identify the folder, and geriBagla compares them once the mount no
    // longer covers it.
    n.altAygit = alt.st_dev;
    n.altDugum = alt.st_ino;
    return n;
}

int kokAc(const Nokta& n) {
    const int fd =
        ::openat(n.ust.fd(), YolKodu::bayt(n.ad).constData(), O_PATH | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC);
    struct stat st {};
    // The device must be the volume's, and the mount must differ from the one above. With the
    // volume unmounted the name shows the bare folder, whose mount id equals the parent's, so the
    // answer is -1. The stored mount id is not used, as mounting again can give a new one.
    if (fd >= 0 && ::fstat(fd, &st) == 0 &&
        st.st_dev == makedev(n.satir.baglama.major, n.satir.baglama.minor)) {
        struct statx ust {
        }, kok{};
        if (durum(n.ust.fd(), QString(), ust) && durum(fd, QString(), kok) &&
            kok.stx_mnt_id != ust.stx_mnt_id)
            return fd;
    }
    if (fd >= 0) ::close(fd);
    return -1;
}

std::optional<QString> ayir(const Nokta& n) {
    if (::umount2(tanimlayiciYolu(n.ust.fd(), n.ad).constData(), UMOUNT_NOFOLLOW) != 0)
        return QStringLiteral("umount: %1: %2").arg(n.yol, hataMetni(errno));
    // If another mount was stacked on top since sabitle, umount2 removed that one, and the
    // volume's id is still listed.
    for (const Baglama& b : Baglamalar::liste())
        if (b.kimlik == n.satir.baglama.kimlik) return QStringLiteral("%1 is still mounted").arg(n.yol);
    return std::nullopt;
}

std::optional<QString> aygitDenetle(Nokta& n) {
    const Baglama& b = n.satir.baglama;
    const QString yok =
        QStringLiteral("%1 shows no block device of its own (%2:%3)").arg(n.yol).arg(b.major).arg(b.minor);
    // The kernel's name of the device of these numbers.
    QFile olay(QStringLiteral("/sys/dev/block/%1:%2/uevent").arg(b.major).arg(b.minor));
    // The line "DEVNAME=sdb1" yields "sdb1". A name with a slash is refused below, so the lookup
    // stays a single step inside the /dev descriptor.
    QByteArray ad;
    if (olay.open(QIODevice::ReadOnly))
        for (const QByteArray& satir : olay.readAll().split('\n'))
            if (satir.startsWith("DEVNAME=")) ad = satir.mid(8);
    if (ad.isEmpty() || ad.contains('/') || ad.startsWith('.')) return yok;
    // Looked up in /dev only through a descriptor of a folder of root's that no one else may change.
    const int dev = ::open("/dev", O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat klasor {
    }, aygit{};
    // The tests run left to right and stop at the first failure, so fstat and fstatat get a valid
    // descriptor. The node must carry the mount's exact numbers, not just the right name.
    const bool tamam = dev >= 0 && ::fstat(dev, &klasor) == 0 && klasor.st_uid == 0 &&
                       (klasor.st_mode & (S_IWGRP | S_IWOTH)) == 0 &&
                       ::fstatat(dev, ad.constData(), &aygit, AT_SYMLINK_NOFOLLOW) == 0 &&
                       S_ISBLK(aygit.st_mode) && aygit.st_rdev == makedev(b.major, b.minor);
    if (dev >= 0) ::close(dev);
    if (!tamam) return yok;
    n.aygit = QStringLiteral("/dev/") + QString::fromLocal8Bit(ad);
    return std::nullopt;
}

std::optional<QString> geriBagla(const Nokta& n) {
    const Baglama& b = n.satir.baglama;
    if (n.aygit.isEmpty()) return QStringLiteral("the device of %1 is not known").arg(n.yol);
    const QByteArray kaynak = YolKodu::bayt(n.aygit);
    const QByteArray ad = YolKodu::bayt(n.ad);
    int fd = ::openat(n.ust.fd(), ad.constData(), O_PATH | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC);
    bool yeni = false;
    // Only a missing folder is made anew; a link or a file at the name gives another error and
    // ends in the refusal below.
    if (fd < 0 && errno == ENOENT && ::mkdirat(n.ust.fd(), ad.constData(), 0755) == 0) {
        yeni = true;
        fd = ::openat(n.ust.fd(), ad.constData(), O_PATH | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC);
    }
    if (fd < 0)
        return QStringLiteral("%1 is no folder any more (%2); the volume stays unmounted")
            .arg(n.yol, hataMetni(errno));
    struct stat st {};
    // A folder just made has a new inode, so ownership by root is checked instead. One that was
    // already there must be the folder sabitle saw.
    const bool ayni =
        ::fstat(fd, &st) == 0 && (yeni ? st.st_uid == 0 : st.st_dev == n.altAygit && st.st_ino == n.altDugum);
    if (!ayni) {
        ::close(fd);
        return QStringLiteral("%1 is another folder now; the volume stays unmounted").arg(n.yol);
    }
    QStringList veri;
    // Read-only travels as a mount flag, so "rw,errors=remount-ro" leaves just "errors=remount-ro"
    // for the data string.
    for (const QString& s : n.satir.dosyaSistemi)
        if (s != QLatin1String("rw") && s != QLatin1String("ro") && s != QLatin1String("seclabel")) veri << s;
    unsigned long bayrak = bayraklar(n.satir.secenekler);
    // A mount can be listed rw while its file system is ro; the flag then keeps the volume
    // read-only.
    if (n.satir.dosyaSistemi.contains(QStringLiteral("ro"))) bayrak |= MS_RDONLY;
    const QByteArray v = veri.join(QLatin1Char(',')).toUtf8();
    const int r = ::mount(kaynak.constData(), tanimlayiciYolu(fd, QString()).constData(),
                          b.tur.toUtf8().constData(), bayrak, v.isEmpty() ? nullptr : v.constData());
    // Saved at once, because close may overwrite errno.
    const int hata = errno;
    ::close(fd);
    if (r != 0) return QStringLiteral("mount: %1: %2").arg(n.yol, hataMetni(hata));
    return std::nullopt;
}

} // namespace BaglamaNoktasi
