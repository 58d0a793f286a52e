/*
 * Turns stages and outcomes into words and back through two tables, and carries them in a one-line
 * file. Writing goes from bosta through the asama that takes the current time to the one given a
 * time, which replaces the file. Reading has two forms: asamaSatiriCoz refuses a line of the wrong
 * shape, while asamaAlanlari keeps whichever fields it can read.
 */
#include "engine/Asama.h"

#include "core/Deneme.h"
#include "core/Dosya.h"
#include "core/Durdurma.h"
#include "core/Kelime.h"
#include "core/Yol.h"
#include "platform/Surec.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <chrono>
#include <cmath>
#include <thread>

namespace Yedekleme {

namespace {

// Used in both directions, so a stage is written and read by the same word. bilinmeyen has no
// entry: no stored word decodes to it.
constexpr Kelime<Asama> asamalar[] = {
    {Asama::basliyor, "basliyor"},
    {Asama::prova, "prova"},
    {Asama::soru, "soru"},
    {Asama::once, "once"},
    {Asama::esitleme, "esitleme"},
    {Asama::budama, "budama"},
    {Asama::cikariliyor, "cikariliyor"},
    {Asama::sikistirma, "sikistirma"},
    {Asama::kurtulus, "kurtulus"},
    {Asama::bosta, "bosta"},
};

constexpr Kelime<KosuSonucu> sonuclar[] = {
    {KosuSonucu::bitti, "bitti"},           {KosuSonucu::hata, "hata"},
    {KosuSonucu::iptal, "iptal"},           {KosuSonucu::ertelendi, "ertelendi"},
    {KosuSonucu::durduruldu, "durduruldu"},
};

std::optional<AsamaSatiri> hatali(QString* hata, const QString& neden) {
    if (hata) *hata = neden;
    return std::nullopt;
}

} // namespace

QString metin(Asama asama) {
    return Kelimeler::metin(asamalar, asama);
}

QString metin(KosuSonucu sonuc) {
    return Kelimeler::metin(sonuclar, sonuc);
}

std::optional<Asama> asamaCoz(const QString& metin) {
    return Kelimeler::coz(asamalar, metin);
}

std::optional<KosuSonucu> kosuSonucuCoz(const QString& metin) {
    return Kelimeler::coz(sonuclar, metin);
}

QString asamaSatiri(Asama asama, const std::optional<QString>& ayrinti, double zaman) {
    const qint64 saniye = static_cast<qint64>(std::trunc(zaman));
    // Only a missing detail gives the process id; one that is present but empty is written as an
    // empty third field.
    const QString detay = ayrinti ? *ayrinti : QString::number(Surec::kendi());
    return metin(asama) + QLatin1Char('\t') + QString::number(saniye) + QLatin1Char('\t') + detay +
           QLatin1Char('\n');
}

std::optional<AsamaSatiri> asamaSatiriCoz(const QString& satir, QString* hata) {
    const QString govde = satir.endsWith(QLatin1Char('\n')) ? satir.chopped(1) : satir;
    const QStringList alanlar = govde.split(QLatin1Char('\t'));
    // A tab inside the detail would make a fourth field, and the whole line would be refused here.
    if (alanlar.size() != 3)
        return hatali(hata, QStringLiteral("stage line has %1 fields, not 3").arg(alanlar.size()));
    const std::optional<Asama> a = asamaCoz(alanlar[0]);
    if (!a) return hatali(hata, QStringLiteral("unknown stage word \"%1\"").arg(alanlar[0]));
    bool sayi = false;
    const qint64 zaman = alanlar[1].toLongLong(&sayi, 10);
    if (!sayi) return hatali(hata, QStringLiteral("stage time \"%1\" is no whole number").arg(alanlar[1]));
    AsamaSatiri s{*a, zaman, alanlar[2], std::nullopt};
    if (*a == Asama::bosta) s.sonuc = kosuSonucuCoz(alanlar[2]);
    return s;
}

AsamaAlanlari asamaAlanlari(const QString& metin) {
    // Trimming also takes trailing tabs: "bosta", a tab, "12" and a tab leave two fields, so no
    // outcome is read. An empty line still splits into one empty field, which keeps alanlar[0]
    // valid.
    const QStringList alanlar = metin.trimmed().split(QLatin1Char('\t'));
    AsamaAlanlari a;
    a.asama = asamaCoz(alanlar[0]).value_or(Asama::bilinmeyen);
    if (alanlar.size() >= 2) {
        bool sayi = false;
        const double zaman = alanlar[1].toDouble(&sayi);
        if (sayi && std::isfinite(zaman)) a.zaman = zaman;
    }
    if (a.asama == Asama::bosta && alanlar.size() >= 3) a.sonuc = kosuSonucuCoz(alanlar[2]);
    return a;
}

void asama(Asama asama_, const std::optional<QString>& ayrinti, double zaman) {
    const QString yol = Yol::asama();
    // The folder may not exist yet on a first run, and the write needs it.
    QDir().mkpath(QFileInfo(yol).absolutePath());
    Dosya::atomikYaz(yol, asamaSatiri(asama_, ayrinti, zaman).toUtf8());
}

void asama(Asama asama_, const std::optional<QString>& ayrinti) {
    // Milliseconds become fractional seconds, which asamaSatiri cuts: 1500 ms is 1.5 and is
    // written as 1.
    asama(asama_, ayrinti, static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0);
    // Test mode: OMBREL_ASAMADA_DUR holds the run at the stage it names until a stop arrives, so that a
    // test stops the run at that stage and no later one (two minutes at most guard a lost signal).
    if (Deneme::ayar(QStringLiteral("OMBREL_ASAMADA_DUR")) != metin(asama_)) return;
    // The line is already written by now, so a test can see the stage before it sends the stop.
    // The steady clock keeps the limit independent of changes to the system time.
    const auto son = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!Durdurma::durduruldu() && std::chrono::steady_clock::now() < son)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

void bosta(KosuSonucu sonuc) {
    // Takes the overload without a time, so the test hold can apply to the idle stage too.
    asama(Asama::bosta, metin(sonuc));
}

std::optional<AsamaSatiri> asamaOku(QString* hata) {
    const std::optional<QString> satir = Dosya::oku(Yol::asama());
    if (!satir) return hatali(hata, QStringLiteral("%1 cannot be read").arg(Yol::asama()));
    return asamaSatiriCoz(*satir, hata);
}

} // namespace Yedekleme
