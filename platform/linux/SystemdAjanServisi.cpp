#include "platform/linux/SystemdAjanServisi.h"

#include "platform/linux/XdgKlasoru.h"

#include <QDir>
#include <QHash>

namespace {

QString servis(const QString& etiket) {
    return etiket + QStringLiteral(".service");
}

QStringList tetikler(const QString& etiket) {
    return {etiket + QStringLiteral(".path"), etiket + QStringLiteral(".timer")};
}

// "Key=value" lines of "systemctl show" as a table.
QHash<QString, QString> ozellikler(const QString& cikti) {
    QHash<QString, QString> r;
    for (const QString& satir : cikti.split(QLatin1Char('\n'))) {
        const qsizetype esit = satir.indexOf(QLatin1Char('='));
        if (esit > 0) r.insert(satir.left(esit), satir.mid(esit + 1).trimmed());
    }
    return r;
}

} // namespace

SystemdAjanServisi::SystemdAjanServisi(Calistirici& calistirici, QString systemctl, QString klasor)
    : c_(calistirici), systemctl_(std::move(systemctl)), klasor_(std::move(klasor)) {}

QString SystemdAjanServisi::varsayilanKlasor() {
    return XdgKlasoru::yapilandirma() + QStringLiteral("/systemd/user");
}

Sonuc SystemdAjanServisi::systemctl(const QStringList& argumanlar) {
    Sonuc r = c_.calistir(systemctl_, QStringList{QStringLiteral("--user")} + argumanlar);
    r.cikti = r.cikti.trimmed();
    return r;
}

bool SystemdAjanServisi::yoneticiVar() {
    // Answers only when the user's manager is reachable on its bus; a missing systemctl gives 127.
    return systemctl({QStringLiteral("show-environment")}).kod == 0;
}

QStringList SystemdAjanServisi::dosyalar(const QString& etiket) {
    QStringList r{klasor_ + QLatin1Char('/') + servis(etiket)};
    for (const QString& t : tetikler(etiket))
        r << klasor_ + QLatin1Char('/') + t;
    return r;
}

std::optional<AjanIsi> SystemdAjanServisi::goster(const QString& etiket) {
    const Sonuc r = systemctl(
        {QStringLiteral("show"),
         QStringLiteral("--property=LoadState,ActiveState,SubState,Result,ExecMainStatus,FragmentPath"),
         servis(etiket)});
    if (r.kod != 0) return std::nullopt;
    const QHash<QString, QString> o = ozellikler(r.cikti);
    // systemctl shows any name, also one without a unit file, as "not-found".
    if (o.value(QStringLiteral("LoadState")) != QLatin1String("loaded")) return std::nullopt;
    AjanIsi is;
    is.metin = r.cikti;
    // 200 to 243 are systemd's own codes for a program it could not start (203: not executable).
    bool sayi = false;
    const int durum = o.value(QStringLiteral("ExecMainStatus")).toInt(&sayi);
    const QString sonuc = o.value(QStringLiteral("Result"));
    is.baslatilamaz = (sayi && durum >= 200 && durum <= 243) || sonuc == QLatin1String("resources") ||
                      sonuc == QLatin1String("start-limit-hit");
    return is;
}

Sonuc SystemdAjanServisi::yukle(const QString& etiket) {
    const Sonuc yeniden = systemctl({QStringLiteral("daemon-reload")});
    if (yeniden.kod != 0) return yeniden;
    return systemctl(QStringList{QStringLiteral("enable"), QStringLiteral("--now")} + tetikler(etiket));
}

Sonuc SystemdAjanServisi::bosalt(const QString& etiket) {
    return systemctl(QStringList{QStringLiteral("disable"), QStringLiteral("--now")} + tetikler(etiket) +
                     QStringList{servis(etiket)});
}

Sonuc SystemdAjanServisi::baslat(const QString& etiket) {
    return systemctl({QStringLiteral("start"), QStringLiteral("--no-block"), servis(etiket)});
}

AjanDurumu SystemdAjanServisi::durum(const QString&) {
    return AjanDurumu::kayitliDegil;
}

std::optional<QString> SystemdAjanServisi::kaydiSil(const QString&) {
    return std::nullopt;
}

namespace AjanServisleri {

std::unique_ptr<AjanServisi> sistem(Calistirici& calistirici) {
    return std::make_unique<SystemdAjanServisi>(calistirici, QStringLiteral("/usr/bin/systemctl"),
                                                SystemdAjanServisi::varsayilanKlasor());
}

} // namespace AjanServisleri
