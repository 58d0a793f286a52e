#include "app/cli/DestekRaporu.h"

#include "app/agent/KurulumAjan.h"
#include "core/Ayarlar.h"
#include "core/Dosya.h"
#include "core/Izinler.h"
#include "core/Json.h"
#include "core/SunucuAyari.h"
#include "core/UygulamaBilgisi.h"
#include "core/Yol.h"
#include "platform/Masaustu.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <QSysInfo>
#include <cstring>
#include <iterator>
#include <sys/utsname.h>

namespace DestekRaporu {

namespace {

const QString gizli = QStringLiteral("(hidden)");

QString makine() {
    struct utsname u {};
    if (::uname(&u) != 0) return {};
    return QString::fromUtf8(u.machine, static_cast<qsizetype>(::strnlen(u.machine, sizeof u.machine)));
}

// The settings that hold what the user wrote or where a server is: free texts (notes, lists), the
// commands and scripts run before a backup or at setup (a password or token may be in them), and the
// server's addresses. The report keeps their place and length, never their text.
const char* const serbestAlanlar[] = {"notMetni", "kurtulusNotu", "oncelikListesi", "kurulumBetigi",
                                      "onceKomut"};
const char* const sunucuAlanlari[] = {"adres", "heartbeat", "host", "depoYolu"};

// Every text of the hidden settings of `ayarlar` as it may stand elsewhere in the report: whole, without
// the spaces around it, each line of a text of several lines, and the server part of the address (ssh
// names it alone). Longest first, so that a value inside another is not masked before it; none shorter
// than 3 characters, and no setting left at its default (it tells nothing of the user).
QStringList gizliDegerler(const QJsonObject& ayarlar) {
    QStringList r;
    const auto ekle = [&r](const QString& deger) {
        for (const QString& d : {deger, deger.trimmed()})
            if (d.size() >= 3 && !r.contains(d)) r << d;
        if (deger.contains(QLatin1Char('\n')))
            for (const QString& satir : deger.split(QLatin1Char('\n')))
                if (satir.trimmed().size() >= 6 && !r.contains(satir.trimmed())) r << satir.trimmed();
    };
    for (const char* a : serbestAlanlar)
        if (const QJsonValue v = ayarlar.value(QLatin1String(a)); v.isString()) ekle(v.toString());
    const QJsonObject sunucu = ayarlar.value(QStringLiteral("sunucu")).toObject();
    const SunucuAyari varsayilan;
    for (const char* a : sunucuAlanlari) {
        const QJsonValue v = sunucu.value(QLatin1String(a));
        if (!v.isString()) continue;
        if (QLatin1String(a) == QLatin1String("depoYolu") && v.toString() == varsayilan.depoYolu) continue;
        ekle(v.toString());
    }
    if (const QJsonValue v = sunucu.value(QStringLiteral("adres")); v.isString()) {
        SunucuAyari s;
        s.adres = v.toString().trimmed();
        ekle(s.sunucu());
    }
    // The JSON text of a value escapes its slashes in some writers' hands.
    for (const QString& d : QStringList(r))
        if (d.contains(QLatin1Char('/'))) {
            QString kacisli = d;
            kacisli.replace(QLatin1Char('/'), QStringLiteral("\\/"));
            if (!r.contains(kacisli)) r << kacisli;
        }
    std::stable_sort(r.begin(), r.end(),
                     [](const QString& a, const QString& b) { return a.size() > b.size(); });
    return r;
}

QString gizlenmis(const QString& deger) {
    return QStringLiteral("(hidden, %1 characters)").arg(deger.size());
}

// Each text among `alanlar` of `o` replaced by its hidden form.
void gizle(QJsonObject& o, const char* const* bas, const char* const* son) {
    for (const char* const* a = bas; a != son; ++a) {
        const QString ad = QString::fromLatin1(*a);
        if (o.value(ad).isString()) o.insert(ad, gizlenmis(o.value(ad).toString()));
    }
}

// The settings file's text with the free texts, commands and addresses hidden; "(none)" when it
// cannot be read. A file that is not a JSON object is left out whole, since nothing in it can be
// told apart.
QString ayarParcasi(const std::optional<QJsonValue>& ayarlar) {
    if (!ayarlar) return QStringLiteral("(none)");
    if (!ayarlar->isObject()) return QStringLiteral("(not a settings object; left out)");
    QJsonObject o = ayarlar->toObject();
    gizle(o, std::begin(serbestAlanlar), std::end(serbestAlanlar));
    if (o.value(QStringLiteral("sunucu")).isObject()) {
        QJsonObject sunucu = o.value(QStringLiteral("sunucu")).toObject();
        gizle(sunucu, std::begin(sunucuAlanlari), std::end(sunucuAlanlari));
        o.insert(QStringLiteral("sunucu"), sunucu);
    }
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Indented)).trimmed();
}

// The address in a line about the heartbeat, also when the settings no longer name it.
QString heartbeatSatirlariniGizle(QString metin) {
    static const QRegularExpression satir(QStringLiteral("^.*heartbeat.*$"),
                                          QRegularExpression::MultilineOption |
                                              QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression adres(QStringLiteral("[A-Za-z][A-Za-z0-9+.-]*://[^\\s\"']+"));
    QString r;
    qsizetype son = 0;
    for (auto it = satir.globalMatch(metin); it.hasNext();) {
        const auto m = it.next();
        r += metin.mid(son, m.capturedStart() - son);
        r += m.captured().replace(adres, gizli);
        son = m.capturedEnd();
    }
    return r + metin.mid(son);
}

} // namespace

QString sonSatirlar(const QString& metin, int n) {
    const QStringList satirlar = metin.split(QLatin1Char('\n'));
    return satirlar.mid(qMax<qsizetype>(0, satirlar.size() - n)).join(QLatin1Char('\n'));
}

QString metin(const QDateTime& simdi) {
    const auto ayarlar = jsonDegerOku(Yol::ayarlar());
    QString r = QStringLiteral("Dravik Ombrel ") + UygulamaBilgisi::tam();
    r += QStringLiteral("\nLinux ") + QSysInfo::prettyProductName() + QStringLiteral(", ") + makine();
    r += QStringLiteral("\nPermissions: full disk access ") +
         (Izinler::tamDiskErisimi() ? QStringLiteral("true") : QStringLiteral("false"));
    const Kurulum::AjanOrtami ajan = Kurulum::sistemAjanOrtami();
    Kurulum::KurulumAjanSorgusu sorgu(ajan);
    r += QStringLiteral(", background agent ") +
         (Izinler::arkaPlan(sorgu) ? QStringLiteral("true") : QStringLiteral("false"));
    r += QStringLiteral("\nDate: ") + simdi.toUTC().toString(Qt::ISODate);
    r += QStringLiteral("\n\n--- settings (ayarlar.json) ---\n") + ayarParcasi(ayarlar);
    r += QStringLiteral("\n\n--- last result (son-yedek.txt) ---\n") +
         Dosya::oku(Yol::sonYedek()).value_or(QStringLiteral("(none)"));
    r += QStringLiteral("\n\n--- last errors (son-hatalar.txt) ---\n") +
         heartbeatSatirlariniGizle(sonSatirlar(Dosya::oku(Yol::sonHatalar()).value_or(QString()), 100));
    r += QStringLiteral("\n\n--- log (last 400 lines) ---\n") +
         heartbeatSatirlariniGizle(sonSatirlar(Dosya::oku(Yol::gunluk()).value_or(QString()), 400));
    // A log line names the server ("Server backup started (user@host…)"), an error output the
    // heartbeat or a command: every hidden value is hidden wherever it stands.
    if (ayarlar && ayarlar->isObject())
        for (const QString& deger : gizliDegerler(ayarlar->toObject()))
            r.replace(deger, gizli);
    return r;
}

QString metin() {
    return metin(QDateTime::currentDateTimeUtc());
}

Paylasim masaustu() {
    return {Masaustu::epostaHazirla, Masaustu::dosyayiGoster};
}

std::optional<QString> olustur(const Paylasim& paylasim) {
    const QString damga = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HHmmss"));
    const QString klasor = Yol::durum() + QStringLiteral("/destek");
    const QString yol = klasor + QStringLiteral("/Ombrel-support-") + damga + QStringLiteral(".txt");
    // The report holds the log: a folder and a file of the user's alone.
    if (!Dosya::ozelKlasor(Yol::durum()) || !Dosya::ozelKlasor(klasor)) return std::nullopt;
    if (!Dosya::atomikYaz(yol, metin().toUtf8())) return std::nullopt;
    const QString govde = QCoreApplication::translate(
        "DestekRaporu", "Please describe what happened. The attached report contains the log and version "
                        "details; check it before sending.");
    const QString konu = QStringLiteral("Dravik Ombrel ") + UygulamaBilgisi::surum() +
                         QStringLiteral(" \u2013 ") +
                         QCoreApplication::translate("DestekRaporu", "support report");
    if (!paylasim.eposta || !paylasim.eposta(UygulamaBilgisi::destekPostasi(), konu, govde, yol)) {
        if (paylasim.goster) paylasim.goster(yol);
    }
    return yol;
}

} // namespace DestekRaporu
