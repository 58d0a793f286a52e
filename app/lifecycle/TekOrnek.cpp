/*
 * Lets a start either hand its arguments to an instance already listening on a Unix socket or
 * become that listener. It tries the hand-over before it binds; when the path turns out to be
 * taken it goes round again, in at most three rounds. The sender writes one line of JSON and waits
 * for the `onay` line; the listener's notifier accepts connections, and `oku` answers a complete
 * line and passes its list to the callback. Sending uses blocking calls with time limits, while
 * listening depends on the thread's event loop.
 */
#include "app/lifecycle/TekOrnek.h"

#include "core/Gunluk.h"
#include "platform/YerelSoket.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QSocketNotifier>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace TekOrnek {

namespace {

constexpr std::size_t enUzun = sizeof(sockaddr_un::sun_path) - 1;

const QByteArray onay = "tamam\n";

// Runs once after the accept and again on every readyRead, so a line that arrives in pieces stays
// in the buffer until its line feed is there.
void oku(QLocalSocket* s, const std::function<void(QStringList)>& gelen) {
    if (!s->canReadLine()) {
        if (s->bytesAvailable() > 64 * 1024) s->abort();
        return;
    }
    const QByteArray satir = s->readLine();
    QStringList argumanlar;
    for (const QJsonValue& v : QJsonDocument::fromJson(satir).array())
        argumanlar << v.toString();
    // The reply goes out before the callback runs, so the sender does not wait for whatever the
    // callback does.
    s->write(onay);
    s->flush();
    s->disconnectFromServer();
    if (gelen) gelen(argumanlar);
}

bool sigar(const QString& yol) {
    return static_cast<std::size_t>(QFile::encodeName(yol).size()) <= enUzun;
}

std::optional<sockaddr_un> adres(const QString& yol) {
    const QByteArray ham = QFile::encodeName(yol);
    if (static_cast<std::size_t>(ham.size()) > enUzun) return std::nullopt;
    // Zeroed first, since the copy below brings no closing zero of its own.
    sockaddr_un un = {};
    un.sun_family = AF_UNIX;
    std::memcpy(un.sun_path, ham.constData(), static_cast<std::size_t>(ham.size()));
    return un;
}

// More than a yes or no, because `basla` may clear away a socket file on `yok` but must not on
// `hata`.
enum class Teslim {
    alindi, // a running instance took the arguments (or holds them while it is busy)
    yok,    // nothing listens there: no socket file, or one that refuses connections
    hata,   // anything else (the instance closed the connection, a system error)
};

Teslim teslimEt(const QString& yol, const QStringList& argumanlar, int sureMs) {
    const auto un = adres(yol);
    if (!un) return Teslim::hata;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return Teslim::hata;
    // Bounds a connect to a full backlog and the sending; a listening instance that is busy still
    // accepts connections into its backlog.
    const timeval sure = {sureMs / 1000, (sureMs % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &sure, sizeof sure);
    int r;
    do
        r = ::connect(fd, reinterpret_cast<const sockaddr*>(&*un), sizeof *un);
    while (r != 0 && errno == EINTR);
    if (r != 0) {
        const int e = errno;
        ::close(fd);
        if (e == ECONNREFUSED || e == ENOENT) return Teslim::yok;
        // A backlog still full after the limit: the instance lives, only too busy to take more.
        return e == EAGAIN ? Teslim::alindi : Teslim::hata;
    }
    QJsonArray dizi;
    for (const QString& a : argumanlar)
        dizi.append(a);
    // JSON escapes line feeds inside strings, so the one added here is the sole one and marks the
    // end.
    const QByteArray veri = QJsonDocument(dizi).toJson(QJsonDocument::Compact) + '\n';
    qsizetype yazilan = 0;
    while (yazilan < veri.size()) {
        // A send may take part of the data, so the next one goes on from `yazilan`; MSG_NOSIGNAL
        // turns a closed peer into an error instead of a SIGPIPE that could end the process.
        const ssize_t n = ::send(fd, veri.constData() + yazilan,
                                 static_cast<std::size_t>(veri.size() - yazilan), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        yazilan += n;
    }
    if (yazilan != veri.size()) {
        ::close(fd);
        return Teslim::hata;
    }
    QByteArray cevap;
    bool kapandi = false;
    const auto son = std::chrono::steady_clock::now() + std::chrono::milliseconds(sureMs);
    while (!cevap.contains('\n')) {
        const auto kalan =
            std::chrono::duration_cast<std::chrono::milliseconds>(son - std::chrono::steady_clock::now())
                .count();
        if (kalan <= 0) break;
        pollfd p = {fd, POLLIN, 0};
        const int n = ::poll(&p, 1, static_cast<int>(kalan));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        char tampon[64];
        const ssize_t m = ::read(fd, tampon, sizeof tampon);
        if (m <= 0) {
            kapandi = true;
            break;
        }
        cevap.append(tampon, m);
    }
    ::close(fd);
    if (cevap == onay) return Teslim::alindi;
    // No answer yet but the connection stands: a busy instance, which reads the arguments later.
    return kapandi || !cevap.isEmpty() ? Teslim::hata : Teslim::alindi;
}

// Removes a socket file that nothing listens on, unless it was replaced in the meantime.
void oluyuKaldir(const QString& yol) {
    const QByteArray ham = QFile::encodeName(yol);
    struct stat once {};
    // Anything but a socket stays, a symbolic link included, since lstat does not follow it.
    if (::lstat(ham.constData(), &once) != 0 || !S_ISSOCK(once.st_mode)) return;
    // The probe is a real hand-over of an empty list, so an instance that has begun to listen
    // meanwhile gets an empty list in its callback.
    if (teslimEt(yol, {}, 500) != Teslim::yok) return;
    struct stat simdi {};
    if (::lstat(ham.constData(), &simdi) == 0 && simdi.st_dev == once.st_dev && simdi.st_ino == once.st_ino)
        ::unlink(ham.constData());
}

} // namespace

// Takes the first place that fits. On Linux sun_path has 108 bytes, one of them kept for the
// closing zero; "/ornek.sock" takes 11 of the other 107, so a state folder of up to 96 encoded
// bytes keeps its socket inside.
std::optional<QString> soketYolu(const QString& durumKlasoru) {
    const QString burada = durumKlasoru + QStringLiteral("/ornek.sock");
    if (sigar(burada)) return burada;
    // Outside the state folder the name must still depend on it, so that two state folders do not
    // meet on one socket.
    const QString ozet = QString::fromLatin1(
        QCryptographicHash::hash(QFile::encodeName(durumKlasoru), QCryptographicHash::Sha256)
            .toHex()
            .left(16));
    const QString calisma = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!calisma.isEmpty()) {
        const QString orada = calisma + QStringLiteral("/ombrel-") + ozet + QStringLiteral(".sock");
        if (sigar(orada)) return orada;
    }
    const QString ev = QDir::homePath() + QStringLiteral("/.ombrel-") + ozet + QStringLiteral(".sock");
    if (sigar(ev)) return ev;
    Gunluk::yaz(
        QStringLiteral("WARNING: no single instance: no folder of the user's gives a socket path short "
                       "enough for ") +
        durumKlasoru);
    return std::nullopt;
}

bool devret(const QString& yol, const QStringList& argumanlar, int sureMs) {
    return teslimEt(yol, argumanlar, sureMs) == Teslim::alindi;
}

std::unique_ptr<Dinleyici> Dinleyici::dinle(const QString& yol, std::function<void(QStringList)> gelen,
                                            int& hataNo) {
    const auto un = adres(yol);
    if (!un) {
        hataNo = ENAMETOOLONG;
        return nullptr;
    }
    std::unique_ptr<Dinleyici> d(new Dinleyici);
    d->yol_ = yol;
    d->gelen_ = std::move(gelen);
    // Non-blocking, because `kabulEt` accepts in a loop that ends when accept4 finds nothing
    // waiting.
    d->fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    // bind fails on an existing file, live or left over. The destructor then closes the descriptor
    // but leaves that file alone, as `dugum_` is still 0.
    if (d->fd_ < 0 || ::bind(d->fd_, reinterpret_cast<const sockaddr*>(&*un), sizeof *un) != 0) {
        hataNo = errno;
        return nullptr;
    }
    const QByteArray ham = QFile::encodeName(yol);
    struct stat st {};
    // The mode is set before listen, so no connection can be made while wider permissions stand. A
    // failure here removes the file directly, since the destructor does not yet know it.
    if (::lstat(ham.constData(), &st) != 0 || ::chmod(ham.constData(), 0600) != 0 ||
        ::listen(d->fd_, 16) != 0) {
        hataNo = errno;
        ::unlink(ham.constData());
        return nullptr;
    }
    d->aygit_ = st.st_dev;
    d->dugum_ = st.st_ino;
    d->bildirici_ = new QSocketNotifier(d->fd_, QSocketNotifier::Read, d.get());
    QObject::connect(d->bildirici_, &QSocketNotifier::activated, d.get(),
                     [ham = d.get()] { ham->kabulEt(); });
    return d;
}

void Dinleyici::kabulEt() {
    for (;;) {
        const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // Only the user's own processes may hand arguments over.
        if (!YerelSoket::ayniKullanici(c)) {
            ::close(c);
            continue;
        }
        auto* baglanti = new QLocalSocket(this);
        if (!baglanti->setSocketDescriptor(c)) {
            ::close(c);
            delete baglanti;
            continue;
        }
        QObject::connect(baglanti, &QLocalSocket::disconnected, baglanti, &QObject::deleteLater);
        QObject::connect(baglanti, &QLocalSocket::readyRead, baglanti,
                         [this, baglanti] { oku(baglanti, gelen_); });
        oku(baglanti, gelen_);
    }
}

Dinleyici::~Dinleyici() {
    // The notifier goes first, so that it never watches a closed descriptor.
    delete bildirici_;
    if (fd_ >= 0) ::close(fd_);
    const QByteArray ham = QFile::encodeName(yol_);
    struct stat st {};
    if (dugum_ != 0 && ::lstat(ham.constData(), &st) == 0 && st.st_dev == aygit_ && st.st_ino == dugum_)
        ::unlink(ham.constData());
}

Baslangic basla(const QString& yol, const QStringList& argumanlar, std::function<void(QStringList)> gelen,
                int sureMs) {
    Baslangic s;
    QDir().mkpath(QFileInfo(yol).absolutePath());
    // With a left-over socket, round one is refused, fails to bind and removes it, and round two
    // binds. When two starts race, the loser's bind gives EADDRINUSE and its next round can hand
    // over to the winner.
    for (int deneme = 0; deneme < 3; ++deneme) {
        const Teslim t = teslimEt(yol, argumanlar, sureMs);
        if (t == Teslim::alindi) {
            s.devredildi = true;
            return s;
        }
        int hataNo = 0;
        if (auto d = Dinleyici::dinle(yol, gelen, hataNo)) {
            s.sunucu = std::move(d);
            return s;
        }
        s.hata = QString::fromLocal8Bit(std::strerror(hataNo));
        // Another round helps only against a taken path; a different error ends the start with its
        // text.
        if (hataNo != EADDRINUSE) return s;
        // A socket that refuses connections is left from a process that ended: taken over. One whose
        // instance answers (even late) is that instance's; the next round hands over to it.
        if (t == Teslim::yok) oluyuKaldir(yol);
    }
    return s;
}

} // namespace TekOrnek
