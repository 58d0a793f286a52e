/*
 * Turns the settings record into JSON and back, loads and saves it at Yol::ayarlar(), and derives
 * each source folder's name inside a copy. Decoding starts from a default record and gives either
 * a complete result or none, so a half-read record never gets out. yukle() hides a decoding
 * failure behind the defaults, and for that reason kaydet() asks okumaHatasi() first and refuses
 * to write over such a file. The naming methods share one rule: kaynakSorunu() rejects a path
 * without a usable last component, kaynakAdlari() skips those, and kaynakYolu() searches its
 * result.
 */
#include "core/Ayarlar.h"

#include "core/Json.h"
#include "core/Yol.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

// Each table row pairs a key with the address of the field in `s` that receives it. The first
// value that is not a whole number ends the loop with none, and the partly filled `s` is dropped.
// A new count needs a row here and an entry in toJson(), or saved files will lack a key that this
// method requires.
std::optional<Saklama> Saklama::fromJson(const QJsonValue& v) {
    if (!v.isObject()) return std::nullopt;
    const QJsonObject o = v.toObject();
    Saklama s;
    struct Alan {
        const char* ad;
        qint64* hedef;
    } alanlar[] = {{"saatlik", &s.saatlik},
                   {"gunluk", &s.gunluk},
                   {"haftalik", &s.haftalik},
                   {"aylik", &s.aylik},
                   {"yillik", &s.yillik}};
    for (const Alan& a : alanlar)
        if (!Json::tamSayiDegeri(o.value(QLatin1String(a.ad)), *a.hedef)) return std::nullopt;
    return s;
}

QJsonValue Saklama::toJson() const {
    return QJsonObject{{QStringLiteral("saatlik"), saatlik},
                       {QStringLiteral("gunluk"), gunluk},
                       {QStringLiteral("haftalik"), haftalik},
                       {QStringLiteral("aylik"), aylik},
                       {QStringLiteral("yillik"), yillik}};
}

// Starting value of `haric` in a default record. toJson() writes the whole list out, so a saved
// file carries its own copy of these entries.
QStringList Ayarlar::varsayilanHaric() {
    return {QStringLiteral("node_modules/"), QStringLiteral(".next/"),
            QStringLiteral("build/"),        QStringLiteral("dist/"),
            QStringLiteral("out/"),          QStringLiteral(".gradle/"),
            QStringLiteral(".turbo/"),       QStringLiteral("coverage/"),
            QStringLiteral(".build/"),       QStringLiteral(".claude/worktrees/"),
            QStringLiteral(".DS_Store"),     QStringLiteral("._*"),
            QStringLiteral(".Trash/"),       QStringLiteral(".Spotlight-V100/"),
            QStringLiteral(".fseventsd/")};
}

std::optional<Ayarlar> Ayarlar::fromJson(const QJsonValue& v) {
    if (!v.isObject()) return std::nullopt;
    const QJsonObject o = v.toObject();
    Ayarlar a;
    // The chain stops at the first key that fails to decode, leaving the later fields at their
    // defaults; that mix is discarded just below. The names must match those in toJson(), since a
    // misspelt key would count as missing and silently keep the default.
    bool tamam = Json::metin(o, QStringLiteral("diskUUID"), a.diskUUID) &&
                 Json::metin(o, QStringLiteral("diskSeri"), a.diskSeri) &&
                 Json::metin(o, QStringLiteral("imajAdi"), a.imajAdi) &&
                 Json::metinler(o, QStringLiteral("kaynaklar"), a.kaynaklar) &&
                 Json::metinler(o, QStringLiteral("haric"), a.haric) &&
                 Json::dogruluk(o, QStringLiteral("seyrelt"), a.seyrelt) &&
                 Json::metin(o, QStringLiteral("anahtar"), a.anahtar) &&
                 Json::dogruluk(o, QStringLiteral("otomatikCikar"), a.otomatikCikar) &&
                 Json::tamSayi(o, QStringLiteral("silmeEsigiDosya"), a.silmeEsigiDosya) &&
                 Json::sayi(o, QStringLiteral("silmeEsigiBayt"), a.silmeEsigiBayt) &&
                 Json::metin(o, QStringLiteral("oncelikListesi"), a.oncelikListesi) &&
                 Json::metin(o, QStringLiteral("kurulumBetigi"), a.kurulumBetigi) &&
                 Json::metin(o, QStringLiteral("kurtulusNotu"), a.kurtulusNotu) &&
                 Json::metinler(o, QStringLiteral("oncelikKlasorler"), a.oncelikKlasorler) &&
                 Json::metinler(o, QStringLiteral("programCikar"), a.programCikar) &&
                 Json::metinler(o, QStringLiteral("programEk"), a.programEk) &&
                 Json::metin(o, QStringLiteral("notMetni"), a.notMetni) &&
                 Json::metin(o, QStringLiteral("onceKomut"), a.onceKomut);
    if (!tamam) return std::nullopt;
    // Saklama::fromJson() refuses anything but an object, so a missing or null value has to be
    // sorted out here. Without this test, a settings file that lacks the key would be rejected as
    // a whole.
    const QJsonValue saklama = o.value(QStringLiteral("saklama"));
    if (!saklama.isUndefined() && !saklama.isNull()) {
        auto s = Saklama::fromJson(saklama);
        if (!s) return std::nullopt;
        a.saklama = *s;
    }
    // Handled like `saklama`: missing or null keeps the default server record, while a value that
    // does not decode fails the entire settings record.
    const QJsonValue sunucu = o.value(QStringLiteral("sunucu"));
    if (!sunucu.isUndefined() && !sunucu.isNull()) {
        auto s = SunucuAyari::fromJson(sunucu);
        if (!s) return std::nullopt;
        a.sunucu = *s;
    }
    return a;
}

// Fields that have a value are written even when they equal the default. The optional texts are
// added afterwards, and one that is unset leaves no key behind, so it reads back as unset; an
// empty but set text is still written.
QJsonValue Ayarlar::toJson() const {
    QJsonObject o{
        {QStringLiteral("imajAdi"), imajAdi},
        {QStringLiteral("kaynaklar"), QJsonArray::fromStringList(kaynaklar)},
        {QStringLiteral("haric"), QJsonArray::fromStringList(haric)},
        {QStringLiteral("saklama"), saklama.toJson()},
        {QStringLiteral("seyrelt"), seyrelt},
        {QStringLiteral("anahtar"), anahtar},
        {QStringLiteral("otomatikCikar"), otomatikCikar},
        {QStringLiteral("silmeEsigiDosya"), silmeEsigiDosya},
        {QStringLiteral("silmeEsigiBayt"), silmeEsigiBayt},
        {QStringLiteral("oncelikKlasorler"), QJsonArray::fromStringList(oncelikKlasorler)},
        {QStringLiteral("programCikar"), QJsonArray::fromStringList(programCikar)},
        {QStringLiteral("programEk"), QJsonArray::fromStringList(programEk)},
        {QStringLiteral("notMetni"), notMetni},
        {QStringLiteral("sunucu"), sunucu.toJson()},
    };
    // Holds pointers to this record's own members, so that one loop can test and insert them
    // without copying. A new optional text needs a row here as well as a line in fromJson().
    const std::pair<const char*, const std::optional<QString>*> istege[] = {
        {"diskUUID", &diskUUID},
        {"diskSeri", &diskSeri},
        {"oncelikListesi", &oncelikListesi},
        {"kurulumBetigi", &kurulumBetigi},
        {"kurtulusNotu", &kurtulusNotu},
        {"onceKomut", &onceKomut}};
    for (const auto& [ad, deger] : istege)
        if (*deger) o.insert(QLatin1String(ad), **deger);
    return o;
}

Ayarlar Ayarlar::yukle() {
    if (auto a = jsonOku<Ayarlar>(Yol::ayarlar())) return *a;
    return Ayarlar();
}

std::optional<QString> Ayarlar::okumaHatasi() {
    const QString yol = Yol::ayarlar();
    // A dangling link or an unreadable entry counts as a file that stands there.
    if (!QFileInfo(yol).exists() && !QFileInfo(yol).isSymLink()) return std::nullopt;
    // Decodes the file the same way yukle() does, so the two agree on what counts as readable.
    if (jsonOku<Ayarlar>(yol)) return std::nullopt;
    return QStringLiteral("The settings file %1 cannot be read (it is empty, cut short, not valid JSON, "
                          "or holds a value of the wrong type).")
        .arg(yol);
}

std::optional<QString> Ayarlar::kaydet() const {
    // A missing file gives no error here, which lets the first save create it. The check has to
    // come before jsonYaz(), because afterwards the unreadable content would already be replaced.
    if (auto hata = okumaHatasi())
        return *hata + QStringLiteral(" Nothing was saved, so that the settings in it are not lost: "
                                      "correct the file or remove it, then try again.");
    return jsonYaz(*this, Yol::ayarlar());
}

std::optional<QString> Ayarlar::kaynakSorunu(const QString& yol) {
    QString y = yol;
    // Trailing slashes are cut so that "/home/a//" yields "a" and not an empty last component. A
    // lone "/" is kept by the size test; its last component is empty, so it is refused below, as
    // is an empty path.
    while (y.size() > 1 && y.endsWith(QLatin1Char('/')))
        y.chop(1);
    QString ad = y.section(QLatin1Char('/'), -1);
    if (ad.isEmpty() || ad == QLatin1String(".") || ad == QLatin1String(".."))
        return QStringLiteral(
                   "The folder %1 has no name of its own and cannot be backed up; choose the folder itself.")
            .arg(yol);
    return std::nullopt;
}

// Names depend on the order of `kaynaklar`: "/a/Docs", "/b/Docs/" and "/c/Docs" become "Docs",
// "Docs 2" and "Docs 3". Reordering or removing a source can therefore change the name another one
// gets.
std::vector<KaynakAdi> Ayarlar::kaynakAdlari() const {
    std::vector<KaynakAdi> sonuc;
    QSet<QString> verilen;
    for (const QString& yol : kaynaklar) {
        // A source without a name of its own would map onto the copy's root: it never gets one.
        if (kaynakSorunu(yol)) continue;
        QString y = yol;
        while (y.size() > 1 && y.endsWith(QLatin1Char('/')))
            y.chop(1);
        const QString taban = y.section(QLatin1Char('/'), -1);
        QString ad = taban;
        // Counts up until the name is free, checking against names already given out, not just
        // against equal last components. With "/x/Docs 2", "/a/Docs" and "/b/Docs", the third
        // finds both "Docs" and "Docs 2" taken and becomes "Docs 3".
        for (int n = 2; verilen.contains(ad); ++n)
            ad = taban + QStringLiteral(" %1").arg(n);
        verilen.insert(ad);
        // The path is stored as the user wrote it, trailing slashes included; only the name comes
        // from the trimmed form.
        sonuc.push_back({ad, yol});
    }
    return sonuc;
}

std::optional<QString> Ayarlar::kaynakYolu(const QString& ad) const {
    // Builds the list anew on each call, so the answer follows the current `kaynaklar`. Names in
    // it are unique, so at most one entry matches, and the comparison is case-sensitive.
    for (const KaynakAdi& k : kaynakAdlari())
        if (k.ad == ad) return k.yol;
    return std::nullopt;
}
