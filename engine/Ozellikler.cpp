/*
 * Finds out whether rsync needs its attribute options for a source, and which attributes a
 * finished copy lacks. One walk of the source yields the options and, on request, a digest;
 * atlanabilir weighs that digest against the one recorded for the last copy and then looks at the
 * items of the dry run. After a copy, eksikler compares the listed originals with their copies,
 * and kayitYaz keeps such findings in a JSON file that kayitOku reads back. The text and file
 * variants share the same helpers for a single line, so both judge an item alike.
 */
#include "engine/Ozellikler.h"

#include "core/Dosya.h"

#include "core/Yol.h"
#include "engine/Iz.h"
#include "engine/RsyncCiktisi.h"
#include "platform/DosyaSistemi.h"
#include "platform/GenisOzellikler.h"

#include "core/Json.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

namespace Ozellikler {

// The access list test must come first: those names begin with "system." themselves and the next
// line would refuse them. Without `yonetici`, "user.not" passes and "security.capability" does
// not; with it both pass, while another "system." name is refused either way.
bool kopyalanirMi(const QByteArray& ad, bool yonetici) {
    if (GenisOzellikler::erisimListesiMi(ad)) return true;
    if (ad.startsWith("system.")) return false;
    return yonetici || ad.startsWith("user.");
}

namespace {

// The source-relative path of an item that an rsync list line sends or changes ("" for the source
// itself), or none for a deletion and for what is not an item line.
std::optional<QString> listelenenYol(const QString& satir) {
    const std::optional<Yedekleme::Satir> g = Yedekleme::satirCoz(satir);
    if (!g || g->kod == QLatin1String("del")) return std::nullopt;
    QString goreli = g->yol;
    // Folders are listed with a slash at the end: "belge/" becomes "belge", and "./" becomes "."
    // and then "", the source itself. The slash has to go before the test for ".".
    if (goreli.endsWith(QLatin1Char('/'))) goreli.chop(1);
    if (goreli == QLatin1String(".")) goreli.clear();
    return goreli;
}

// The walk behind secenekler and durum. Without `ozetle` no hash is handed over and `ozet` stays
// empty, so such a result must not be compared with a record.
KaynakDurumu yuru(const QString& kaynak, const QStringList& atla, bool yonetici, bool ozetle,
                  const std::function<bool()>& durdu = {}) {
    QStringList yerler;
    for (const QString& a : atla) {
        // The root is canonical too, so places reached through links still match. A place that
        // does not exist has an empty canonical path and is dropped.
        const QString k = QFileInfo(a).canonicalFilePath();
        if (!k.isEmpty()) yerler << k;
    }
    const QString kok = QFileInfo(kaynak).canonicalFilePath();
    // A source that does not exist gives no options and an empty digest, which atlanabilir answers
    // with true at its first test.
    if (kok.isEmpty()) return {};
    QCryptographicHash ozet(QCryptographicHash::Sha256);
    KaynakDurumu r;
    const GenisOzellikler::Bulunan b = GenisOzellikler::ara(
        kok, [yonetici](const QByteArray& ad) { return kopyalanirMi(ad, yonetici); }, yerler,
        ozetle ? &ozet : nullptr, durdu);
    if (b.erisimListesi) r.secenekler << QStringLiteral("-A");
    if (b.ozellik) r.secenekler << QStringLiteral("-X");
    if (ozetle) r.ozet = QString::fromLatin1(ozet.result().toHex());
    return r;
}

// Writes the "yol" and "adlar" keys that kayitOku requires; the two have to change together.
QJsonArray eksikDizisi(const std::vector<Eksik>& l) {
    QJsonArray a;
    for (const Eksik& e : l)
        a.append(QJsonObject{{QStringLiteral("yol"), e.yol},
                             {QStringLiteral("adlar"), QJsonArray::fromStringList(e.adlar)}});
    return a;
}

QString kayitYolu() {
    return Yol::durum() + QStringLiteral("/kopya-ozellikleri.json");
}

} // namespace

QStringList secenekler(const QString& kaynak, const QStringList& atla, bool yonetici) {
    return yuru(kaynak, atla, yonetici, false).secenekler;
}

KaynakDurumu durum(const QString& kaynak, const QStringList& atla, bool yonetici,
                   const std::function<bool()>& durdu) {
    return yuru(kaynak, atla, yonetici, true, durdu);
}

namespace {

// Whether the item of one dry-run line keeps the attribute options (see atlanabilir).
bool secenekIster(const QString& s, const QString& kaynak) {
    // A deletion copies nothing, so it never asks for the options.
    const std::optional<QString> listelenen = listelenenYol(s);
    if (!listelenen) return false;
    const QString& goreli = *listelenen;
    const std::optional<QString> asil =
        goreli.isEmpty() ? std::optional<QString>(kaynak) : Yol::guvenliYol(kaynak, goreli);
    // A path that cannot be placed is not judged: the options stay.
    return !asil || GenisOzellikler::varMi(*asil);
}

// What the item of one list line lacks (see eksikler); none when it lacks nothing.
std::optional<Eksik> satirEksigi(const QString& s, const QString& kaynak, const QString& kopya,
                                 bool yonetici) {
    const std::optional<QString> listelenen = listelenenYol(s);
    if (!listelenen) return std::nullopt;
    const QString& goreli = *listelenen;
    const std::optional<QString> asil =
        goreli.isEmpty() ? std::optional<QString>(kaynak) : Yol::guvenliYol(kaynak, goreli);
    const std::optional<QString> kopyasi =
        goreli.isEmpty() ? std::optional<QString>(kopya) : Yol::guvenliYol(kopya, goreli);
    // Here an unplaceable path is passed over, whereas secenekIster counts it as needing the
    // options: there a wrong guess would lose attributes, here there is no pair to compare.
    if (!asil || !kopyasi) return std::nullopt;
    // Most items have no attributes at all: one call on the original, the copy is read only then.
    if (!GenisOzellikler::varMi(*asil) || !DosyaSistemi::durum(*kopyasi)) return std::nullopt;
    const auto bunda = GenisOzellikler::oku(*asil);
    const auto onda = GenisOzellikler::oku(*kopyasi);
    Eksik e{*asil, {}};
    for (const auto& [ad, deger] : bunda) {
        // An original entry without a value offers nothing to compare. If the original has
        // user.a=1 and user.b=2 and the copy user.a=1 and user.b=3, the result names user.b alone.
        if (!deger || !kopyalanirMi(ad, yonetici)) continue;
        const auto o = onda.find(ad);
        if (o == onda.end() || o->second != deger) e.adlar << QString::fromUtf8(ad);
    }
    if (e.adlar.isEmpty()) return std::nullopt;
    // Eksik compares its names in order, so equal findings need one fixed order.
    e.adlar.sort();
    return e;
}

} // namespace

bool atlanabilir(const KaynakDurumu& durum, const std::optional<KaynakKaydi>& onceki, const QString& prova,
                 const QString& kaynak) {
    // With no options there is nothing to leave out, and neither the record nor the list matters.
    if (durum.secenekler.isEmpty()) return true;
    // Without a record for this source, or with another digest, linked items may hold old
    // attributes; the options stay and the list is not looked at.
    if (!onceki || onceki->ozet != durum.ozet) return false;
    for (const QString& s : prova.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (secenekIster(s, kaynak)) return false;
    return true;
}

bool dosyaylaAtlanabilir(const KaynakDurumu& durum, const std::optional<KaynakKaydi>& onceki,
                         const QString& provaDosyasi, const QString& kaynak) {
    // These tests come before the file is opened, so an unreadable list does no harm when the
    // source has no attributes.
    if (durum.secenekler.isEmpty()) return true;
    if (!onceki || onceki->ozet != durum.ozet) return false;
    bool ister = false;
    // A list that cannot be read is not judged: the options stay.
    const bool okundu = Dosya::satirlar(provaDosyasi, [&](const QString& s) {
        // One item is enough to decide; the lines after it are still read but cost no further look
        // at the source.
        if (!ister) ister = secenekIster(s, kaynak);
    });
    return okundu && !ister;
}

// Takes the record whole or not at all: one malformed source or item gives none, and atlanabilir
// then keeps the options for sources that have attributes.
std::optional<KopyaKaydi> kayitOku() {
    const std::optional<QJsonValue> v = jsonDegerOku(kayitYolu());
    if (!v || !v->isObject()) return std::nullopt;
    const QJsonObject o = v->toObject();
    KopyaKaydi k;
    if (!Json::metin(o, QStringLiteral("kopya"), k.kopya) || !o.value(QStringLiteral("kaynaklar")).isObject())
        return std::nullopt;
    const QJsonObject kaynaklar = o.value(QStringLiteral("kaynaklar")).toObject();
    for (auto it = kaynaklar.begin(); it != kaynaklar.end(); ++it) {
        // A value that is not an object becomes an empty one, which the missing "eksik" array
        // below then refuses.
        const QJsonObject ko = it.value().toObject();
        KaynakKaydi kk;
        if (!Json::metin(ko, QStringLiteral("ozet"), kk.ozet) || !ko.value(QStringLiteral("eksik")).isArray())
            return std::nullopt;
        for (const QJsonValue& e : ko.value(QStringLiteral("eksik")).toArray()) {
            Eksik x;
            // The test for an empty path also catches an entry that is no object, since nothing
            // fills `yol` then.
            if (!Json::metin(e.toObject(), QStringLiteral("yol"), x.yol) ||
                !Json::metinler(e.toObject(), QStringLiteral("adlar"), x.adlar) || x.yol.isEmpty())
                return std::nullopt;
            kk.eksik.push_back(x);
        }
        k.kaynaklar[it.key()] = kk;
    }
    return k;
}

void kayitYaz(const KopyaKaydi& kayit) {
    QJsonObject kaynaklar;
    for (const auto& [ad, kk] : kayit.kaynaklar)
        kaynaklar.insert(ad, QJsonObject{{QStringLiteral("ozet"), kk.ozet},
                                         {QStringLiteral("eksik"), eksikDizisi(kk.eksik)}});
    // A failed write is logged and goes no further; the caller gets no sign of it.
    if (auto hata = jsonDegerYaz(
            QJsonObject{{QStringLiteral("kopya"), kayit.kopya}, {QStringLiteral("kaynaklar"), kaynaklar}},
            kayitYolu()))
        qCDebug(izEngine) << "attributes record not written:" << *hata;
}

std::vector<Eksik> eksikler(const QString& liste, const QString& kaynak, const QString& kopya,
                            bool yonetici) {
    std::vector<Eksik> r;
    // Lines that name no item, and items that lack nothing, give none and leave no gap in the
    // result.
    for (const QString& s : liste.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (auto e = satirEksigi(s, kaynak, kopya, yonetici)) r.push_back(std::move(*e));
    return r;
}

std::vector<Eksik> dosyadakiEksikler(const QString& listeDosyasi, const QString& kaynak, const QString& kopya,
                                     bool yonetici) {
    std::vector<Eksik> r;
    Dosya::satirlar(listeDosyasi, [&](const QString& s) {
        if (auto e = satirEksigi(s, kaynak, kopya, yonetici)) r.push_back(std::move(*e));
    });
    return r;
}

} // namespace Ozellikler
