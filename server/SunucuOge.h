#pragma once
// One entry of a snapshot's tree as restic lists a folder ("ls --json"), with restic's key names.

#include <QJsonValue>
#include <QString>
#include <optional>

struct SunucuOge {
    QString name;
    QString type;                 // "dir", "file" or another node word of restic's
    QString path;                 // full path inside the snapshot
    std::optional<double> size;   // bytes
    std::optional<QString> mtime; // as restic writes it

    bool operator==(const SunucuOge&) const = default;

    // name, type and path are required (so restic's leading snapshot line does not decode); other keys
    // are ignored; a wrong type gives none.
    static std::optional<SunucuOge> fromJson(const QJsonValue& v);
    QJsonValue toJson() const;

    bool klasor() const { return type == QLatin1String("dir"); }
    // Entries are identified by their path.
    const QString& id() const { return path; }
};

size_t qHash(const SunucuOge& o, size_t tohum = 0);
