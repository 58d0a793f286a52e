#pragma once
// One distinct version of an item across the dated copies: the run of consecutive copies that hold
// the same file (one inode), or one copy of a folder.

#include <QHash>
#include <QJsonValue>
#include <QString>
#include <optional>

struct Surum {
    QString kopya;       // the oldest dated copy that holds this version; the version's identity
    QString sonKopya;    // the newest copy that still holds it (equal to `kopya` for a folder)
    double boy = 0;      // size in bytes of the item itself in `kopya` (not of a folder's contents)
    double zaman = 0;    // modification time in `kopya`, whole seconds since 1970-01-01 00:00 UTC
    bool klasor = false; // a folder (a symbolic link never is)

    bool operator==(const Surum&) const = default;
    // All five keys required, each of its type.
    static std::optional<Surum> fromJson(const QJsonValue& v);
    QJsonValue toJson() const;
};

size_t qHash(const Surum& s, size_t tohum = 0);
