/*
 * Serves the test switches from one snapshot of the environment, and writes the layout log. Hooks
 * go through ayar(), which answers only in test mode, while the log's variable is read straight
 * from the snapshot. The snapshot and the log each have their own mutex, and both are filled or
 * opened at first use.
 */
#include "core/Deneme.h"

#include <QDateTime>
#include <QStringList>
#include <charconv>
#include <cmath>
#include <QFile>
#include <QProcessEnvironment>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <mutex>
#include <unistd.h>

namespace Deneme {

namespace {

std::mutex kilit;
std::shared_ptr<const QHash<QString, QString>> anlik;

// The layout log: opened at its first line; -1 when there is none or it could not be opened.
std::mutex gunlukKilidi;
bool gunlukAcildi = false;
int gunluk = -1;

} // namespace

// Later changes to the environment go unseen until testIcinSifirla() drops the snapshot. Callers
// use the returned reference after the lock is released, so the map must neither change nor be
// freed.
const QHash<QString, QString>& e() {
    std::lock_guard l(kilit);
    if (!anlik) {
        auto h = std::make_shared<QHash<QString, QString>>();
        const QProcessEnvironment pe = QProcessEnvironment::systemEnvironment();
        for (const QString& k : pe.keys())
            h->insert(k, pe.value(k));
        anlik = h;
    }
    // The snapshot is never freed while the process runs: a reset keeps the old one alive below.
    static std::vector<std::shared_ptr<const QHash<QString, QString>>> tutulan;
    if (tutulan.empty() || tutulan.back() != anlik) tutulan.push_back(anlik);
    return *anlik;
}

bool etkin() {
    return e().contains(QStringLiteral("OMBREL_DURUM"));
}

std::optional<QString> ayar(const QString& ad) {
    if (!etkin()) return std::nullopt;
    auto it = e().constFind(ad);
    if (it == e().constEnd()) return std::nullopt;
    return *it;
}

QString provaRsync() {
    if (auto p = ayar(QStringLiteral("OMBREL_PROVA_RSYNC"))) return *p;
    return QStringLiteral("/usr/bin/rsync");
}

void yaz(const QString& metin) {
    int fd;
    {
        std::lock_guard l(gunlukKilidi);
        if (!gunlukAcildi) {
            // Set before the open, so a missing variable or a failed open is not tried again on
            // every line.
            gunlukAcildi = true;
            const auto it = e().constFind(QStringLiteral("OMBREL_DUZEN_GUNLUGU"));
            if (it != e().constEnd() && !it->isEmpty())
                gunluk = ::open(QFile::encodeName(*it).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC,
                                0644);
        }
        fd = gunluk;
    }
    if (fd < 0) return;
    const double an = static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
    const QByteArray satir = QByteArray::number(an, 'f', 3) + ' ' + metin.toUtf8() + '\n';
    // One write per line: lines from several threads never mix; a failed write is dropped.
    [[maybe_unused]] const ssize_t n = ::write(fd, satir.constData(), static_cast<size_t>(satir.size()));
}

QString ondalik(double sayi) {
    if (!std::isfinite(sayi))
        return std::isnan(sayi) ? QStringLiteral("nan")
               : sayi > 0       ? QStringLiteral("inf")
                                : QStringLiteral("-inf");
    // to_chars ignores the locale, so the decimal sign is always a point. 3 comes out as "3" and
    // gets ".0"; a form with an exponent, such as "1e+30", stays as it is.
    char tampon[64];
    const auto son = std::to_chars(tampon, tampon + sizeof tampon, sayi);
    QString s = QString::fromLatin1(tampon, son.ptr - tampon);
    if (!s.contains(QLatin1Char('.')) && !s.contains(QLatin1Char('e'))) s += QStringLiteral(".0");
    return s;
}

std::optional<int> stresBeklemesi() {
    const auto d = ayar(QStringLiteral("OMBREL_STRES"));
    if (!d || d->isEmpty()) return std::nullopt;
    // toUInt() alone would also take "+5" or " 5"; only plain digits may pass.
    for (const QChar c : *d)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
    bool tamam = false;
    const uint ms = d->toUInt(&tamam);
    // A pause beyond a timer's range is no number this run can sleep.
    if (!tamam || ms > uint(std::numeric_limits<int>::max())) return std::nullopt;
    return int(ms);
}

// The list is depth-first, each item directly followed by its children. One root with at least 8
// children of at least 6 children each gives 1 + 1 + 8 + 48 = 58 entries.
std::vector<std::optional<QString>>
stresSecimleri(const QStringList& kokler, const std::function<QStringList(const QString&)>& cocuklar) {
    std::vector<std::optional<QString>> r{std::nullopt};
    for (const QString& kok : kokler) {
        r.emplace_back(kok);
        const QStringList ilk = cocuklar(kok).mid(0, 8);
        for (const QString& c : ilk) {
            r.emplace_back(c);
            for (const QString& t : cocuklar(c).mid(0, 6))
                r.emplace_back(t);
        }
    }
    return r;
}

// The max() avoids a modulo by zero for an empty list. Widths advance once per seven steps: step 3
// gives 820, step 10 gives 900, and step 45 is back at 820.
StresAdimi stresAdimi(quint64 n, size_t uzunluk) {
    StresAdimi a;
    a.secim = size_t(n % std::max<size_t>(1, uzunluk));
    if (n % 7 == 3) a.genislik = stresGenislikleri[size_t((n / 7) % stresGenislikleri.size())];
    return a;
}

// Releases `kilit` before taking `gunlukKilidi`. yaz() takes them in the opposite order, through
// e(), so holding both here could deadlock.
void testIcinSifirla() {
    {
        std::lock_guard l(kilit);
        anlik.reset();
    }
    std::lock_guard l(gunlukKilidi);
    if (gunluk >= 0) ::close(gunluk);
    gunluk = -1;
    gunlukAcildi = false;
}

} // namespace Deneme
