#include "ui/server/SunucuIslemleri.h"

#include "platform/Masaustu.h"
#include "server/Ssh.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QUrl>

namespace {

std::optional<QString> secim(QFileDialog& d) {
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return std::nullopt;
    return d.selectedFiles().first();
}

} // namespace

SunucuIslemleri SunucuIslemleri::tamamla(SunucuIslemleri i) {
    if (!i.anahtarYukle)
        i.anahtarYukle = [](const SunucuAyari& a, const QString& p) { return Ssh::anahtarYukle(a, p); };
    if (!i.anahtarSec)
        i.anahtarSec = [](QWidget* ust) {
            QFileDialog d(ust, QObject::tr("Choose a Key"), QDir::homePath() + QStringLiteral("/.ssh"));
            d.setFileMode(QFileDialog::ExistingFile);
            d.setOption(QFileDialog::DontUseNativeDialog);
            d.setFilter(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
            d.setLabelText(QFileDialog::Accept, QObject::tr("Use This Key"));
            return secim(d);
        };
    if (!i.klasorSec)
        i.klasorSec = [](QWidget* ust) {
            QFileDialog d(ust, QObject::tr("Save Here"), QDir::homePath());
            d.setFileMode(QFileDialog::Directory);
            d.setOption(QFileDialog::ShowDirsOnly);
            d.setOption(QFileDialog::DontUseNativeDialog);
            d.setLabelText(QFileDialog::Accept, QObject::tr("Save Here"));
            return secim(d);
        };
    if (!i.goster)
        i.goster = [](const QString& yol) {
            // The file manager's own way to show an item selected; else its folder.
            QDBusMessage istek = QDBusMessage::createMethodCall(
                QStringLiteral("org.freedesktop.FileManager1"),
                QStringLiteral("/org/freedesktop/FileManager1"),
                QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
            istek << QStringList{QUrl::fromLocalFile(yol).toString()} << QString();
            // Asked without waiting; a bus without a file manager answers with an error soon.
            auto* izleyici =
                new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(istek, 3000));
            QObject::connect(izleyici, &QDBusPendingCallWatcher::finished, [yol](QDBusPendingCallWatcher* w) {
                if (w->isError()) Masaustu::ac(QFileInfo(yol).absolutePath());
                w->deleteLater();
            });
        };
    return i;
}
