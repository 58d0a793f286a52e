/*
 * Converts an inventory entry to and from JSON and gives its source a localized label. A single
 * table ties each source to its stored text and its label, and the lookups in both directions scan
 * it, so a new source needs a row there. Reading refuses the whole entry when a required key or
 * the source's text does not fit.
 */
#include "engine/Program.h"

#include "core/Json.h"

#include <QCoreApplication>
#include <QJsonObject>

namespace {

struct KaynakSatiri {
    Program::Kaynak kaynak;
    const char* metin;
    const char* etiket;
};

// The stored texts are what saved lists are matched against, so changing one makes older entries
// unreadable. The labels are only marked for translation here; the lookup happens at each call of
// kaynakAdi, under the same "Program" context.
const KaynakSatiri kaynaklar[] = {
    {Program::Kaynak::appStore, "appStore", QT_TRANSLATE_NOOP("Program", "App Store")},
    {Program::Kaynak::homebrew, "homebrew", QT_TRANSLATE_NOOP("Program", "Homebrew")},
    {Program::Kaynak::indirme, "indirme", QT_TRANSLATE_NOOP("Program", "Downloaded")},
    {Program::Kaynak::arac, "arac", QT_TRANSLATE_NOOP("Program", "Command-line tool (Homebrew)")},
    {Program::Kaynak::flatpak, "flatpak", QT_TRANSLATE_NOOP("Program", "Flatpak")},
    {Program::Kaynak::apt, "apt", QT_TRANSLATE_NOOP("Program", "Debian package (apt)")},
};

void koy(QJsonObject& o, const char* anahtar, const std::optional<QString>& deger) {
    if (deger) o.insert(QLatin1String(anahtar), *deger);
}

} // namespace

QString Program::kaynakMetni(Kaynak k) {
    for (const auto& s : kaynaklar)
        if (s.kaynak == k) return QLatin1String(s.metin);
    // A source without a row gives an empty text, which kaynakCoz would refuse when read back.
    return {};
}

std::optional<Program::Kaynak> Program::kaynakCoz(const QString& metin) {
    for (const auto& s : kaynaklar)
        if (metin == QLatin1String(s.metin)) return s.kaynak;
    return std::nullopt;
}

QString Program::kaynakAdi() const {
    for (const auto& s : kaynaklar)
        if (s.kaynak == kaynak) return QCoreApplication::translate("Program", s.etiket);
    return {};
}

std::optional<Program> Program::fromJson(const QJsonValue& v) {
    if (!v.isObject()) return std::nullopt;
    const QJsonObject o = v.toObject();
    const QJsonValue id = o.value(QStringLiteral("id"));
    const QJsonValue ad = o.value(QStringLiteral("ad"));
    const QJsonValue kaynak = o.value(QStringLiteral("kaynak"));
    const QJsonValue elle = o.value(QStringLiteral("elle"));
    // A missing key yields an undefined value, which fails these type checks just as a wrong type
    // does.
    if (!id.isString() || !ad.isString() || !kaynak.isString() || !elle.isBool()) return std::nullopt;
    const auto k = kaynakCoz(kaynak.toString());
    if (!k) return std::nullopt;
    Program p;
    p.id = id.toString();
    p.ad = ad.toString();
    p.kaynak = *k;
    p.elle = elle.toBool();
    // An optional text that is refused drops the entry, not just that field.
    if (!Json::metin(o, QStringLiteral("yol"), p.yol) ||
        !Json::metin(o, QStringLiteral("kimlik"), p.kimlik) ||
        !Json::metin(o, QStringLiteral("surum"), p.surum) || !Json::metin(o, QStringLiteral("brew"), p.brew))
        return std::nullopt;
    return p;
}

QJsonValue Program::toJson() const {
    QJsonObject o;
    o.insert(QStringLiteral("id"), id);
    o.insert(QStringLiteral("ad"), ad);
    o.insert(QStringLiteral("kaynak"), kaynakMetni(kaynak));
    o.insert(QStringLiteral("elle"), elle);
    koy(o, "yol", yol);
    koy(o, "kimlik", kimlik);
    koy(o, "surum", surum);
    koy(o, "brew", brew);
    return o;
}
