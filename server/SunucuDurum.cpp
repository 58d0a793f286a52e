/*
 * Turns the status record into a JSON object and back, and keeps it in one file that several
 * processes write. A writer reads the record, changes fields and calls birlestirYaz, which merges
 * its changes into the file's present content through birlestir and then replaces the file. The
 * merge works on the JSON keys, not on the members, and its result is decoded again, so a field
 * must be handled in both toJson and fromJson or its value is lost at the next merge.
 */
#include "server/SunucuDurum.h"

#include "core/Json.h"
#include "core/Yol.h"

#include <QJsonObject>
#include <QStringList>

namespace {

bool var(const QJsonObject& o, const QString& anahtar) {
    return o.contains(anahtar) && !o.value(anahtar).isNull();
}

// A missing or null key succeeds and leaves `hedef` as it was, so "not known" stays apart from
// false. A value of another type, such as 1 or "true", fails, and with it the whole record.
bool dogruluk(const QJsonObject& o, const QString& anahtar, std::optional<bool>& hedef) {
    const QJsonValue v = o.value(anahtar);
    if (v.isUndefined() || v.isNull()) return true;
    if (!v.isBool()) return false;
    hedef = v.toBool();
    return true;
}

// Leaving the key out, instead of writing 0, lets the field read back as none and lets birlestir
// see a cleared field as a missing key.
void ekle(QJsonObject& o, const QString& anahtar, const std::optional<double>& d) {
    if (d) o.insert(anahtar, *d);
}

} // namespace

std::optional<SunucuDurum> SunucuDurum::fromJson(const QJsonValue& v) {
    if (!v.isObject()) return std::nullopt;
    const QJsonObject o = v.toObject();
    // Checked before the fields are read, so that a missing or null required key rejects the
    // record instead of passing as a default value.
    for (const char* k : {"tur", "baslik", "aciklama", "ilkKosuHizli"})
        if (!var(o, QString::fromLatin1(k))) return std::nullopt;
    SunucuDurum d;
    QString tur;
    const bool tamam =
        Json::metin(o, QStringLiteral("depo"), d.depo) &&
        Json::sayi(o, QStringLiteral("sonDeneme"), d.sonDeneme) &&
        Json::sayi(o, QStringLiteral("sonBasari"), d.sonBasari) &&
        Json::metin(o, QStringLiteral("tur"), tur) && Json::metin(o, QStringLiteral("baslik"), d.baslik) &&
        Json::metin(o, QStringLiteral("aciklama"), d.aciklama) &&
        Json::sayi(o, QStringLiteral("eklenen"), d.eklenen) &&
        Json::sayi(o, QStringLiteral("islenen"), d.islenen) &&
        Json::tamSayi(o, QStringLiteral("dosya"), d.dosya) && Json::sayi(o, QStringLiteral("sure"), d.sure) &&
        Json::sayi(o, QStringLiteral("depoBoyutu"), d.depoBoyutu) &&
        Json::sayi(o, QStringLiteral("sunucuBos"), d.sunucuBos) &&
        Json::sayi(o, QStringLiteral("sunucuToplam"), d.sunucuToplam) &&
        Json::sayi(o, QStringLiteral("sonPrune"), d.sonPrune) &&
        Json::sayi(o, QStringLiteral("sonCheck"), d.sonCheck) &&
        dogruluk(o, QStringLiteral("checkTamam"), d.checkTamam) &&
        Json::dogruluk(o, QStringLiteral("ilkKosuHizli"), d.ilkKosuHizli) &&
        Json::sayi(o, QStringLiteral("sonBildirim"), d.sonBildirim) &&
        Json::tamSayi(o, QStringLiteral("etiketsizBildirilen"), d.etiketsizBildirilen);
    if (!tamam) return std::nullopt;
    // The unknown word itself is not kept: the next write of this record stores the word of
    // `bilgi` in its place.
    d.tur = SonucTurleri::coz(tur).value_or(SonucTuru::bilgi);
    return d;
}

QJsonValue SunucuDurum::toJson() const {
    QJsonObject o{
        {QStringLiteral("tur"), SonucTurleri::metin(tur)},
        {QStringLiteral("baslik"), baslik},
        {QStringLiteral("aciklama"), aciklama},
        {QStringLiteral("ilkKosuHizli"), ilkKosuHizli},
    };
    if (depo) o.insert(QStringLiteral("depo"), *depo);
    ekle(o, QStringLiteral("sonDeneme"), sonDeneme);
    ekle(o, QStringLiteral("sonBasari"), sonBasari);
    ekle(o, QStringLiteral("eklenen"), eklenen);
    ekle(o, QStringLiteral("islenen"), islenen);
    if (dosya) o.insert(QStringLiteral("dosya"), *dosya);
    ekle(o, QStringLiteral("sure"), sure);
    ekle(o, QStringLiteral("depoBoyutu"), depoBoyutu);
    ekle(o, QStringLiteral("sunucuBos"), sunucuBos);
    ekle(o, QStringLiteral("sunucuToplam"), sunucuToplam);
    ekle(o, QStringLiteral("sonPrune"), sonPrune);
    ekle(o, QStringLiteral("sonCheck"), sonCheck);
    if (checkTamam) o.insert(QStringLiteral("checkTamam"), *checkTamam);
    ekle(o, QStringLiteral("sonBildirim"), sonBildirim);
    if (etiketsizBildirilen) o.insert(QStringLiteral("etiketsizBildirilen"), *etiketsizBildirilen);
    return o;
}

QString SunucuDurum::yol() {
    return Yol::durum() + QStringLiteral("/sunucu-durum.json");
}

SunucuDurum SunucuDurum::oku() {
    return jsonOku<SunucuDurum>(yol()).value_or(SunucuDurum{});
}

SunucuDurum SunucuDurum::oku(const QString& depo) {
    SunucuDurum d = oku();
    // With a file that names A, asking for B gives a blank record; a file that names no repository
    // keeps its values and is given the name B below.
    if (d.depo && *d.depo != depo) d = SunucuDurum{};
    d.depo = depo;
    return d;
}

void SunucuDurum::sifirla(const QString& depo) {
    SunucuDurum d;
    d.depo = depo;
    d.yaz();
}

void SunucuDurum::yaz() const {
    (void)jsonYaz(*this, yol());
}

SunucuDurum SunucuDurum::birlestir(const SunucuDurum& esas, const SunucuDurum& yeni,
                                   const SunucuDurum& dosya) {
    const QJsonObject e = esas.toJson().toObject(), y = yeni.toJson().toObject();
    QJsonObject sonuc = dosya.toJson().toObject();
    QStringList anahtarlar = e.keys() + y.keys();
    // With sonBasari 100 in `esas` and 200 in `yeni`, the result gets 200, while a sonPrune that
    // only the file has is not among these keys and stays. A key present in both records comes up
    // twice; the second pass repeats the first with the same outcome.
    for (const QString& k : anahtarlar) {
        if (e.value(k) == y.value(k)) continue; // not changed by this writer: the file's value stands
        if (y.contains(k))
            sonuc.insert(k, y.value(k));
        else
            sonuc.remove(k);
    }
    return fromJson(sonuc).value_or(yeni);
}

void SunucuDurum::birlestirYaz(SunucuDurum& esas) {
    *this = birlestir(esas, *this, depo ? oku(*depo) : oku());
    yaz();
    // The next merge must start from what was just written. With the old `esas`, a field changed
    // before this call would still count as changed and would overwrite a later change by another
    // process.
    esas = *this;
}
