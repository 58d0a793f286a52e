#include "core/Kilit.h"

#include "core/Json.h"
#include "core/Yol.h"
#include "platform/DosyaSistemi.h"
#include "platform/Surec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <climits>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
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

} // namespace

std::optional<pid_t> sahibi() {
    auto metin = oku(pidYolu());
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
    QDir().mkpath(Yol::durum());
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
        if (sahibi()) break;
        // Stale: move it aside in one step, then place ours.
        const QString bayat = geciciAd(QStringLiteral("kilit-bayat"));
        if (yerineKoy(Yol::kilit(), bayat)) QDir(bayat).removeRecursively();
    }
    QDir(hazir).removeRecursively();
    return false;
}

void birak() {
    auto metin = oku(pidYolu());
    if (!metin || pidCoz(*metin) != Surec::kendi()) return;
    const QString giden = geciciAd(QStringLiteral("kilit-birakilan"));
    if (yerineKoy(Yol::kilit(), giden)) QDir(giden).removeRecursively();
}

} // namespace Kilit
