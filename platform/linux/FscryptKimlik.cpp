/*
 * Reads owner, mode, policy and key state through one descriptor, then judges from that record
 * whether the folder may be used. The path form opens the folder and hands its descriptor to the
 * other, so all answers describe one inode even if the name is swapped meanwhile. A failed open,
 * fstat or policy read puts its errno in `hata` and leaves the later fields at their defaults.
 */
#include "platform/linux/FscryptKimlik.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fscrypt.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FscryptKimlik {

FscryptKlasoru oku(const QString& yol) {
    const int fd =
        ::open(QFile::encodeName(yol).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        FscryptKlasoru k;
        // Saved before the lstat below, which may overwrite errno.
        k.hata = errno;
        // With O_DIRECTORY a link answers ENOTDIR: it is told as a link.
        struct stat st {};
        if (::lstat(QFile::encodeName(yol).constData(), &st) == 0 && S_ISLNK(st.st_mode)) k.hata = ELOOP;
        return k;
    }
    const FscryptKlasoru k = oku(fd);
    ::close(fd);
    return k;
}

FscryptKlasoru oku(int fd) {
    FscryptKlasoru k;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        k.hata = errno;
        return k;
    }
    // Filled before the policy is asked for, so a plain folder (ENODATA) still carries the owner
    // that `yabanci` needs.
    k.sahip = st.st_uid;
    k.kip = st.st_mode & 0777;
    k.aygit = st.st_dev;
    k.dugum = st.st_ino;
    fscrypt_get_policy_ex_arg politika{};
    // The kernel reads this as the room it has for the policy, so it must be set before the call.
    politika.policy_size = sizeof(politika.policy);
    if (::ioctl(fd, FS_IOC_GET_ENCRYPTION_POLICY_EX, &politika) != 0) {
        k.hata = errno;
        return k;
    }
    if (politika.policy.version != FSCRYPT_POLICY_V2) {
        k.hata = EOPNOTSUPP;
        return k;
    }
    const auto* kimlik = politika.policy.v2.master_key_identifier;
    k.politika = QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(kimlik), FSCRYPT_KEY_IDENTIFIER_SIZE).toHex());
    fscrypt_get_key_status_arg durum{};
    durum.key_spec.type = FSCRYPT_KEY_SPEC_TYPE_IDENTIFIER;
    std::memcpy(durum.key_spec.u.identifier, kimlik, FSCRYPT_KEY_IDENTIFIER_SIZE);
    // A failure here leaves `hata` at 0 and `anahtar` at -1: the policy is still valid without a
    // key status.
    if (::ioctl(fd, FS_IOC_GET_ENCRYPTION_KEY_STATUS, &durum) == 0) {
        k.anahtar = static_cast<int>(durum.status);
        k.benimEkledigim = (durum.status_flags & FSCRYPT_KEY_STATUS_FLAG_ADDED_BY_SELF) != 0;
    }
    return k;
}

// `dugum` stays 0 when nothing was read; without that test the default `sahip` of 0 would pass for
// root's folder.
bool yabanci(const FscryptKlasoru& k) {
    return k.hata == ELOOP || (k.dugum != 0 && k.sahip != ::geteuid());
}

std::optional<QString> guvenilmezlik(const FscryptKlasoru& k, const QString& yol) {
    if (k.hata == ELOOP)
        return QStringLiteral("%1 is a symbolic link, not the backup folder itself; it is not opened")
            .arg(yol);
    // Another user's folder goes on to the owner's message even when its policy could not be read.
    if (k.hata != 0 && !yabanci(k)) return QStringLiteral("%1 is not an encrypted folder").arg(yol);
    if (k.sahip != ::geteuid())
        return QStringLiteral("%1 belongs to another user (uid %2): a backup is written only into a folder "
                              "of your own, so it is not opened")
            .arg(yol)
            .arg(k.sahip);
    if (k.kip != 0700)
        return QStringLiteral(
                   "%1 can be opened by other users (mode %2, not 0700): another user may have put "
                   "it there, so it is not opened")
            .arg(yol, QString::number(k.kip, 8).rightJustified(4, QLatin1Char('0')));
    return std::nullopt;
}

} // namespace FscryptKimlik
