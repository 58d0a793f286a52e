/*
 * Carries the user's answer between two processes through a JSON file. The window's side stores a
 * Karar with kararYaz; the engine's side sits in kararBekle, which brings the window up and polls
 * kararOku until an answer, a stop or the deadline. One word table serves both directions of the
 * conversion, so what is written reads back as the same action.
 */
#include "engine/Karar.h"

#include "core/Deneme.h"
#include "core/Json.h"
#include "core/Kelime.h"
#include "core/Komut.h"
#include "core/Yol.h"
#include "platform/Paket.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <chrono>
#include <thread>
#include <fcntl.h>
#include <unistd.h>

std::optional<Karar> Karar::fromJson(const QJsonValue& v) {
    if (!v.isObject()) return std::nullopt;
    const QJsonObject o = v.toObject();
    const QJsonValue islem = o.value(QStringLiteral("islem"));
    const QJsonValue sec = o.value(QStringLiteral("sec"));
    if (!islem.isString() || !sec.isArray()) return std::nullopt;
    Karar k;
    k.islem = islemCoz(islem.toString());
    for (const QJsonValue& e : sec.toArray()) {
        qint64 n = 0;
        // One element that is not a whole number rejects the entire answer, so a damaged list
        // never passes as a shorter valid one.
        if (!Json::tamSayiDegeri(e, n)) return std::nullopt;
        k.sec.push_back(n);
    }
    return k;
}

QJsonValue Karar::toJson() const {
    QJsonArray a;
    for (qint64 n : sec)
        a.append(n);
    return QJsonObject{{"islem", metin(islem)}, {"sec", a}};
}

namespace {

constexpr Kelime<KararIslemi> islemler[] = {
    {KararIslemi::yedekle, "yedekle"},
    {KararIslemi::cikar, "cikar"},
    {KararIslemi::iptal, "iptal"},
};

} // namespace

QString Karar::metin(KararIslemi islem) {
    return Kelimeler::metin(islemler, islem);
}

KararIslemi Karar::islemCoz(const QString& metin) {
    // An unknown word falls back to the action that starts neither a backup nor an eject.
    return Kelimeler::coz(islemler, metin).value_or(KararIslemi::iptal);
}

namespace Yedekleme {

QString kararYolu() {
    return Yol::isKlasoru() + QStringLiteral("/karar.json");
}

std::optional<QString> kararYaz(const Karar& karar) {
    return jsonYaz(karar, kararYolu());
}

std::optional<Karar> kararOku() {
    return jsonOku<Karar>(kararYolu());
}

void pencereyiAc() {
    if (!Paket::paketten() || Deneme::etkin()) return;
    (void)pencereBaslat(Paket::calistirilabilir());
}

std::optional<pid_t> pencereBaslat(const QString& program) {
    SurecIstegi istek;
    istek.program = program;
    istek.yeniOturum = true;
    // None of the run's standard streams: a command whose output is read to its end (a pipe, "$( )")
    // ends with the run, not when the window is closed, and nothing the window says lands there.
    const int bos = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    istek.girdi = istek.cikti = istek.hata = bos;
    // Not entered in the child registry: the window outlives this run and must not be stopped with it.
    // The reaper thread collects it whenever it ends.
    Cocuk pencere(istek);
    const auto hata = pencere.baslat();
    // Closed only after baslat, which still needs the descriptor, and on failure as well, so this
    // process does not keep it open.
    if (bos >= 0) ::close(bos);
    if (hata) return std::nullopt;
    return pencere.pid();
}

Karar kararBekle(const KararBekleme& b) {
    if (auto cevap = Deneme::ayar(QStringLiteral("OMBREL_CEVAP"))) {
        Karar k;
        k.islem = Karar::islemCoz(*cevap);
        const QString sec = Deneme::ayar(QStringLiteral("OMBREL_SEC")).value_or(QString());
        // Empty and non-numeric parts drop out: "3,,x,7" gives 3 and 7.
        for (const QString& parca : sec.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            bool tamam = false;
            const qint64 n = parca.toLongLong(&tamam, 10);
            if (tamam) k.sec.push_back(n);
        }
        return k;
    }

    if (b.uygulamayiAc)
        b.uygulamayiAc();
    else
        pencereyiAc();

    auto saat =
        b.saat ? b.saat : [] { return static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0; };
    auto uyu =
        b.uyu ? b.uyu : [](double sn) { std::this_thread::sleep_for(std::chrono::duration<double>(sn)); };
    // The deadline is fixed once, after the window was brought up, so the time spent opening it
    // does not count. With `sure` at zero or below, the loop normally ends before the file is read
    // even once.
    const double son = saat() + b.sure;
    while (saat() < son) {
        // The stop is asked before the file is read, so a stopped run ends with "iptal" even if an
        // answer is already there. A file present on the first pass is taken at once, without a
        // sleep.
        if (b.durdu && b.durdu()) break;
        if (auto k = kararOku()) return *k;
        uyu(1);
    }
    return Karar{KararIslemi::iptal, {}};
}

} // namespace Yedekleme
