/*
 * Converts restore records to JSON and back, singly or as a list, and hashes them. Decoding is all
 * or nothing: fromJson fills a local record and returns it only once the checks pass, and listeCoz
 * drops the whole list at its first bad element, so no partial result reaches a caller. Encoding
 * runs the other way, with listeJson calling toJson for each record.
 */
#include "core/GeriYukleme.h"

#include <QJsonArray>
#include <QJsonObject>

std::optional<GeriYukleme> GeriYukleme::fromJson(const QJsonValue& v) {
    if (!v.isObject()) return std::nullopt;
    const QJsonObject o = v.toObject();
    GeriYukleme g;
    const std::pair<const char*, QString*> metinler[] = {
        {"id", &g.id}, {"rel", &g.rel}, {"kopya", &g.kopya}, {"hedef", &g.hedef}, {"durum", &g.durum}};
    for (const auto& [ad, hedef] : metinler) {
        const QJsonValue d = o.value(QLatin1String(ad));
        if (!d.isString()) return std::nullopt;
        *hedef = d.toString();
    }
    const QJsonValue zaman = o.value(QStringLiteral("zaman"));
    if (!zaman.isDouble()) return std::nullopt;
    g.zaman = zaman.toDouble();
    const QJsonValue damgali = o.value(QStringLiteral("damgali"));
    // A value of another type, say a number, fails the whole record instead of reading as none.
    if (damgali.isString())
        g.damgali = damgali.toString();
    else if (!damgali.isUndefined() && !damgali.isNull())
        return std::nullopt;
    return g;
}

QJsonValue GeriYukleme::toJson() const {
    QJsonObject o{{QStringLiteral("id"), id},       {QStringLiteral("zaman"), zaman},
                  {QStringLiteral("rel"), rel},     {QStringLiteral("kopya"), kopya},
                  {QStringLiteral("hedef"), hedef}, {QStringLiteral("durum"), durum}};
    if (damgali) o.insert(QStringLiteral("damgali"), *damgali);
    return o;
}

std::optional<QList<GeriYukleme>> GeriYukleme::listeCoz(const QJsonValue& v) {
    if (!v.isArray()) return std::nullopt;
    QList<GeriYukleme> liste;
    for (const QJsonValue& e : v.toArray()) {
        auto g = fromJson(e);
        if (!g) return std::nullopt;
        liste << *g;
    }
    return liste;
}

QJsonValue GeriYukleme::listeJson(const QList<GeriYukleme>& liste) {
    QJsonArray a;
    for (const GeriYukleme& g : liste)
        a.append(g.toJson());
    return a;
}

size_t qHash(const GeriYukleme& g, size_t tohum) {
    // The flag is hashed beside the text because equality tells an empty `damgali` from none,
    // while value_or() gives both the same string.
    return qHashMulti(tohum, g.id, g.zaman, g.rel, g.kopya, g.hedef, g.damgali.value_or(QString()),
                      g.damgali.has_value(), g.durum);
}
