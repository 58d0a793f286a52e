#include "platform/Masaustu.h"

#include "platform/Surec.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <optional>
#include <poll.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <variant>

namespace Masaustu {

namespace {

// Runs a desktop helper in a session of its own and gives its exit status (127: it could not run).
// With a limit, a helper still running after `ms` milliseconds gives none and is reaped later by a
// thread of its own: a mail program started in the foreground lives until the user closes it.
std::optional<int> yardimci(const QString& program, const QStringList& argumanlar, int ms = -1) {
    if (!QFile::exists(program)) return 127;
    SurecIstegi istek;
    istek.program = program;
    istek.argumanlar = argumanlar;
    istek.yeniOturum = true;
    auto r = Surec::baslat(istek);
    auto* pid = std::get_if<pid_t>(&r);
    if (!pid) return 127;
    if (ms >= 0) {
        const int fd = static_cast<int>(::syscall(SYS_pidfd_open, *pid, 0));
        if (fd >= 0) {
            pollfd p{fd, POLLIN, 0};
            const int n = ::poll(&p, 1, ms);
            ::close(fd);
            if (n == 0) {
                std::thread([pid = *pid] {
                    Surec::bitisiBekle(pid);
                    Surec::topla(pid);
                }).detach();
                return std::nullopt;
            }
        }
    }
    Surec::bitisiBekle(*pid);
    return Surec::topla(*pid);
}

} // namespace

void ac(const QString& adres) {
    // Never waited for: xdg-open may take its time or wait for the program it starts, and this is
    // called on the window's thread; a thread of its own reaps it.
    yardimci(QStringLiteral("/usr/bin/xdg-open"), {adres}, 0);
}

bool dosyaAc(const QString& yol) {
    // Still running after the limit: the program it started holds the file.
    const auto kod = yardimci(QStringLiteral("/usr/bin/xdg-open"), {yol}, 5000);
    return !kod || *kod == 0;
}

bool epostaHazirla(const QString& alici, const QString& konu, const QString& govde, const QString& ek) {
    // Each value is one argument: nothing of them reaches a shell.
    // xdg-email ends at once when it handed the message on, or with an error when no mail program
    // takes it; one that still runs holds the new message open.
    const auto kod = yardimci(QStringLiteral("/usr/bin/xdg-email"),
                              {QStringLiteral("--utf8"), QStringLiteral("--subject"), konu,
                               QStringLiteral("--body"), govde, QStringLiteral("--attach"), ek, alici},
                              5000);
    return !kod || *kod == 0;
}

void dosyayiGoster(const QString& yol) {
    veriYolundaGoster(yol, QDBusConnection::sessionBus());
}

void veriYolundaGoster(const QString& yol, const QDBusConnection& oturum, std::function<void(bool)> bitti) {
    QCoreApplication* uygulama = QCoreApplication::instance();
    const QString klasor = QFileInfo(yol).absolutePath();
    if (!uygulama || !oturum.isConnected()) {
        ac(klasor);
        if (bitti) bitti(false);
        return;
    }
    // The answer is taken on the application's thread, whose event loop delivers it; a direct call
    // when already there.
    QMetaObject::invokeMethod(uygulama, [yol, klasor, oturum, bitti = std::move(bitti)]() mutable {
        QDBusMessage m = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
        m << QStringList{QUrl::fromLocalFile(yol).toString()} << QString();
        auto* izleyici = new QDBusPendingCallWatcher(oturum.asyncCall(m, 5000), QCoreApplication::instance());
        QObject::connect(izleyici, &QDBusPendingCallWatcher::finished, izleyici,
                         [klasor, bitti = std::move(bitti)](QDBusPendingCallWatcher* w) {
                             const bool gosterildi = !w->isError();
                             if (!gosterildi) ac(klasor);
                             if (bitti) bitti(gosterildi);
                             w->deleteLater();
                         });
    });
}

} // namespace Masaustu
