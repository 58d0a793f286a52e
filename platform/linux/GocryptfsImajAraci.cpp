// The encrypted image on Linux: a gocryptfs cipher folder, attached through FUSE.

#include "platform/ImajAraci.h"

#include "platform/Baglamalar.h"
#include "platform/Surec.h"
#include "platform/linux/ImajYollari.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <poll.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace {

const QString gocryptfs = QStringLiteral("/usr/bin/gocryptfs");
const QString fusermount = QStringLiteral("/usr/bin/fusermount3");
const QString setsid = QStringLiteral("/usr/bin/setsid");

using ImajYollari::dosyaSisteminiEsitle;
using ImajYollari::kanonikHedef;
using ImajYollari::kanonikImaj;

// Handles (pidfds, readable once the process has ended) on the gocryptfs daemons serving the mount
// point `hedef`, found by their arguments, which end with it.
std::vector<int> daemonlariTut(const QString& hedef) {
    std::vector<int> r;
    const QByteArray h = QFile::encodeName(hedef);
    const std::vector<pid_t> daemonlar = Surec::komutSatiriyla([&h](const QList<QByteArray>& argv) {
        return argv.size() >= 3 && argv.first().endsWith("gocryptfs") && argv.last() == h;
    });
    for (const pid_t pid : daemonlar) {
        const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
        if (fd >= 0) r.push_back(fd);
    }
    return r;
}

class GocryptfsImajAraci final : public ImajAraci {
public:
    explicit GocryptfsImajAraci(Calistirici& c) : calistirici_(c) {}

    Sonuc olustur(const QString& imaj, const QString& parola) override {
        // gocryptfs initializes an existing empty folder; the folder is ours only when we made it.
        if (QFileInfo::exists(imaj)) return {1, QStringLiteral("%1 already exists").arg(imaj)};
        // The cipher folder is the user's alone: its encrypted names, sizes and tree are nobody else's.
        const QByteArray yol = QFile::encodeName(imaj);
        if (::mkdir(yol.constData(), 0700) != 0 || ::chmod(yol.constData(), 0700) != 0)
            return {1, QStringLiteral("could not create %1").arg(imaj)};
        Sonuc s =
            calistirici_.calistir(gocryptfs,
                                  {QStringLiteral("-init"), QStringLiteral("-q"), QStringLiteral("-nosyslog"),
                                   QStringLiteral("--"), kanonikImaj(imaj)},
                                  parola);
        // What the tool may have left: its two files. One swapped for a link meanwhile is not followed.
        if (s.kod != 0)
            ImajYollari::kurulanKlasoruKaldir(
                imaj, {QStringLiteral("gocryptfs.conf"), QStringLiteral("gocryptfs.diriv")});
        return s;
    }

    Sonuc bagla(const QString& imaj, const QString& hedef, const QString& parola, bool salt) override {
        // setsid puts the tool (and the daemon and syslog helper it leaves) in a session of its own, so
        // that stopping our process group never takes the mount with it; -w passes its exit status on.
        // No -nosyslog here: with it the daemon keeps our output pipe open for its whole life, and
        // reading the tool's answer would never end. Its messages before it detaches (a wrong
        // password, a bad mount point) still come on the pipe.
        kipiDaralt(kanonikImaj(imaj));
        QStringList a{QStringLiteral("-w"), gocryptfs, QStringLiteral("-q")};
        if (salt) a << QStringLiteral("-ro");
        a << QStringLiteral("--") << kanonikImaj(imaj) << kanonikHedef(hedef);
        return calistirici_.calistir(setsid, a, parola);
    }

    Sonuc ayir(const QString& hedef, bool tembel) override {
        QStringList a{QStringLiteral("-u")};
        if (tembel) a << QStringLiteral("-z");
        a << QStringLiteral("--") << kanonikHedef(hedef);
        // The daemon leaves a moment after the detach and holds the cipher files until then, which
        // keeps the volume beneath busy: a plain detach returns once it is gone (at most 10 s).
        std::vector<int> daemonlar = tembel ? std::vector<int>() : daemonlariTut(kanonikHedef(hedef));
        Sonuc s = calistirici_.calistir(fusermount, a);
        for (int fd : daemonlar) {
            if (s.kod == 0) {
                pollfd p{fd, POLLIN, 0};
                while (::poll(&p, 1, 10000) < 0 && errno == EINTR) {
                }
            }
            ::close(fd);
        }
        return s;
    }

    std::vector<ImajBaglamasi> baglamalar(const QString& imaj, const QString& hedef) override {
        const QString i = kanonikImaj(imaj);
        const QString h = kanonikHedef(hedef);
        std::vector<ImajBaglamasi> r;
        for (const Baglama& b : Baglamalar::liste()) {
            if (b.tur != QLatin1String("fuse.gocryptfs")) continue;
            if (b.hedef != h && b.kaynak != i && kanonikImaj(b.kaynak) != i) continue;
            r.push_back({b.kaynak, b.hedef, b.saltOkunur});
        }
        return r;
    }

    bool canli(const QString& hedef) override {
        QByteArray y = QFile::encodeName(kanonikHedef(hedef));
        struct stat s {};
        return ::stat(y.constData(), &s) == 0 || errno != ENOTCONN;
    }

    bool yazilabilir(const QString& hedef) override {
        return canli(hedef) && ::access(QFile::encodeName(kanonikHedef(hedef)).constData(), W_OK) == 0;
    }

    // What went through the daemon lies in the cipher folder's file system.
    void esitle(const QString& hedef) override {
        const QString h = kanonikHedef(hedef);
        for (const Baglama& b : Baglamalar::liste())
            if (b.tur == QLatin1String("fuse.gocryptfs") && b.hedef == h)
                return dosyaSisteminiEsitle(b.kaynak);
        ::sync();
    }

    ImajTuru tur(const QString& imaj) override {
        return QFileInfo(imaj + QStringLiteral("/gocryptfs.conf")).isFile() ? ImajTuru::gocryptfs
                                                                            : ImajTuru::yok;
    }

    std::variant<int, QString> tut(const QString& hedef) override {
        const QString h = kanonikHedef(hedef);
        const int fd =
            ::open(QFile::encodeName(h).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) return QStringLiteral("%1 cannot be opened").arg(h);
        if (auto neden = tutulamaz(fd)) {
            ::close(fd);
            return *neden;
        }
        return fd;
    }

    std::variant<ImajKimligi, QString> tutulanKimlik(const QString& hedef, int fd) override {
        if (auto neden = tutulamaz(fd)) return *neden;
        // A mount detached lazily lives on for the descriptors into it, ours included, but is no
        // attachment any more: the mount point no longer leads to it.
        struct stat tutulan {
        }, nokta{};
        if (::fstat(fd, &tutulan) != 0 || ::stat(QFile::encodeName(hedef).constData(), &nokta) != 0 ||
            tutulan.st_dev != nokta.st_dev || tutulan.st_ino != nokta.st_ino)
            return QStringLiteral("the backup's mount is gone");
        return ImajKimligi{};
    }

    BirimDestegi destek(const QString&) override { return {}; }

    Sonuc hazirla(const QString&) override { return {}; }

private:
    // Why the folder open as `fd` is no live gocryptfs mount; none when it is one.
    static std::optional<QString> tutulamaz(int fd) {
        struct statfs fs {};
        if (::fstatfs(fd, &fs) != 0) return QStringLiteral("the backup's mount does not answer");
        if (fs.f_type != FUSE_SUPER_MAGIC) return QStringLiteral("the backup's mount is gone");
        return std::nullopt;
    }

    // A cipher folder of this user's made open to others (as earlier versions made it) becomes the
    // user's alone. Follows no link; another user's folder is left as it is (the tool refuses it).
    static void kipiDaralt(const QString& imaj) {
        const int fd =
            ::open(QFile::encodeName(imaj).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) return;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() && (st.st_mode & 07777) != 0700)
            (void)::fchmod(fd, 0700);
        ::close(fd);
    }

    Calistirici& calistirici_;
};

} // namespace

namespace ImajAraclari {

std::unique_ptr<ImajAraci> gocryptfs(Calistirici& calistirici) {
    return std::make_unique<GocryptfsImajAraci>(calistirici);
}

} // namespace ImajAraclari
