/*
 * Converts restic's snapshot entries between JSON and the struct, and turns their time text into a
 * comparable instant. Decoding is all or nothing: fromJson refuses an entry with a missing or
 * mistyped field, and listeFromJson then refuses the whole list, so a caller never works on a
 * partial one. The time is kept as the text that was read; tarih() parses it on demand, so an
 * unreadable time does not make decoding fail.
 */
#include "server/Snapshot.h"

#include "core/Json.h"

#include <QHashFunctions>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTimeZone>

namespace {

bool var(const QJsonObject& o, const QString& anahtar) {
    return o.contains(anahtar) && !o.value(anahtar).isNull();
}

} // namespace

std::optional<QDateTime> Snapshot::zamanCoz(const QString& metin) {
    static const QRegularExpression bicim(QStringLiteral(
        "^(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2}):(\\d{2})(?:\\.(\\d{1,9}))?(Z|[+-]\\d{2}:\\d{2})$"));
    const QRegularExpressionMatch m = bicim.match(metin);
    if (!m.hasMatch()) return std::nullopt;
    auto sayi = [&](int i) { return m.captured(i).toInt(); };
    const QDate gun(sayi(1), sayi(2), sayi(3));
    const QTime saat(sayi(4), sayi(5), sayi(6));
    // The pattern checks digit counts, not ranges: 2024-02-30 or a second of 60 is refused here.
    if (!gun.isValid() || !saat.isValid()) return std::nullopt;
    int ms = 0;
    // Pads, then cuts without rounding: ".5" gives 500, ".123456789" gives 123.
    if (m.hasCaptured(7)) ms = (m.captured(7) + QStringLiteral("00")).left(3).toInt();
    int fark = 0; // the offset in seconds east of UTC
    const QString bolge = m.captured(8);
    if (bolge != QLatin1String("Z")) {
        const int sa = bolge.mid(1, 2).toInt(), dk = bolge.mid(4, 2).toInt();
        if (sa > 23 || dk > 59) return std::nullopt;
        fark = (sa * 3600 + dk * 60) * (bolge.front() == QLatin1Char('-') ? -1 : 1);
    }
    // The written clock time is first taken as UTC, then the offset is subtracted: 10:20:30+02:00
    // has fark 7200 and becomes 08:20:30 UTC. Working on the full date and time lets the day
    // change where needed.
    QDateTime t(gun, saat.addMSecs(ms), Qt::UTC);
    return t.addSecs(-fark);
}

std::optional<Snapshot> Snapshot::fromJson(const QJsonValue& v) {
    if (!v.isObject()) return std::nullopt;
    const QJsonObject o = v.toObject();
    // A null counts as missing, so "paths": null refuses the entry.
    for (const char* k : {"id", "time", "hostname", "paths"})
        if (!var(o, QString::fromLatin1(k))) return std::nullopt;
    Snapshot s;
    bool tamam = Json::metin(o, QStringLiteral("id"), s.id) &&
                 Json::metin(o, QStringLiteral("short_id"), s.short_id) &&
                 Json::metin(o, QStringLiteral("time"), s.time) &&
                 Json::metin(o, QStringLiteral("hostname"), s.hostname) &&
                 Json::metinler(o, QStringLiteral("paths"), s.paths);
    if (!tamam) return std::nullopt;
    // Missing or null tags stay unset; a decoded list is stored even when empty, and operator==
    // tells the two apart.
    if (var(o, QStringLiteral("tags"))) {
        QStringList t;
        if (!Json::metinler(o, QStringLiteral("tags"), t)) return std::nullopt;
        s.tags = t;
    }
    return s;
}

std::optional<QList<Snapshot>> Snapshot::listeFromJson(const QJsonValue& v) {
    if (!v.isArray()) return std::nullopt;
    QList<Snapshot> liste;
    for (const QJsonValue& e : v.toArray()) {
        auto s = fromJson(e);
        if (!s) return std::nullopt;
        liste.append(*s);
    }
    return liste;
}

QJsonValue Snapshot::toJson() const {
    QJsonObject o{
        {QStringLiteral("id"), id},
        {QStringLiteral("time"), time},
        {QStringLiteral("hostname"), hostname},
        {QStringLiteral("paths"), QJsonArray::fromStringList(paths)},
    };
    if (short_id) o.insert(QStringLiteral("short_id"), *short_id);
    if (tags) o.insert(QStringLiteral("tags"), QJsonArray::fromStringList(*tags));
    return o;
}

std::optional<QDateTime> Snapshot::tarih() const {
    return zamanCoz(time);
}

QString Snapshot::kisa() const {
    return short_id ? *short_id : id.left(8);
}

// Hashes the fields operator== compares; the has_value() flags separate an unset optional from an
// empty one.
size_t qHash(const Snapshot& s, size_t tohum) {
    return qHashMulti(tohum, s.id, s.short_id.value_or(QString()), s.short_id.has_value(), s.time, s.hostname,
                      s.tags.value_or(QStringList()), s.tags.has_value(), s.paths);
}
