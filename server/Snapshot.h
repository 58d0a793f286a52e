#pragma once
// One snapshot as restic lists it ("snapshots --json"), with restic's own key names.

#include <QDateTime>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <optional>

struct Snapshot {
    QString id;                      // full identity, hexadecimal
    std::optional<QString> short_id; // restic's short form
    QString time;                    // RFC 3339 as restic writes it
    QString hostname;
    std::optional<QStringList> tags;
    QStringList paths;

    bool operator==(const Snapshot&) const = default;

    // id, time, hostname and paths are required; other keys are ignored; a wrong type gives none.
    static std::optional<Snapshot> fromJson(const QJsonValue& v);
    // restic's array of snapshots; none when it is not an array or one element does not decode.
    static std::optional<QList<Snapshot>> listeFromJson(const QJsonValue& v);
    QJsonValue toJson() const;

    // The instant that `time` names, or none when it is not an RFC 3339 date and time.
    std::optional<QDateTime> tarih() const;
    // short_id when present, else the first 8 characters of id.
    QString kisa() const;

    // Reads an RFC 3339 date and time ("2024-05-01T10:20:30.123456789+02:00", with "Z" or an offset,
    // 0 to 9 fraction digits) as an instant in UTC, to the millisecond; none for anything else.
    static std::optional<QDateTime> zamanCoz(const QString& metin);
};

size_t qHash(const Snapshot& s, size_t tohum = 0);
