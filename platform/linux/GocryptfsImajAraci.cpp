// The encrypted image on Linux: a gocryptfs cipher folder, attached through FUSE.

#include "platform/ImajAraci.h"

#include "platform/Baglamalar.h"
#include "platform/Surec.h"
#include "platform/linux/BellekliSurec.h"
#include "platform/linux/ImajYollari.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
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

using ImajYollari::dosyaSisteminiEsitle;
using ImajYollari::kanonikHedef;
using ImajYollari::kanonikImaj;

// The gocryptfs processes serving the mount point `hedef` (their arguments end with it), each with
// its arguments.
std::vector<std::pair<pid_t, QList<QByteArray>>> daemonlar(const QString& hedef) {
    const QByteArray h = QFile::encodeName(hedef);
    // komutSatiriyla calls `uyar` once per process in the order of the ids it returns, so the lines
    // it accepts pair with them one by one.
    std::vector<QList<QByteArray>> satirlar;
    const std::vector<pid_t> pidler = Surec::komutSatiriyla([&](const QList<QByteArray>& argv) {
        const bool bu = argv.size() >= 3 && argv.first().endsWith("gocryptfs") && argv.last() == h;
        if (bu) satirlar.push_back(argv);
        return bu;
    });
    std::vector<std::pair<pid_t, QList<QByteArray>>> r;
    for (std::size_t i = 0; i < pidler.size() && i < satirlar.size(); ++i)
        r.emplace_back(pidler[i], satirlar[i]);
    return r;
}

// Handles (pidfds, readable once the process has ended) on the gocryptfs daemons serving the mount
// point `hedef` and on their children (the syslog helper, which holds the cipher folder's descriptor
// it inherited and so keeps the volume beneath busy until it leaves).
std::vector<int> daemonlariTut(const QString& hedef) {
    std::vector<int> r;
    std::vector<pid_t> tutulacak;
    for (const auto& [pid, argv] : daemonlar(hedef))
        tutulacak.push_back(pid);
    if (tutulacak.empty()) return r;
    for (const pid_t c : Surec::cocuklari(tutulacak))
        tutulacak.push_back(c);
    for (const pid_t pid : tutulacak) {
        const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
        if (fd >= 0) r.push_back(fd);
    }
    return r;
}

// The cipher folder of a daemon started by bagla: the argument before the mount point names it as
// the daemon's own descriptor, "/proc/self/fd/N".
const QByteArray tutulanKlasorOnEki = "/proc/self/fd/";

// The store the daemons serving `hedef` keep their cipher files in: the folder they all hold, which
// must be this user's own ("device:inode" as its `yer`). Why not, when one of them reaches it by its
// name (a mount made elsewhere than bagla) or holds another folder, or none serves it.
std::variant<ImajKimligi, QString> saklananYer(const QString& hedef) {
    QString yer;
    for (const auto& [pid, argv] : daemonlar(hedef)) {
        const QByteArray& klasor = argv.at(argv.size() - 2);
        bool sayi = false;
        const int n =
            klasor.startsWith(tutulanKlasorOnEki) ? klasor.mid(tutulanKlasorOnEki.size()).toInt(&sayi) : -1;
        if (!sayi)
            return QStringLiteral("the backup at %1 was opened by the name of its folder, which another "
                                  "user who can write the disk's top folder could make lead elsewhere")
                .arg(hedef);
        struct stat st {};
        if (::stat(QStringLiteral("/proc/%1/fd/%2").arg(pid).arg(n).toLocal8Bit().constData(), &st) != 0 ||
            !S_ISDIR(st.st_mode))
            return QStringLiteral("the folder the backup at %1 is kept in cannot be checked").arg(hedef);
        if (st.st_uid != ::geteuid())
            return QStringLiteral("the backup at %1 is kept in a folder of another user").arg(hedef);
        const QString bu = QStringLiteral("%1:%2").arg(st.st_dev).arg(st.st_ino);
        if (!yer.isEmpty() && yer != bu) return QStringLiteral("two folders are served at %1").arg(hedef);
        yer = bu;
    }
    if (yer.isEmpty()) return QStringLiteral("no gocryptfs serves the backup at %1").arg(hedef);
    return ImajKimligi{QString(), static_cast<qint64>(::geteuid()), yer};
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
        // gocryptfs looks its cipher folder up again for every operation, by the path it was given.
        // The folder at the image's name (its own name never resolved) is opened once, proved to be
        // this user's, and given as the daemon's descriptor of it: whatever is put under the name
        // later (another user who can write the disk's top folder swapping in a folder of his own),
        // every byte goes into this folder.
        const QString yol = kanonikHedef(imaj);
        std::variant<int, Sonuc> tutulan = klasoruTut(yol);
        if (const Sonuc* red = std::get_if<Sonuc>(&tutulan)) return *red;
        const int klasor = std::get<int>(tutulan);
        // A session of its own for the tool and the daemon and syslog helper it leaves, so that
        // stopping our process group never takes the mount with it. No -nosyslog: with it the daemon
        // keeps our output pipe open for its whole life, and reading the tool's answer would never
        // end. Its messages before it detaches (a wrong password, a bad mount point) still come on
        // the pipe. The mount table names the image by its path (-fsname).
        BellekliSurec::Istek istek;
        istek.program = gocryptfs;
        istek.argumanlar = {QStringLiteral("-q")};
        if (salt) istek.argumanlar << QStringLiteral("-ro");
        istek.argumanlar << QStringLiteral("-fsname") << yol << QStringLiteral("--")
                         << QString::fromLatin1(tutulanKlasorOnEki) + QStringLiteral("3")
                         << kanonikHedef(hedef);
        istek.girdi = parola.toUtf8();
        istek.ekler = {klasor};
        istek.yeniOturum = true;
        Sonuc s = BellekliSurec::calistir(istek);
        ::close(klasor);
        return s;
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
        std::variant<ImajKimligi, QString> k = tutulanKimlik(hedef, fd);
        if (const QString* neden = std::get_if<QString>(&k)) {
            ::close(fd);
            return *neden;
        }
        return fd;
    }

    std::variant<ImajKimligi, QString> tutulanKimlik(const QString& hedef, int fd) override {
        if (auto neden = tutulamaz(fd)) return *neden;
        // A mount detached lazily lives on for the descriptors into it, ours included, but is no
        // attachment any more: the mount point no longer leads to it.
        const QString h = kanonikHedef(hedef);
        struct stat tutulan {
        }, nokta{};
        if (::fstat(fd, &tutulan) != 0 || ::stat(QFile::encodeName(h).constData(), &nokta) != 0 ||
            tutulan.st_dev != nokta.st_dev || tutulan.st_ino != nokta.st_ino)
            return QStringLiteral("the backup's mount is gone");
        // The store is where its daemon keeps the cipher files: a folder of this user's it holds.
        return saklananYer(h);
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

    // The cipher folder at `yol` (a link there is not followed), opened: when it is this user's, made
    // the user's alone (earlier versions made it open to others). Why not, as the attach's answer, when
    // anything else stands there.
    static std::variant<int, Sonuc> klasoruTut(const QString& yol) {
        const QFileInfo bilgi(yol);
        const int ust =
            ::open(QFile::encodeName(bilgi.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (ust < 0) return Sonuc{1, QStringLiteral("%1 cannot be opened").arg(bilgi.absolutePath())};
        const QByteArray ad = QFile::encodeName(bilgi.fileName());
        const int fd = ::openat(ust, ad.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int hata = errno;
        struct stat st {};
        const bool bag =
            fd < 0 && ::fstatat(ust, ad.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
        ::close(ust);
        if (bag)
            return Sonuc{
                imajYerindeDegil,
                QStringLiteral("%1 is a symbolic link, not the backup folder itself; it is not opened")
                    .arg(yol)};
        if (fd < 0)
            return Sonuc{1, QStringLiteral("%1 cannot be opened: %2")
                                .arg(yol, QString::fromLocal8Bit(std::strerror(hata)))};
        if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid()) {
            ::close(fd);
            return Sonuc{
                imajYerindeDegil,
                QStringLiteral("%1 belongs to another user (uid %2): a backup is written only into a "
                               "folder of your own, so it is not opened")
                    .arg(yol)
                    .arg(st.st_uid)};
        }
        if ((st.st_mode & 07777) != 0700) (void)::fchmod(fd, 0700);
        return fd;
    }

    Calistirici& calistirici_;
};

} // namespace

namespace ImajAraclari {

std::unique_ptr<ImajAraci> gocryptfs(Calistirici& calistirici) {
    return std::make_unique<GocryptfsImajAraci>(calistirici);
}

} // namespace ImajAraclari
