/*
 * Collects the settings, the account, the host name and the program list into a Tarif and writes
 * them, as JSON and as plain text, into the "meta" folder under the image root. programListesi
 * builds the program list that tarifYaz takes; the shorter tarifYaz overload runs the two in that
 * order. oncelikAc flattens the user's priority list, includes and all, before tarifYaz stores its
 * text. Files with nothing to hold this time are removed, so the folder describes the current
 * settings and not an earlier run.
 */
#include "engine/Tarif.h"

#include "core/Deneme.h"
#include "core/Dosya.h"
#include "core/Gunluk.h"
#include "core/Json.h"
#include "core/UygulamaBilgisi.h"
#include "core/Yol.h"
#include "engine/Kurtulus.h"
#include "engine/ProgramOnbellegi.h"
#include "engine/Programlar.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QSysInfo>
#include <pwd.h>
#include <unistd.h>

namespace Kurtulus {

namespace {

QJsonArray dizi(const QStringList& l) {
    QJsonArray a;
    for (const QString& s : l)
        a.append(s);
    return a;
}

// Writes UTF-8 text atomically; failures are the caller's to ignore.
bool metinYaz(const QString& yol, const QString& metin) {
    return Dosya::atomikYaz(yol, metin.toUtf8());
}

QString kesBosluk(const QString& s) {
    // `son` is one past the last kept character. For " \tab " the loops stop at bas 2 and son 4,
    // giving "ab"; a string of blanks gives an empty one. Only spaces and tabs go, so a carriage
    // return at the end of a line stays.
    qsizetype bas = 0, son = s.size();
    auto bosluk = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (bas < son && bosluk(s[bas]))
        ++bas;
    while (son > bas && bosluk(s[son - 1]))
        --son;
    return s.mid(bas, son - bas);
}

QString hesapAdi() {
    // The password database is asked by user id, so the environment decides only when the id has
    // no entry there.
    if (const passwd* p = ::getpwuid(::getuid())) return QString::fromLocal8Bit(p->pw_name);
    return qEnvironmentVariable("USER");
}

} // namespace

std::optional<Tarif> Tarif::fromJson(const QJsonValue& v) {
    if (!v.isObject()) return std::nullopt;
    const QJsonObject o = v.toObject();
    // Presence is tested apart from the typed reads below, so a required key that is missing or
    // null is refused here, whatever those readers accept for optional fields.
    static const char* const gerekli[] = {"bicim",     "surum",        "tarih", "sonKopya",
                                          "kaynaklar", "kaynakAdlari", "haric", "imajAdi",
                                          "mac",       "kullanici",    "ev"};
    for (const char* k : gerekli)
        if (!o.contains(QLatin1String(k)) || o.value(QLatin1String(k)).isNull()) return std::nullopt;
    Tarif t;
    double tarih = 0;
    if (!Json::tamSayi(o, QStringLiteral("bicim"), t.bicim) ||
        !Json::metin(o, QStringLiteral("surum"), t.surum) || !Json::sayi(o, QStringLiteral("tarih"), tarih) ||
        !Json::metin(o, QStringLiteral("sonKopya"), t.sonKopya) ||
        !Json::metinler(o, QStringLiteral("kaynaklar"), t.kaynaklar) ||
        !Json::metinler(o, QStringLiteral("haric"), t.haric) ||
        !Json::metin(o, QStringLiteral("oncelikListesi"), t.oncelikListesi) ||
        !Json::metin(o, QStringLiteral("kurulumBetigi"), t.kurulumBetigi) ||
        !Json::metin(o, QStringLiteral("kurtulusNotu"), t.kurtulusNotu) ||
        !Json::tamSayi(o, QStringLiteral("programSayisi"), t.programSayisi) ||
        !Json::metin(o, QStringLiteral("imajAdi"), t.imajAdi) ||
        !Json::metin(o, QStringLiteral("imajBirimAdi"), t.imajBirimAdi) ||
        !Json::metin(o, QStringLiteral("mac"), t.mac) ||
        !Json::metin(o, QStringLiteral("kullanici"), t.kullanici) ||
        !Json::metin(o, QStringLiteral("ev"), t.ev))
        return std::nullopt;
    t.tarih = Json::sayidanTarih(tarih);
    const QJsonValue adlar = o.value(QStringLiteral("kaynakAdlari"));
    if (!adlar.isObject()) return std::nullopt;
    const QJsonObject ao = adlar.toObject();
    for (auto it = ao.begin(); it != ao.end(); ++it) {
        // One value that is not a string refuses the whole record; a partial name map would lose a
        // folder's path unnoticed.
        if (!it.value().isString()) return std::nullopt;
        t.kaynakAdlari.insert(it.key(), it.value().toString());
    }
    const QJsonValue ok = o.value(QStringLiteral("oncelikKlasorler"));
    // Read through a plain list, so that an absent or null key leaves the optional unset instead
    // of present but empty.
    if (!ok.isUndefined() && !ok.isNull()) {
        QStringList l;
        if (!Json::metinler(o, QStringLiteral("oncelikKlasorler"), l)) return std::nullopt;
        t.oncelikKlasorler = l;
    }
    return t;
}

// The keys that fromJson requires are inserted unconditionally, even when their value is empty. A
// new required field has to be added to both functions.
QJsonValue Tarif::toJson() const {
    QJsonObject o;
    o.insert(QStringLiteral("bicim"), bicim);
    o.insert(QStringLiteral("surum"), surum);
    o.insert(QStringLiteral("tarih"), Json::tarihSayisi(tarih));
    o.insert(QStringLiteral("sonKopya"), sonKopya);
    o.insert(QStringLiteral("kaynaklar"), dizi(kaynaklar));
    QJsonObject adlar;
    for (auto it = kaynakAdlari.begin(); it != kaynakAdlari.end(); ++it)
        adlar.insert(it.key(), it.value());
    o.insert(QStringLiteral("kaynakAdlari"), adlar);
    o.insert(QStringLiteral("haric"), dizi(haric));
    if (oncelikListesi) o.insert(QStringLiteral("oncelikListesi"), *oncelikListesi);
    if (kurulumBetigi) o.insert(QStringLiteral("kurulumBetigi"), *kurulumBetigi);
    if (kurtulusNotu) o.insert(QStringLiteral("kurtulusNotu"), *kurtulusNotu);
    if (oncelikKlasorler) o.insert(QStringLiteral("oncelikKlasorler"), dizi(*oncelikKlasorler));
    if (programSayisi) o.insert(QStringLiteral("programSayisi"), *programSayisi);
    o.insert(QStringLiteral("imajAdi"), imajAdi);
    if (imajBirimAdi) o.insert(QStringLiteral("imajBirimAdi"), *imajBirimAdi);
    o.insert(QStringLiteral("mac"), mac);
    o.insert(QStringLiteral("kullanici"), kullanici);
    o.insert(QStringLiteral("ev"), ev);
    return o;
}

// The first non-empty setting decides, and of LANGUAGE only its first entry counts: "de:tr" gives
// "de" and so false, even when LANG is "tr_TR.UTF-8".
bool turkce() {
    const auto& e = Deneme::e();
    QString dil = e.value(QStringLiteral("LANGUAGE")).section(QLatin1Char(':'), 0, 0);
    if (dil.isEmpty()) {
        for (const char* ad : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
            dil = e.value(QString::fromLatin1(ad));
            if (!dil.isEmpty()) break;
        }
    }
    return dil.startsWith(QLatin1String("tr"));
}

// Returns the text of `yol` with each "@" line replaced by the expanded text of the file it names,
// or none when the file cannot be read or is already open in `acilan`. If a.txt includes b.txt and
// b.txt includes a.txt, the inner a.txt gives none and its line becomes "# @a.txt: okunamadı".
std::optional<QString> oncelikAc(const QString& yol, const QSet<QString>& acilan) {
    // The chain is kept by resolved path, so "./a", "x/../a" or a link to the folder still close a cycle.
    const QString gercek = QFileInfo(yol).canonicalFilePath();
    if (acilan.contains(yol) || (!gercek.isEmpty() && acilan.contains(gercek))) return std::nullopt;
    const std::optional<QString> metin = Dosya::oku(yol);
    if (!metin) return std::nullopt;
    // A copy for each level: it holds just the files between the outermost list and this one, so
    // two sibling lines may include the same file without counting as a cycle.
    QSet<QString> zincir = acilan;
    zincir.insert(gercek.isEmpty() ? yol : gercek);
    const QString klasor = QFileInfo(yol).path();
    QStringList cikti;
    for (const QString& satir : metin->split(QLatin1Char('\n'))) {
        const QString t = kesBosluk(satir);
        if (!t.startsWith(QLatin1Char('@'))) {
            // The untrimmed line is kept; trimming serves only to recognise an include.
            cikti << satir;
            continue;
        }
        // A leading "/" stays relative: the include is always below the including file's folder.
        const QString alt = klasor + QLatin1Char('/') + kesBosluk(t.mid(1));
        if (auto ic = oncelikAc(alt, zincir))
            cikti << *ic;
        else
            cikti << QStringLiteral("# ") + t + QStringLiteral(": okunamadı");
    }
    return cikti.join(QLatin1Char('\n'));
}

// The return value speaks for the Brewfile alone: true when there was one and it was written.
// Failures of the two JSON files are logged, those of the text files are not, and none of them
// stops the later steps.
bool tarifYaz(const Ayarlar& ayarlar, const QString& sonKopya, const ProgramListesi& programlar,
              const std::optional<QString>& imajBirimAdi) {
    Tarif t;
    t.surum = UygulamaBilgisi::surum();
    t.tarih = QDateTime::currentDateTimeUtc();
    t.sonKopya = sonKopya;
    t.kaynaklar = ayarlar.kaynaklar;
    for (const KaynakAdi& k : ayarlar.kaynakAdlari())
        t.kaynakAdlari.insert(k.ad, k.yol);
    t.haric = ayarlar.haric;
    t.oncelikListesi = ayarlar.oncelikListesi;
    t.kurulumBetigi = ayarlar.kurulumBetigi;
    t.kurtulusNotu = ayarlar.kurtulusNotu;
    t.oncelikKlasorler = ayarlar.oncelikKlasorler;
    t.programSayisi = programlar.kayitlar.size();
    t.imajAdi = ayarlar.imajAdi;
    t.imajBirimAdi = imajBirimAdi;
    t.mac = QSysInfo::machineHostName();
    t.kullanici = hesapAdi();
    t.ev = QDir::homePath();

    const QString meta = Yol::imajKoku() + QStringLiteral("/meta");
    QDir().mkpath(meta);
    if (auto hata = jsonYaz(t, meta + QStringLiteral("/tarif.json")))
        Gunluk::yaz(QStringLiteral("WARNING: recipe not written: ") + *hata);

    QString oncelik;
    // The folders come before the list's own text: with the folder "Belgeler" and a list "x" the
    // file reads "== first", "Belgeler", "x", one a line.
    if (!ayarlar.oncelikKlasorler.isEmpty()) {
        oncelik += (turkce() ? QStringLiteral("== önce") : QStringLiteral("== first")) + QLatin1Char('\n');
        for (const QString& k : ayarlar.oncelikKlasorler)
            oncelik += k + QLatin1Char('\n');
    }
    if (ayarlar.oncelikListesi) {
        // A list that cannot be read adds nothing, and the folders above are still written.
        if (auto liste = oncelikAc(*ayarlar.oncelikListesi)) {
            oncelik += *liste;
            if (!liste->endsWith(QLatin1Char('\n'))) oncelik += QLatin1Char('\n');
        }
    }
    const QString oncelikYolu = meta + QStringLiteral("/oncelik.txt");
    if (!oncelik.isEmpty())
        metinYaz(oncelikYolu, oncelik);
    else
        QFile::remove(oncelikYolu);

    if (auto hata = jsonDegerYaz(programlar.kayitlar, meta + QStringLiteral("/programlar.json")))
        Gunluk::yaz(QStringLiteral("WARNING: program list not written: ") + *hata);
    metinYaz(meta + QStringLiteral("/programlar.txt"), programlar.metin);

    const QString brewYolu = meta + QStringLiteral("/Brewfile");
    if (programlar.brewfile.isEmpty()) {
        QFile::remove(brewYolu);
        return false;
    }
    return metinYaz(brewYolu, programlar.brewfile);
}

} // namespace Kurtulus

namespace Kurtulus {

// The records, the text and the Brewfile come from the same selected list, so they agree with each
// other, and the number of records becomes the recipe's programSayisi.
ProgramListesi programListesi(const Ayarlar& ayarlar) {
    const std::vector<Program> liste =
        Programlar::secili(ayarlar, ProgramOnbellegi::bulunanlar(sistemCalistiricisi()));
    ProgramListesi p;
    for (const Program& program : liste)
        p.kayitlar.append(program.toJson());
    p.metin = Programlar::metin(liste);
    p.brewfile = Programlar::brewfile(liste);
    return p;
}

// For callers that have no program list at hand; it is built afresh on each call.
bool tarifYaz(const Ayarlar& ayarlar, const QString& sonKopya, const std::optional<QString>& imajBirimAdi) {
    return tarifYaz(ayarlar, sonKopya, programListesi(ayarlar), imajBirimAdi);
}

} // namespace Kurtulus
