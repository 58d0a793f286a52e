/*
 * Stores an unfinished restore as the flat keys of its GeriYukleme record plus two of its own, so
 * the same object serves both readers.
 */
#include "core/YarimGeriYukleme.h"

#include <QJsonObject>

std::optional<YarimGeriYukleme> YarimGeriYukleme::fromJson(const QJsonValue& v) {
    auto kayit = GeriYukleme::fromJson(v);
    if (!kayit) return std::nullopt;
    const QJsonObject o = v.toObject();
    const QJsonValue gecici = o.value(QStringLiteral("gecici")), asama = o.value(QStringLiteral("asama"));
    // Only the type is tested: a text that names no known step passes.
    if (!gecici.isString() || !asama.isString()) return std::nullopt;
    return YarimGeriYukleme{*kayit, gecici.toString(), asama.toString()};
}

QJsonValue YarimGeriYukleme::toJson() const {
    QJsonObject o = kayit.toJson().toObject();
    o.insert(QStringLiteral("gecici"), gecici);
    o.insert(QStringLiteral("asama"), asama);
    return o;
}
