/*
 * Carries a version to and from a JSON object, refusing an incomplete one, and hashes it for Qt's
 * containers.
 */
#include "core/Surum.h"

#include <QJsonObject>

std::optional<Surum> Surum::fromJson(const QJsonValue& v) {
    if (!v.isObject()) return std::nullopt;
    const QJsonObject o = v.toObject();
    const QJsonValue kopya = o.value(QStringLiteral("kopya")), sonKopya = o.value(QStringLiteral("sonKopya")),
                     boy = o.value(QStringLiteral("boy")), zaman = o.value(QStringLiteral("zaman")),
                     klasor = o.value(QStringLiteral("klasor"));
    // A missing key yields an undefined value, which fails its type test like a wrong type does.
    if (!kopya.isString() || !sonKopya.isString() || !boy.isDouble() || !zaman.isDouble() || !klasor.isBool())
        return std::nullopt;
    return Surum{kopya.toString(), sonKopya.toString(), boy.toDouble(), zaman.toDouble(), klasor.toBool()};
}

QJsonValue Surum::toJson() const {
    return QJsonObject{{QStringLiteral("kopya"), kopya},
                       {QStringLiteral("sonKopya"), sonKopya},
                       {QStringLiteral("boy"), boy},
                       {QStringLiteral("zaman"), zaman},
                       {QStringLiteral("klasor"), klasor}};
}

size_t qHash(const Surum& s, size_t tohum) {
    // Takes the same fields as the defaulted comparison, so equal versions hash alike; a new field
    // must not be hashed without being compared.
    return qHashMulti(tohum, s.kopya, s.sonKopya, s.boy, s.zaman, s.klasor);
}
