/*
 * Keeps a login item as a real file, whose expected content istenen defines for both yaz and
 * guncel, so a successful yaz is what makes guncel true.
 */
#include "platform/fake/KayitGirisOgesi.h"

#include <QDir>
#include <QFile>

QString KayitGirisOgesi::yol(const QString& etiket) {
    return klasor + QLatin1Char('/') + etiket + QStringLiteral(".desktop");
}

QByteArray KayitGirisOgesi::istenen(const QString&, const QString& calistirilabilir) {
    return calistirilabilir.toUtf8() + '\n';
}

bool KayitGirisOgesi::guncel(const QString& etiket, const QString& calistirilabilir) {
    QFile f(yol(etiket));
    // A missing file fails to open and so counts as outdated.
    return f.open(QIODevice::ReadOnly) && f.readAll() == istenen(etiket, calistirilabilir);
}

std::optional<QString> KayitGirisOgesi::yaz(const QString& etiket, const QString& calistirilabilir) {
    cagrilar << QStringLiteral("yaz ") + etiket;
    // The call is already recorded here, so a scripted failure still shows in `cagrilar`.
    if (yazmaHatasi) return yazmaHatasi;
    QDir().mkpath(klasor);
    QFile f(yol(etiket));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return f.errorString();
    f.write(istenen(etiket, calistirilabilir));
    return std::nullopt;
}

// Only recorded: the file stays, and guncel answers as before.
void KayitGirisOgesi::bosalt(const QString& etiket) {
    cagrilar << QStringLiteral("bosalt ") + etiket;
}

bool KayitGirisOgesi::izinli(const QString&) {
    return izin;
}
