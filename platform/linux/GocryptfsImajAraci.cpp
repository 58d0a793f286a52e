// The encrypted image on Linux: a gocryptfs cipher folder, attached through FUSE.

#include "platform/ImajAraci.h"

#include "platform/Baglamalar.h"
#include "platform/linux/ImajYollari.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <poll.h>
#include <sys/stat.h>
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
    for (const QString& ad : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool sayi = false;
        const pid_t pid = ad.toInt(&sayi);
        if (!sayi) continue;
        QFile f(QStringLiteral("/proc/%1/cmdline").arg(ad));
        if (!f.open(QIODevice::ReadOnly)) continue;
        QList<QByteArray> argv = f.readAll().split('\0');
        if (!argv.isEmpty() && argv.last().isEmpty()) argv.removeLast();
        if (argv.size() < 3 || !argv.first().endsWith("gocryptfs") || argv.last() != h) continue;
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
        if (!QDir().mkpath(imaj)) return {1, QStringLiteral("could not create %1").arg(imaj)};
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

    BirimDestegi destek(const QString&) override { return {}; }

    Sonuc hazirla(const QString&) override { return {}; }

private:
    Calistirici& calistirici_;
};

} // namespace

namespace ImajAraclari {

std::unique_ptr<ImajAraci> gocryptfs(Calistirici& calistirici) {
    return std::make_unique<GocryptfsImajAraci>(calistirici);
}

} // namespace ImajAraclari
