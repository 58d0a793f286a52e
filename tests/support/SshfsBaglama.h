#pragma once
// A folder of the test mounted through sshfs from a loopback sshd: a FUSE file system that, like NFS
// and most FUSE file systems, refuses renameat2's RENAME_NOREPLACE (EINVAL) but keeps hard links,
// plain renames and appends. sshfs runs in the foreground as our child and is stopped by its process
// id after the unmount. Needs root (the loopback sshd logs in as root) and /dev/fuse; `neden()` tells
// why it cannot be made (callers GTEST_SKIP).

#include "tests/support/YerelSshd.h"

#include <QString>
#include <memory>
#include <optional>
#include <sys/types.h>

class SshfsBaglama {
public:
    // Serves `uzak` (created when missing) and mounts it at `nokta` (created when missing); the sshd's
    // own files go to `klasor`. `sftp` is the server's sftp subsystem (e.g. "internal-sftp -P mkdir"
    // for a file system that refuses to make folders).
    SshfsBaglama(const QString& klasor, const QString& uzak, const QString& nokta,
                 const QString& sftp = QStringLiteral("internal-sftp"));
    ~SshfsBaglama();
    SshfsBaglama(const SshfsBaglama&) = delete;
    SshfsBaglama& operator=(const SshfsBaglama&) = delete;

    std::optional<QString> neden() const { return neden_; }
    QString nokta() const { return nokta_; }

private:
    std::unique_ptr<YerelSshd> sshd_;
    QString nokta_;
    pid_t pid_ = -1;
    bool bagli_ = false;
    std::optional<QString> neden_;
};

#define SSHFS_YOKSA_ATLA(baglama)                                                                            \
    do {                                                                                                     \
        if ((baglama).neden()) GTEST_SKIP() << (baglama).neden()->toStdString();                             \
    } while (0)
