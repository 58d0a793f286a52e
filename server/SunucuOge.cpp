/*
 * Decodes one entry of a folder listing, writes it back in the same shape and hashes it; an absent
 * size or mtime stays absent through all three.
 */
#include "server/SunucuOge.h"

#include "core/Json.h"

#include <QHashFunctions>
#include <QJsonObject>

std::optional<SunucuOge> SunucuOge::fromJson(const QJsonValue& v) {
    if (!v.isObject()) return std::nullopt;
    const QJsonObject o = v.toObject();
    for (const char* k : {"name", "type", "path"}) {
        const QJsonValue d = o.value(QString::fromLatin1(k));
        if (d.isUndefined() || d.isNull()) return std::nullopt;
    }
    SunucuOge s;
    const bool tamam =
        Json::metin(o, QStringLiteral("name"), s.name) && Json::metin(o, QStringLiteral("type"), s.type) &&
        Json::metin(o, QStringLiteral("path"), s.path) && Json::sayi(o, QStringLiteral("size"), s.size) &&
        Json::metin(o, QStringLiteral("mtime"), s.mtime);
    if (!tamam) return std::nullopt;
    return s;
}

QJsonValue SunucuOge::toJson() const {
    QJsonObject o{
        {QStringLiteral("name"), name},
        {QStringLiteral("type"), type},
        {QStringLiteral("path"), path},
    };
    if (size) o.insert(QStringLiteral("size"), *size);
    if (mtime) o.insert(QStringLiteral("mtime"), *mtime);
    return o;
}

// Covers the same fields as operator==, so equal entries get equal hashes; a field added to the
// struct may be left out here, but one that is not compared must not be added. The has_value flags
// tell an absent size (-1.0, false) from a real -1 (-1.0, true).
size_t qHash(const SunucuOge& o, size_t tohum) {
    return qHashMulti(tohum, o.name, o.type, o.path, o.size.value_or(-1.0), o.size.has_value(),
                      o.mtime.value_or(QString()), o.mtime.has_value());
}
