#include "tests/support/GeciciOrtam.h"

#include "core/Deneme.h"
#include "core/Komut.h"
#include "core/Yol.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

GeciciOrtam::GeciciOrtam() : dizin_(QDir::tempPath() + QStringLiteral("/ombrel-test-XXXXXX")) {
    QDir().mkpath(ev());
    ayarla("HOME", ev());
    ayarla("XDG_DATA_HOME", ev() + QStringLiteral("/.local/share"));
    ayarla("XDG_CONFIG_HOME", ev() + QStringLiteral("/.config"));
    ayarla("XDG_CACHE_HOME", ev() + QStringLiteral("/.cache"));
    ayarla("OMBREL_DURUM", durum());
    ayarla("OMBREL_BILDIRIM_YOK", QStringLiteral("1"));
}

GeciciOrtam::~GeciciOrtam() {
    for (auto it = eski_.begin(); it != eski_.end(); ++it) {
        if (it.value())
            qputenv(it.key().constData(), *it.value());
        else
            qunsetenv(it.key().constData());
    }
    Yol::testIcinSifirla();
    Deneme::testIcinSifirla();
    // QTemporaryDir removes by whole paths, and Qt's file names: it leaves trees deeper than
    // PATH_MAX and names that are not UTF-8. rm walks by descriptor and never leaves this file
    // system (a mount a test left behind keeps its contents).
    komut(QStringLiteral("/usr/bin/rm"),
          {QStringLiteral("-rf"), QStringLiteral("--one-file-system"), QStringLiteral("--"), kok()});
}

void GeciciOrtam::ayarla(const char* ad, const std::optional<QString>& deger) {
    QByteArray a(ad);
    if (!eski_.contains(a)) {
        eski_.insert(a,
                     qEnvironmentVariableIsSet(ad) ? std::optional<QByteArray>(qgetenv(ad)) : std::nullopt);
    }
    if (deger)
        qputenv(ad, deger->toLocal8Bit());
    else
        qunsetenv(ad);
    Yol::testIcinSifirla();
    Deneme::testIcinSifirla();
}

QString GeciciOrtam::dosya(const QString& goreli, const QByteArray& icerik) const {
    QString y = yol(goreli);
    QDir().mkpath(QFileInfo(y).absolutePath());
    QFile f(y);
    if (f.open(QIODevice::WriteOnly)) f.write(icerik);
    return y;
}

QStringList duzenSatirlari(const QString& yol) {
    QFile f(yol);
    QStringList l;
    if (!f.open(QIODevice::ReadOnly)) return l;
    for (const QByteArray& s : f.readAll().split('\n'))
        if (!s.isEmpty()) l << QString::fromUtf8(s.mid(s.indexOf(' ') + 1));
    return l;
}
