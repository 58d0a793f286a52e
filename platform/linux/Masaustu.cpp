#include "platform/Masaustu.h"

#include "platform/Surec.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <variant>

namespace Masaustu {

namespace {

// Runs a desktop helper in a session of its own and gives its exit status (127: it could not run).
int yardimci(const QString& program, const QStringList& argumanlar) {
    if (!QFile::exists(program)) return 127;
    SurecIstegi istek;
    istek.program = program;
    istek.argumanlar = argumanlar;
    istek.yeniOturum = true;
    auto r = Surec::baslat(istek);
    auto* pid = std::get_if<pid_t>(&r);
    if (!pid) return 127;
    Surec::bitisiBekle(*pid);
    return Surec::topla(*pid);
}

} // namespace

void ac(const QString& adres) {
    yardimci(QStringLiteral("/usr/bin/xdg-open"), {adres});
}

bool epostaHazirla(const QString& alici, const QString& konu, const QString& govde, const QString& ek) {
    // Each value is one argument: nothing of them reaches a shell.
    return yardimci(QStringLiteral("/usr/bin/xdg-email"),
                    {QStringLiteral("--utf8"), QStringLiteral("--subject"), konu, QStringLiteral("--body"),
                     govde, QStringLiteral("--attach"), ek, alici}) == 0;
}

void dosyayiGoster(const QString& yol) {
    QDBusConnection oturum = QDBusConnection::sessionBus();
    if (oturum.isConnected()) {
        QDBusMessage m = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
        m << QStringList{QUrl::fromLocalFile(yol).toString()} << QString();
        QDBusMessage yanit = oturum.call(m, QDBus::Block, 5000);
        if (yanit.type() == QDBusMessage::ReplyMessage) return;
    }
    ac(QFileInfo(yol).absolutePath());
}

} // namespace Masaustu
