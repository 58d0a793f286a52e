#include "ui/main/GeciciKopya.h"

#include "core/GeriYukle.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QStandardPaths>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>
#include <sys/stat.h>
#include <unistd.h>

namespace GeciciKopya {

QString klasor() {
    QString taban = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (taban.isEmpty()) taban = QDir::tempPath() + QStringLiteral("/ombrel-") + QString::number(::getuid());
    const QString k = taban + QStringLiteral("/ombrel");
    QDir().mkpath(k);
    ::chmod(QFile::encodeName(k).constData(), 0700);
    return k;
}

void temizle() {
    QDir(klasor()).removeRecursively();
}

QString hedefYolu(const QString& kaynak) {
    return klasor() + QStringLiteral("/Ombrel-") +
           QUuid::createUuid().toString(QUuid::WithoutBraces).left(6).toUpper() + QLatin1Char('-') +
           kaynak.mid(kaynak.lastIndexOf(QLatin1Char('/')) + 1);
}

void ac(QObject* baglam, const QString& kaynak, std::function<void(const QString&)> acici) {
    const QString hedef = hedefYolu(kaynak);
    QPointer<QObject> b(baglam);
    (void)QtConcurrent::run([b, kaynak, hedef, acici = std::move(acici)] {
        const bool tamam = !GeriYukle::ditto(kaynak, hedef);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [b, hedef, tamam, acici] {
                if (b && tamam) acici(hedef);
            },
            Qt::QueuedConnection);
    });
}

} // namespace GeciciKopya
