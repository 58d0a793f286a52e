/*
 * Finds the installation from the running executable and reads its Info.json. The path goes from
 * calistirilabilir() through onek() to kaynakKlasoru(), and the metadata queries build on bilgi().
 * Nothing is cached, so each query resolves the prefix and parses the file again.
 */
#include "platform/Paket.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSysInfo>

namespace Paket {

QString calistirilabilir() {
    // The kernel's link to the running binary. canonicalFilePath() gives an empty string when the
    // target is gone, for example deleted while running.
    QFileInfo exe(QStringLiteral("/proc/self/exe"));
    QString yol = exe.canonicalFilePath();
    return yol;
}

QString onek() {
    // OMBREL_ONEK counts only while OMBREL_DURUM is set too; an empty value falls through to the
    // real prefix.
    if (qEnvironmentVariableIsSet("OMBREL_DURUM")) {
        QString deneme = qEnvironmentVariable("OMBREL_ONEK");
        if (!deneme.isEmpty()) return deneme;
    }
    QString exe = calistirilabilir();
    if (exe.isEmpty()) return {};
    // Drops the file name, then its folder: /opt/x/bin/app gives /opt/x.
    return QFileInfo(QFileInfo(exe).absolutePath()).absolutePath();
}

QString kaynakKlasoru() {
    return onek() + QStringLiteral("/share/dravik-ombrel");
}

std::optional<QJsonObject> bilgi() {
    QFile f(kaynakKlasoru() + QStringLiteral("/Info.json"));
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    QJsonParseError hata{};
    QJsonDocument d = QJsonDocument::fromJson(f.readAll(), &hata);
    if (hata.error != QJsonParseError::NoError || !d.isObject()) return std::nullopt;
    return d.object();
}

std::optional<QString> deger(const QString& anahtar) {
    auto b = bilgi();
    if (!b) return std::nullopt;
    QJsonValue v = b->value(anahtar);
    if (!v.isString()) return std::nullopt;
    return v.toString();
}

std::optional<QString> kimlik() {
    return deger(QStringLiteral("CFBundleIdentifier"));
}

bool paketten() {
    return bilgi().has_value();
}

QString arsivAdi() {
    return QStringLiteral("Dravik-Ombrel-linux-") + QSysInfo::buildCpuArchitecture() +
           QStringLiteral(".tar.gz");
}

QStringList uygulamaParcalari() {
    const QString kok = onek();
    QStringList r;
    for (const char* p : {"bin/dravik-ombrel", "lib/dravik-ombrel", "share/dravik-ombrel"}) {
        QString goreli = QString::fromLatin1(p);
        // Parts that are absent are left out, so the list can be empty.
        if (QFileInfo(kok + QLatin1Char('/') + goreli).exists()) r << goreli;
    }
    return r;
}

} // namespace Paket
