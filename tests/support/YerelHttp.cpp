/*
 * Serves canned HTTP answers to tests over loopback and counts the requests for each path. The
 * constructor opens the listening socket and starts a thread whose loop accepts a connection,
 * answers it and closes it before taking the next. Tests fill the answers from their own thread
 * while that loop reads them, so one mutex guards both the answers and the counts. The silent
 * variant shares the socket setup but has no thread, so its clients wait in the kernel's queue.
 */
#include "tests/support/YerelHttp.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A socket listening on 127.0.0.1 at a port the kernel picks; -1 on failure.
int dinle(quint16& port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 16) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) != 0) {
        ::close(fd);
        return -1;
    }
    port = ntohs(a.sin_port);
    return fd;
}

bool hepsiniYaz(int fd, const char* p, qsizetype n) {
    while (n > 0) {
        // send may take just a part, so the loop goes on from where it stopped. MSG_NOSIGNAL turns
        // a client that has hung up into an error return; otherwise SIGPIPE would end the test
        // process.
        ssize_t w = ::send(fd, p, static_cast<size_t>(n), MSG_NOSIGNAL);
        if (w <= 0) return false;
        p += w;
        n -= w;
    }
    return true;
}

} // namespace

YerelHttp::YerelHttp() {
    fd_ = dinle(port_);
    if (fd_ >= 0) is_ = std::thread([this] { dongu(); });
}

YerelHttp::~YerelHttp() {
    if (fd_ < 0) return;
    ::shutdown(fd_, SHUT_RDWR); // wakes the accept
    is_.join();
    ::close(fd_);
}

QString YerelHttp::adres(const QString& yol) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(yol);
}

void YerelHttp::koy(const QString& yol, Yanit yanit) {
    std::lock_guard<std::mutex> k(kilit_);
    yollar_.insert(yol, std::move(yanit));
}

int YerelHttp::istekSayisi(const QString& yol) {
    std::lock_guard<std::mutex> k(kilit_);
    return sayilar_.value(yol);
}

void YerelHttp::dongu() {
    for (;;) {
        int b = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (b < 0) {
            // These two concern a single call or connection, so the loop goes on; other errors,
            // such as the one after the destructor's shutdown, end the thread.
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return;
        }
        cevapla(b);
        ::close(b);
    }
}

void YerelHttp::cevapla(int b) {
    QByteArray istek;
    char tampon[4096];
    while (!istek.contains("\r\n\r\n")) {
        ssize_t n = ::recv(b, tampon, sizeof tampon, 0);
        if (n <= 0) return;
        istek.append(tampon, n);
    }
    // "GET /a?x=1 HTTP/1.1" gives "/a?x=1": the query belongs to the key, and the method is not
    // looked at.
    const QList<QByteArray> ilk = istek.left(istek.indexOf("\r\n")).split(' ');
    const QString yol = ilk.size() >= 2 ? QString::fromLatin1(ilk.at(1)) : QString();
    Yanit y;
    bool var;
    {
        std::lock_guard<std::mutex> k(kilit_);
        var = yollar_.contains(yol);
        if (var) y = yollar_.value(yol);
        // Counted before the answer goes out, unknown paths included, so a client that has its
        // answer finds its request in the count.
        sayilar_[yol] += 1;
    }
    if (!var) y = {QByteArrayLiteral("not found"), 404, -1};
    // With a body of 3 bytes and uzunluk 10, the header promises 10 and the client meets the end
    // of the stream after 3.
    const qint64 uzunluk = y.uzunluk >= 0 ? y.uzunluk : y.govde.size();
    const QByteArray bas = QStringLiteral("HTTP/1.1 %1 X\r\nContent-Length: %2\r\nConnection: close\r\n"
                                          "Content-Type: application/octet-stream\r\n\r\n")
                               .arg(y.kod)
                               .arg(uzunluk)
                               .toLatin1();
    if (hepsiniYaz(b, bas.constData(), bas.size())) hepsiniYaz(b, y.govde.constData(), y.govde.size());
    ::shutdown(b, SHUT_WR);
    // Drain what the client still sends, so closing does not reset the connection under its read.
    while (::recv(b, tampon, sizeof tampon, 0) > 0) {
    }
}

SessizSunucu::SessizSunucu() {
    fd_ = dinle(port_);
}

SessizSunucu::~SessizSunucu() {
    if (fd_ >= 0) ::close(fd_);
}

QString SessizSunucu::adres(const QString& yol) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(yol);
}
