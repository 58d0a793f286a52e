/*
 * Turns the process's arguments into one command run and an exit status. komutSatiri tells whether
 * the arguments are for the command line at all; calistir opens the standard streams and exits
 * with what yurut returns. yurut finds the first argument in tablo() and hands the handler a
 * Baglam with the arguments, settings and streams, through which it reads its words and writes its
 * results. bilinmeyenSecenek serves both komutSatiri and yurut, so the two agree on what is
 * unknown.
 */
#include "app/cli/Komutlar.h"

#include "app/cli/KomutTablosu.h"
#include "core/Ayarlar.h"
#include "platform/YolKodu.h"

#include <QCoreApplication>
#include <QFileDevice>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace Komutlar {

namespace {

// Thrown by Baglam::arg and caught by yurut on the same thread: the command ends with status 64.
struct EksikArgumanHatasi {};

// A value with every byte of a name that is not UTF-8 (a lone U+DC80..U+DCFF, as YolKodu carries it)
// written as the four characters "\xNN": JSON readers that hold to the standard refuse lone
// surrogates.
QJsonValue katiJson(const QJsonValue& deger) {
    // Works on a copy, descending through arrays and objects; numbers, booleans and null pass
    // unchanged. A lone U+DCE9 becomes the four characters \xe9.
    if (deger.isString()) {
        const QString metin = deger.toString();
        QString r;
        for (qsizetype i = 0; i < metin.size(); ++i) {
            const int bayt = YolKodu::kacisBayti(metin, i);
            if (bayt >= 0)
                r += QStringLiteral("\\x%1").arg(bayt, 2, 16, QLatin1Char('0'));
            else
                r += metin.at(i);
        }
        return r;
    }
    if (deger.isArray()) {
        QJsonArray a;
        for (const QJsonValue& v : deger.toArray())
            a.append(katiJson(v));
        return a;
    }
    if (deger.isObject()) {
        QJsonObject o;
        const QJsonObject kaynak = deger.toObject();
        // Keys are converted as well, since they are written as JSON strings too.
        for (auto it = kaynak.begin(); it != kaynak.end(); ++it)
            o.insert(katiJson(it.key()).toString(), katiJson(it.value()));
        return o;
    }
    return deger;
}

} // namespace

const QString yedekCalisiyor = QStringLiteral("a backup is running");
const QString diskYok = QStringLiteral("backup disk not connected");
const QString diskSecilmedi = QStringLiteral("no backup disk chosen: set one up with --imaj-kur VOLUME");

QString Baglam::arg(int sira) const {
    // Index 0 is the flag itself, so a command's first argument is arg(1). Throwing lets a handler
    // use the result without a check of its own.
    if (sira < argumanlar.size()) return argumanlar.at(sira);
    hata << "missing argument\n";
    hata.flush();
    throw EksikArgumanHatasi{};
}

int Baglam::hataVer(const QString& aciklama) const {
    hata << aciklama << "\n";
    hata.flush();
    // Returning the status lets a handler report and end in one statement.
    return Basarisiz;
}

int Baglam::basarisiz(const QString& metin) const {
    return hataVer(metin);
}

void Baglam::json(const QJsonValue& girilen) const {
    const QJsonValue deger = katiJson(girilen);
    QJsonDocument d;
    if (deger.isArray())
        d = QJsonDocument(deger.toArray());
    else if (deger.isObject())
        d = QJsonDocument(deger.toObject());
    else {
        // A JSON document holds only an array or an object at its top; any other value gives an
        // empty line.
        cikti << "\n";
        return;
    }
    // Qt keeps object keys sorted and never escapes "/".
    cikti << QString::fromUtf8(d.toJson(QJsonDocument::Indented)).trimmed() << "\n";
}

void Baglam::yol(const QString& yol) const {
    // A text stream encodes as UTF-8 and would turn the bytes of such a name into U+FFFD.
    cikti.flush();
    // The bytes go straight to the device, past the stream's buffer, which is why it was flushed
    // first to keep the output in order. A stream on a string has no file device and gets the text
    // instead.
    QFileDevice* dosya = qobject_cast<QFileDevice*>(cikti.device());
    if (!dosya) {
        cikti << yol << "\n";
        return;
    }
    dosya->write(YolKodu::bayt(yol) + '\n');
    dosya->flush();
}

const QStringList& bayraklar() {
    static const QStringList l = [] {
        QStringList r;
        // Flags without a handler are left out, so "--gizli" alone does not count as a command.
        for (const auto& k : tablo())
            if (k.isleyici) r << k.bayrak;
        return r;
    }();
    return l;
}

QString bayrakListesi() {
    auto kullanim = [](const Komut& k) {
        return k.argumanlar.isEmpty() ? k.bayrak : k.bayrak + QLatin1Char(' ') + k.argumanlar;
    };
    qsizetype genislik = 0;
    for (const auto& k : tablo())
        genislik = std::max(genislik, kullanim(k).size());
    QString r;
    for (const auto& k : tablo()) {
        QString satir = QStringLiteral("  ") + kullanim(k);
        // The 4 covers the two spaces of indent and a gap of at least two. With a longest usage of
        // 33 characters, descriptions start after column 37.
        if (k.aciklama)
            satir = satir.leftJustified(genislik + 4) + QCoreApplication::translate("Komutlar", k.aciklama);
        r += satir + QLatin1Char('\n');
    }
    return r;
}

namespace {

int qtSecenegi(const QString& arguman) {
    // Qt's own options, which the window start reads with one dash or two; the number is how many
    // words they take after them.
    static const std::pair<const char*, int> secenekler[] = {
        {"platform", 1},        {"platformpluginpath", 1},
        {"platformtheme", 1},   {"plugin", 1},
        {"qwindowgeometry", 1}, {"qwindowicon", 1},
        {"qwindowtitle", 1},    {"reverse", 0},
        {"session", 1},         {"display", 1},
        {"geometry", 1},        {"name", 1},
        {"title", 1},           {"visual", 1},
        {"style", 1},           {"stylesheet", 1},
        {"widgetcount", 0},     {"nograb", 0},
        {"dograb", 0},          {"sync", 0},
        {"qmljsdebugger", 0}};
    if (!arguman.startsWith(QLatin1Char('-'))) return -1;
    QString ad = arguman.mid(arguman.startsWith(QLatin1String("--")) ? 2 : 1);
    const qsizetype esit = ad.indexOf(QLatin1Char('='));
    const bool degerli = esit >= 0;
    if (degerli) ad.truncate(esit);
    for (const auto& [s, n] : secenekler)
        if (ad == QLatin1String(s)) return degerli ? 0 : n;
    return -1;
}

} // namespace

std::optional<QString> bilinmeyenSecenek(const QStringList& argumanlar) {
    for (qsizetype i = 0; i < argumanlar.size(); ++i) {
        const QString& a = argumanlar[i];
        if (const int n = qtSecenegi(a); n >= 0) {
            // Skips the option's value, so that in "-title --foo" the second word is not taken for
            // an unknown option. Running past the end just ends the loop.
            i += n;
            continue;
        }
        if (!a.startsWith(QLatin1String("--"))) continue;
        const bool bilinen =
            std::any_of(tablo().begin(), tablo().end(), [&a](const Komut& k) { return k.bayrak == a; });
        if (!bilinen) return a;
    }
    return std::nullopt;
}

bool komutSatiri(const QStringList& argumanlar) {
    // "--surum" and the unknown "--foo" give true, the latter so that yurut can report it;
    // "--gizli" or "-style fusion" give false.
    return !argumanlar.isEmpty() &&
           (bayraklar().contains(argumanlar.first()) || bilinmeyenSecenek(argumanlar));
}

int yurut(const QStringList& argumanlar, QTextStream& cikti, QTextStream& hata, QTextStream& girdi) {
    Ayarlar ayarlar = Ayarlar::yukle();
    if (argumanlar.isEmpty()) return EksikArguman;
    for (const auto& k : tablo()) {
        // Only the first argument selects a command. The words after it reach the handler
        // unchecked, so an unknown option there is not reported here.
        if (k.bayrak != argumanlar.first() || !k.isleyici) continue;
        Baglam b{argumanlar, ayarlar, cikti, hata, girdi};
        int durum;
        try {
            durum = k.isleyici(b);
        } catch (const EksikArgumanHatasi&) {
            durum = EksikArguman;
        }
        cikti.flush();
        hata.flush();
        return durum;
    }
    if (auto bilinmeyen = bilinmeyenSecenek(argumanlar)) {
        hata << "unknown option " << *bilinmeyen << "\n" << bayrakListesi();
        hata.flush();
    }
    return EksikArguman;
}

void calistir(const QStringList& argumanlar) {
    QTextStream cikti(stdout);
    QTextStream hata(stderr);
    QTextStream girdi(stdin);
    int durum = yurut(argumanlar, cikti, hata, girdi);
    // std::exit does not destroy this function's local streams, so whatever they still buffer has
    // to be written out before it.
    cikti.flush();
    hata.flush();
    std::fflush(stdout);
    std::fflush(stderr);
    std::exit(durum);
}

} // namespace Komutlar
