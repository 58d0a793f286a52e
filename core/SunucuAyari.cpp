/*
 * Carries the server settings to and from a JSON object and derives the repository, login parts,
 * key path and host name from them. Reading starts from a default-built value that the keys then
 * overwrite, so the defaults stand only in the struct. The schedule travels as text, and its two
 * functions must stay inverse to each other. The derived values keep no state: the environment,
 * the home folder or the computer's name fills in where a field leaves the answer open.
 */
#include "core/SunucuAyari.h"

#include "core/Deneme.h"
#include "core/Json.h"
#include "platform/Bilgisayar.h"

#include <QDir>
#include <QJsonObject>
#include <QStringList>

QString SunucuAyari::zamanlamaAdi(Zamanlama z) {
    switch (z) {
    case Zamanlama::saatlik:
        return QStringLiteral("saatlik");
    case Zamanlama::gunluk:
        return QStringLiteral("gunluk");
    case Zamanlama::elle:
        return QStringLiteral("elle");
    }
    // Reached only by a value outside the enum, such as one made by a cast. With no default label
    // above, a compiler can still warn about a schedule without a case.
    return QStringLiteral("gunluk");
}

std::optional<SunucuAyari::Zamanlama> SunucuAyari::zamanlamaCoz(const QString& ad) {
    if (ad == QLatin1String("saatlik")) return Zamanlama::saatlik;
    if (ad == QLatin1String("gunluk")) return Zamanlama::gunluk;
    if (ad == QLatin1String("elle")) return Zamanlama::elle;
    return std::nullopt;
}

std::optional<SunucuAyari> SunucuAyari::fromJson(const QJsonValue& v) {
    if (!v.isObject()) return std::nullopt;
    const QJsonObject o = v.toObject();
    SunucuAyari s;
    // Starts as the default schedule's own name, so an object without the key leaves "gunluk" here
    // and zamanlamaCoz() turns it back into the default.
    QString zaman = zamanlamaAdi(s.zamanlama);
    // The chain stops at the first key that is refused. The fields before it are then already
    // overwritten, which does no harm because s is local and dropped.
    bool tamam = Json::dogruluk(o, QStringLiteral("etkin"), s.etkin) &&
                 Json::metin(o, QStringLiteral("adres"), s.adres) &&
                 Json::tamSayi(o, QStringLiteral("port"), s.port) &&
                 Json::metin(o, QStringLiteral("depoYolu"), s.depoYolu) &&
                 Json::metin(o, QStringLiteral("anahtar"), s.anahtar) &&
                 Json::metin(o, QStringLiteral("host"), s.host) &&
                 Json::metin(o, QStringLiteral("zamanlama"), zaman) &&
                 Json::tamSayi(o, QStringLiteral("saat"), s.saat) &&
                 Json::tamSayi(o, QStringLiteral("dakika"), s.dakika) &&
                 Json::dogruluk(o, QStringLiteral("pildeDe"), s.pildeDe) &&
                 Json::tamSayi(o, QStringLiteral("gunduzSiniri"), s.gunduzSiniri) &&
                 Json::tamSayi(o, QStringLiteral("geceSiniri"), s.geceSiniri) &&
                 Json::dogruluk(o, QStringLiteral("olculuBekle"), s.olculuBekle) &&
                 Json::metin(o, QStringLiteral("heartbeat"), s.heartbeat) &&
                 Json::tamSayi(o, QStringLiteral("gunluk"), s.gunluk) &&
                 Json::tamSayi(o, QStringLiteral("haftalik"), s.haftalik) &&
                 Json::tamSayi(o, QStringLiteral("aylik"), s.aylik) &&
                 Json::tamSayi(o, QStringLiteral("yillik"), s.yillik) &&
                 Json::sayi(o, QStringLiteral("kotaGB"), s.kotaGB) &&
                 Json::tamSayi(o, QStringLiteral("uyariSaat"), s.uyariSaat);
    if (!tamam) return std::nullopt;
    // A text of the right type can still be no schedule: the comparison is exact, so "Saatlik"
    // refuses the whole object instead of falling back to the default.
    auto z = zamanlamaCoz(zaman);
    if (!z) return std::nullopt;
    s.zamanlama = *z;
    return s;
}

QJsonValue SunucuAyari::toJson() const {
    QJsonObject o{
        {QStringLiteral("etkin"), etkin},
        {QStringLiteral("adres"), adres},
        {QStringLiteral("port"), port},
        {QStringLiteral("depoYolu"), depoYolu},
        {QStringLiteral("host"), host},
        {QStringLiteral("zamanlama"), zamanlamaAdi(zamanlama)},
        {QStringLiteral("saat"), saat},
        {QStringLiteral("dakika"), dakika},
        {QStringLiteral("pildeDe"), pildeDe},
        {QStringLiteral("gunduzSiniri"), gunduzSiniri},
        {QStringLiteral("geceSiniri"), geceSiniri},
        {QStringLiteral("olculuBekle"), olculuBekle},
        {QStringLiteral("gunluk"), gunluk},
        {QStringLiteral("haftalik"), haftalik},
        {QStringLiteral("aylik"), aylik},
        {QStringLiteral("yillik"), yillik},
        {QStringLiteral("uyariSaat"), uyariSaat},
    };
    // An optional that holds an empty text counts as present and is written, which keeps it apart
    // from an absent one; anahtarYolu() answers the two differently.
    if (anahtar) o.insert(QStringLiteral("anahtar"), *anahtar);
    if (heartbeat) o.insert(QStringLiteral("heartbeat"), *heartbeat);
    if (kotaGB) o.insert(QStringLiteral("kotaGB"), *kotaGB);
    return o;
}

QString SunucuAyari::depo() const {
    // With adres "u@h" and the default folder this gives "sftp:u@h:ombrel". The port is not part
    // of the text.
    return QStringLiteral("sftp:") + adres + QLatin1Char(':') + depoYolu;
}

bool SunucuAyari::tanimli() const {
    return adres.contains(QLatin1Char('@')) && !depoYolu.isEmpty();
}

QString SunucuAyari::kullanici() const {
    // Without an "@" the whole adres is the single piece, so kullanici() and sunucu() return the
    // same text; "a@b@c" gives "a" and "c".
    const QStringList p = adres.split(QLatin1Char('@'), Qt::SkipEmptyParts);
    return p.isEmpty() ? QString() : p.first();
}

QString SunucuAyari::sunucu() const {
    const QStringList p = adres.split(QLatin1Char('@'), Qt::SkipEmptyParts);
    return p.isEmpty() ? QString() : p.last();
}

QString SunucuAyari::storageBoxSoneki() {
    return QStringLiteral(".your-storagebox.de");
}

bool SunucuAyari::storageBox() const {
    return sunucu().endsWith(storageBoxSoneki(), Qt::CaseSensitive);
}

QString SunucuAyari::sshKlasoru() {
    const QString durum = Deneme::e().value(QStringLiteral("OMBREL_DURUM"));
    if (!durum.isEmpty()) return durum + QStringLiteral("/ssh");
    return QDir::homePath() + QStringLiteral("/.ssh");
}

QString SunucuAyari::anahtarYolu() const {
    if (anahtar) return *anahtar;
    return sshKlasoru() + QStringLiteral("/dravik-ombrel_ed25519");
}

QString SunucuAyari::turetilmisHostAdi(const std::optional<QString>& bilgisayarAdi) {
    const QString kucuk = bilgisayarAdi.value_or(QStringLiteral("mac")).toLower();
    QString sonuc;
    // By code point, so that letters outside the basic plane are judged whole.
    for (char32_t c : kucuk.toUcs4()) {
        // Replaced before the test below, which would drop a space. "Ev PC'si 2" becomes
        // "ev-pcsi-2", and two spaces in a row give two dashes.
        if (c == U' ') c = U'-';
        if (c == U'-' || QChar::isLetterOrNumber(c)) sonuc.append(QString::fromUcs4(&c, 1));
    }
    return sonuc.isEmpty() ? QStringLiteral("mac") : sonuc;
}

QString SunucuAyari::hostAdi() const {
    // A host set by hand is returned as it stands, without the lower-casing and filtering of a
    // derived name.
    if (!host.isEmpty()) return host;
    return turetilmisHostAdi(Bilgisayar::ad());
}
