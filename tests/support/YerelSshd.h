#pragma once
// An OpenSSH server on 127.0.0.1 at a free port, with its own configuration, host keys and
// authorized-keys file inside a folder of the test, stopped by its process id when it goes away.
// Runs as root, so the account to log in as is root.

#include <QString>
#include <QStringList>
#include <sys/types.h>

class YerelSshd {
public:
    struct Secenekler {
        QStringList hostAnahtarTurleri{QStringLiteral("ed25519"), QStringLiteral("ecdsa"),
                                       QStringLiteral("rsa")};
        bool parolaIle = false;                         // PasswordAuthentication
        QString sftp = QStringLiteral("internal-sftp"); // the sftp subsystem's command
        // Every login runs the SFTP server alone (ForceCommand), no command, starting in ev().
        bool sadeceSftp = false;
        // When not empty, root logs in with this password: sshd runs in a mount namespace of its own
        // where /etc/shadow is a copy giving root this password (the system's file is untouched, and
        // the mount ends with sshd). Loop volumes and FUSE folders are not seen there. Needs parolaIle.
        QString rootParolasi;
    };

    // Prepares everything under `klasor` (created when missing) and starts sshd; check hazir().
    YerelSshd(const QString& klasor, Secenekler secenekler);
    explicit YerelSshd(const QString& klasor) : YerelSshd(klasor, Secenekler{}) {}
    ~YerelSshd();
    YerelSshd(const YerelSshd&) = delete;
    YerelSshd& operator=(const YerelSshd&) = delete;

    bool hazir() const { return pid_ > 0; }
    QString hata() const { return hata_; } // why it is not ready
    int port() const { return port_; }
    QString adres() const { return QStringLiteral("root@127.0.0.1"); }
    // The folder laid out like an account's home: ".ssh/authorized_keys" inside is the server's
    // authorized keys, so a remote command run there sees them as in a real home folder.
    QString ev() const { return klasor_; }
    QString yetkiliAnahtarlar() const { return klasor_ + QStringLiteral("/.ssh/authorized_keys"); }
    // The public host key file of one type ("ed25519", "ecdsa", "rsa").
    QString hostAnahtari(const QString& tur) const {
        return klasor_ + QStringLiteral("/host_") + tur + QStringLiteral(".pub");
    }
    QString gunluk() const { return klasor_ + QStringLiteral("/sshd.log"); }

    // Appends a public key line to the authorized keys.
    bool yetkilendir(const QString& acikAnahtar) const;

    // Ends every open connection at once (SIGKILL to the server's own session processes, its
    // children), as a server that goes away mid-transfer does; the server keeps listening. Gives how
    // many it ended.
    int oturumlariKes() const;

private:
    bool baslat(const Secenekler& secenekler);
    QString golgeKopyasi(const QString& parola) const; // the shadow copy's path, empty on failure

    QString klasor_;
    QString hata_;
    int port_ = 0;
    pid_t pid_ = -1;
};
