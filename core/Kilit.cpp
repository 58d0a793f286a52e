#include "core/Kilit.h"

#include "core/Dosya.h"
#include "core/Gunluk.h"
#include "core/Yol.h"
#include "platform/DosyaSistemi.h"
#include "platform/Surec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <chrono>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace Kilit {

namespace {

QString pidYolu() {
    return Yol::kilit() + QStringLiteral("/pid");
}

// Decimal with an optional sign, inside the 32-bit range.
std::optional<pid_t> pidCoz(const QString& metin) {
    bool tamam = false;
    qint64 n = metin.trimmed().toLongLong(&tamam, 10);
    if (!tamam || n < INT_MIN || n > INT_MAX) return std::nullopt;
    return static_cast<pid_t>(n);
}

bool yerineKoy(const QString& kaynak, const QString& hedef) {
    return !DosyaSistemi::tasi(kaynak, hedef);
}

QString geciciAd(const QString& onek) {
    return Yol::durum() + QStringLiteral("/.%1-%2-%3")
                              .arg(onek)
                              .arg(Surec::kendi())
                              .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
}

// Ends what the lock's ended owner left running (its group and session: rsync, a before-backup
// command), so that a takeover never writes beside a writer of the old run: SIGTERM first (with
// SIGCONT for a paused one), SIGKILL for what is left after the grace time. False when something
// still runs after that (a process stuck in the kernel), and the lock must not be taken over.
bool kalanlariBitir() {
    auto metin = Dosya::oku(pidYolu());
    auto sahip = metin ? pidCoz(*metin) : std::nullopt;
    if (!sahip || *sahip <= 1) return true;
    std::vector<pid_t> kalan = Surec::kalanlar(*sahip);
    if (kalan.empty()) return true;
    Gunluk::yaz(QStringLiteral("NOTE: the ended run %1 left %2 process(es) running; stopping them")
                    .arg(*sahip)
                    .arg(kalan.size()));
    auto gonder = [&](int sinyal) {
        for (pid_t p : kalan) {
            Surec::sinyal(p, sinyal);
            Surec::sinyal(p, SIGCONT);
        }
    };
    auto bekle = [&](int ms) {
        for (int i = 0; i < ms / 50 && !kalan.empty(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            kalan = Surec::kalanlar(*sahip);
        }
    };
    gonder(SIGTERM);
    bekle(10000);
    if (kalan.empty()) return true;
    gonder(SIGKILL);
    bekle(5000);
    if (kalan.empty()) return true;
    QStringList pidler;
    for (pid_t p : kalan)
        pidler << QString::number(p);
    Gunluk::yaz(QStringLiteral("ERROR: processes of the ended run %1 are still running (%2); the lock is not "
                               "taken over")
                    .arg(*sahip)
                    .arg(pidler.join(QStringLiteral(", "))));
    return false;
}

} // namespace

std::optional<pid_t> sahibi() {
    auto metin = Dosya::oku(pidYolu());
    if (!metin) return std::nullopt;
    auto pid = pidCoz(*metin);
    if (!pid || *pid <= 0 || !Surec::var(*pid)) return std::nullopt;
    // A process that started after the pid file was written cannot have written it.
    auto baslama = Surec::baslamaZamani(*pid);
    QDateTime yazildi = QFileInfo(pidYolu()).lastModified();
    if (baslama && yazildi.isValid() && *baslama > yazildi.toMSecsSinceEpoch() + 1000) return std::nullopt;
    return pid;
}

// Serializes takers for the moment of checking and taking, so that a stale lock seen by two runs is
// never taken over by one after the other placed its own. Released when the process ends, too.
class AlmaSirasi {
public:
    AlmaSirasi() {
        QByteArray yol = (Yol::durum() + QStringLiteral("/.kilit-alma")).toLocal8Bit();
        fd_ = ::open(yol.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd_ >= 0) ::flock(fd_, LOCK_EX);
    }
    ~AlmaSirasi() {
        if (fd_ >= 0) ::close(fd_);
    }
    AlmaSirasi(const AlmaSirasi&) = delete;
    AlmaSirasi& operator=(const AlmaSirasi&) = delete;

private:
    int fd_ = -1;
};

bool al() {
    Dosya::ozelKlasor(Yol::durum());
    AlmaSirasi sira;
    const QString hazir = geciciAd(QStringLiteral("kilit"));
    if (!QDir().mkdir(hazir)) return false;
    {
        QFile f(hazir + QStringLiteral("/pid"));
        if (!f.open(QIODevice::WriteOnly) || f.write(QByteArray::number(Surec::kendi())) <= 0) {
            QDir(hazir).removeRecursively();
            return false;
        }
    }
    for (int deneme = 0; deneme < 2; ++deneme) {
        if (yerineKoy(hazir, Yol::kilit())) return true;
        if (sahibi() || !kalanlariBitir()) break;
        // Stale, and nothing of its owner runs: move it aside in one step, then place ours.
        const QString bayat = geciciAd(QStringLiteral("kilit-bayat"));
        if (yerineKoy(Yol::kilit(), bayat)) QDir(bayat).removeRecursively();
    }
    QDir(hazir).removeRecursively();
    return false;
}

void birak() {
    auto metin = Dosya::oku(pidYolu());
    if (!metin || pidCoz(*metin) != Surec::kendi()) return;
    const QString giden = geciciAd(QStringLiteral("kilit-birakilan"));
    if (yerineKoy(Yol::kilit(), giden)) QDir(giden).removeRecursively();
}

} // namespace Kilit
