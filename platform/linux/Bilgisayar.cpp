/*
 * Reads the machine's name, its id and the number of processors this process may use from system
 * files and calls. Name and id come from the first source with a usable value; nullopt means none
 * had one. The processor count starts from the CPU affinity and can only be lowered by cgroup
 * quotas, which kotaIslemcisi parses. Nothing is cached, so each call reads anew.
 */
#include "platform/Bilgisayar.h"

#include <QFile>
#include <QStringList>
#include <algorithm>
#include <climits>
#include <sched.h>
#include <unistd.h>

namespace Bilgisayar {

namespace {

// PRETTY_HOSTNAME of a machine-info file (shell-style assignments, the value optionally quoted).
std::optional<QString> guzelAd() {
    QFile f(QStringLiteral("/etc/machine-info"));
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    const QStringList satirlar = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    for (const QString& s : satirlar) {
        const QString t = s.trimmed();
        if (!t.startsWith(QLatin1String("PRETTY_HOSTNAME="))) continue;
        QString deger = t.mid(16);
        // The length check keeps a lone quote from counting as both the opening and the closing
        // one.
        if (deger.size() >= 2 && (deger.front() == QLatin1Char('"') || deger.front() == QLatin1Char('\'')) &&
            deger.back() == deger.front())
            deger = deger.mid(1, deger.size() - 2);
        deger.replace(QLatin1String("\\\""), QLatin1String("\""));
        if (!deger.isEmpty()) return deger;
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> ad() {
    if (auto g = guzelAd()) return g;
    char tampon[HOST_NAME_MAX + 1] = {};
    // One byte of the zeroed buffer is held back, so even a truncated name ends in a null.
    if (::gethostname(tampon, sizeof tampon - 1) == 0 && tampon[0] != '\0') return QString::fromUtf8(tampon);
    return std::nullopt;
}

std::optional<QByteArray> kimlik() {
    for (const char* yol : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        QFile f(QString::fromLatin1(yol));
        if (!f.open(QIODevice::ReadOnly)) continue;
        const QByteArray id = f.read(64).trimmed();
        // Only 32 lowercase hex digits pass; other content, such as an empty file, moves on to the
        // next path.
        bool onaltilik = id.size() == 32;
        for (char c : id)
            onaltilik = onaltilik && ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'));
        if (onaltilik) return id;
    }
    return std::nullopt;
}

// Rounds up to whole processors: "150000 100000" gives (150000 + 99999) / 100000 = 2. A quota of
// "max" does not parse as a number, and on nullopt islemciler applies no limit.
std::optional<size_t> kotaIslemcisi(const QByteArray& cpuMax) {
    const QList<QByteArray> p = cpuMax.trimmed().split(' ');
    if (p.size() != 2) return std::nullopt;
    bool kotaTamam = false, donemTamam = false;
    const qint64 kota = p[0].toLongLong(&kotaTamam), donem = p[1].toLongLong(&donemTamam);
    if (!kotaTamam || !donemTamam || kota <= 0 || donem <= 0) return std::nullopt;
    return static_cast<size_t>(std::max<qint64>(1, (kota + donem - 1) / donem));
}

size_t islemciler() {
    size_t n = 0;
    cpu_set_t kume;
    CPU_ZERO(&kume);
    if (::sched_getaffinity(0, sizeof kume, &kume) == 0) n = static_cast<size_t>(CPU_COUNT(&kume));
    if (n == 0) n = static_cast<size_t>(std::max(1L, ::sysconf(_SC_NPROCESSORS_ONLN)));
    // The unified hierarchy's line "0::<path>"; a quota set on any group above counts as well.
    QFile c(QStringLiteral("/proc/self/cgroup"));
    if (!c.open(QIODevice::ReadOnly)) return n;
    for (const QByteArray& satir : c.readAll().split('\n')) {
        if (!satir.startsWith("0::")) continue;
        QString grup = QString::fromUtf8(satir.mid(3));
        while (true) {
            QFile m(QStringLiteral("/sys/fs/cgroup") + grup + QStringLiteral("/cpu.max"));
            if (m.open(QIODevice::ReadOnly))
                if (auto k = kotaIslemcisi(m.read(256))) n = std::min(n, *k);
            if (grup.isEmpty() || grup == QLatin1String("/")) break;
            // From "/a/b" the walk tries /a/b, /a and then the empty path, the hierarchy's root,
            // where it stops.
            grup = grup.left(std::max<qsizetype>(0, grup.lastIndexOf(QLatin1Char('/'))));
        }
    }
    return std::max<size_t>(1, n);
}

} // namespace Bilgisayar
