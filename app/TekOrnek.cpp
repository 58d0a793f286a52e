/*
 * Lets a second start pass its arguments to the first over a local socket. basla first tries
 * devret as a client; when nobody answers it listens on the same path, and its server reads each
 * connection through oku. A message is one line of compact JSON, an array of strings, answered by
 * the line in onay. devret uses plain socket calls because it runs without an event loop, while
 * the server side depends on Qt's signals and so on a running loop.
 */
#include "app/TekOrnek.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace TekOrnek {

namespace {

// Counts bytes and leaves room for the closing zero: Linux has 108 bytes in sun_path, so 107
// remain for the path.
constexpr std::size_t enUzun = sizeof(sockaddr_un::sun_path) - 1;

// The newline ends the wait in devret, which then compares the whole answer, so both sides must
// use this same constant.
const QByteArray onay = "tamam\n";

// Only the user's own processes may hand arguments over.
bool kendiKullanicimiz(int fd) {
    ucred kim = {};
    socklen_t boy = sizeof kim;
    // The kernel supplies the peer's user id, so the client cannot choose it. A failed query
    // counts as a foreign user.
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &kim, &boy) != 0) return false;
    return kim.uid == ::getuid();
}

void oku(QLocalSocket* s, const std::function<void(QStringList)>& gelen) {
    // Without a full line this returns and waits for the next readyRead. More than 65536 bytes
    // with no newline end the connection, which bounds what a client can make the server hold.
    if (!s->canReadLine()) {
        if (s->bytesAvailable() > 64 * 1024) s->abort();
        return;
    }
    const QByteArray satir = s->readLine();
    QStringList argumanlar;
    // Text that is not a JSON array gives an empty list, and gelen is still called with it.
    for (const QJsonValue& v : QJsonDocument::fromJson(satir).array())
        argumanlar << v.toString();
    // Answered before gelen runs, so slow work there does not use up the sender's waiting time.
    s->write(onay);
    s->flush();
    s->disconnectFromServer();
    if (gelen) gelen(argumanlar);
}

} // namespace

std::optional<QString> soketYolu(const QString& durumKlasoru) {
    const QString burada = durumKlasoru + QStringLiteral("/ornek.sock");
    // Measured in encoded bytes, as one letter can take several. The name adds 11, so a folder of
    // 96 bytes fits exactly and one of 97 goes on to the runtime directory.
    if (static_cast<std::size_t>(QFile::encodeName(burada).size()) <= enUzun) return burada;
    const QString calisma = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (calisma.isEmpty()) return std::nullopt;
    // The same folder gives the same name in every start, which is how they meet; different
    // folders get different sockets.
    const QByteArray ozet =
        QCryptographicHash::hash(QFile::encodeName(durumKlasoru), QCryptographicHash::Sha256)
            .toHex()
            .left(16);
    const QString orada =
        calisma + QStringLiteral("/ombrel-") + QString::fromLatin1(ozet) + QStringLiteral(".sock");
    if (static_cast<std::size_t>(QFile::encodeName(orada).size()) <= enUzun) return orada;
    return std::nullopt;
}

bool devret(const QString& yol, const QStringList& argumanlar, int sureMs) {
    const QByteArray adres = QFile::encodeName(yol);
    if (static_cast<std::size_t>(adres.size()) > enUzun) return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_un un = {};
    un.sun_family = AF_UNIX;
    // The zeroed structure and the length check above leave a zero after the copied path.
    std::memcpy(un.sun_path, adres.constData(), static_cast<std::size_t>(adres.size()));
    bool tamam = false;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&un), sizeof un) == 0) {
        QJsonArray dizi;
        for (const QString& a : argumanlar)
            dizi.append(a);
        const QByteArray veri = QJsonDocument(dizi).toJson(QJsonDocument::Compact) + '\n';
        qsizetype yazilan = 0;
        while (yazilan < veri.size()) {
            // A send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a closed
            // peer into an error here instead of a signal that would end the process.
            const ssize_t n = ::send(fd, veri.constData() + yazilan,
                                     static_cast<std::size_t>(veri.size() - yazilan), MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            yazilan += n;
        }
        QByteArray cevap;
        // A fixed end time: interrupted polls and partial answers do not extend the wait.
        const auto son = std::chrono::steady_clock::now() + std::chrono::milliseconds(sureMs);
        while (yazilan == veri.size() && !cevap.contains('\n')) {
            const auto kalan =
                std::chrono::duration_cast<std::chrono::milliseconds>(son - std::chrono::steady_clock::now())
                    .count();
            if (kalan <= 0) break;
            pollfd p = {fd, POLLIN, 0};
            const int r = ::poll(&p, 1, static_cast<int>(kalan));
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) break;
            char tampon[64];
            const ssize_t n = ::read(fd, tampon, sizeof tampon);
            if (n <= 0) break;
            cevap.append(tampon, n);
        }
        // A timeout, a cut answer or an unfinished send all leave this false.
        tamam = cevap == onay;
    }
    ::close(fd);
    return tamam;
}

Sunucu basla(const QString& yol, const QStringList& argumanlar, std::function<void(QStringList)> gelen) {
    Sunucu s;
    for (int deneme = 0; deneme < 3; ++deneme) {
        if (devret(yol, argumanlar)) {
            s.devredildi = true;
            return s;
        }
        auto sunucu = std::make_unique<QLocalServer>();
        sunucu->setSocketOptions(QLocalServer::UserAccessOption);
        // Listening does not create missing folders.
        QDir().mkpath(QFileInfo(yol).absolutePath());
        if (sunucu->listen(yol)) {
            QLocalServer* ham = sunucu.get();
            QObject::connect(ham, &QLocalServer::newConnection, ham, [ham, gelen] {
                while (QLocalSocket* baglanti = ham->nextPendingConnection()) {
                    QObject::connect(baglanti, &QLocalSocket::disconnected, baglanti, &QObject::deleteLater);
                    if (!kendiKullanicimiz(static_cast<int>(baglanti->socketDescriptor()))) {
                        baglanti->abort();
                        continue;
                    }
                    QObject::connect(baglanti, &QLocalSocket::readyRead, baglanti,
                                     [baglanti, gelen] { oku(baglanti, gelen); });
                    // The line may have arrived before readyRead was connected, and no further
                    // signal would announce it.
                    oku(baglanti, gelen);
                }
            });
            s.sunucu = std::move(sunucu);
            return s;
        }
        s.hata = sunucu->errorString();
        // A socket that nobody answers on is left from a process that ended: take it over. One in
        // use by a start that is just beginning answers on the next try.
        if (sunucu->serverError() == QAbstractSocket::AddressInUseError && !devret(yol, argumanlar, 500)) {
            // Only the first round removes the socket file; if another start takes the path after
            // that, later rounds try to reach it instead of deleting it.
            if (deneme == 0) {
                QLocalServer::removeServer(yol);
                continue;
            }
        } else if (sunucu->serverError() == QAbstractSocket::AddressInUseError) {
            // The 500 ms attempt in the first condition was answered, so the arguments are already
            // delivered.
            s.devredildi = true;
            return s;
        }
    }
    return s;
}

} // namespace TekOrnek
