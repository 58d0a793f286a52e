#pragma once
// One restore record: which version was put where, what it replaced and kept beside it, and the
// record's state. The records are kept as a list in "geri-yuklemeler.json" (Yol::geriYuklemeler()).

#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>

struct GeriYukleme {
    // The record's states: the restore stands; it was undone; the kept item went to the Trash.
    static inline const QString duruyor = QStringLiteral("duruyor");
    static inline const QString geriAlindi = QStringLiteral("geri-alindi");
    static inline const QString copeAtildi = QStringLiteral("cope-atildi");

    QString id;       // a random UUID, upper-case, 36 characters; the record's identity
    double zaman = 0; // time of the restore, seconds since 1970-01-01 00:00 UTC, with fraction
    QString rel;      // the restored item's name across the copies ("Documents/Reports/q1.pdf")
    QString kopya;    // the dated copy restored from, or "sunucu <snapshot>" for a server restore
    QString hedef;    // where the restored item now lies
    std::optional<QString> damgali; // where the item that stood at `hedef` was kept, if one stood there
    QString durum = duruyor;

    bool operator==(const GeriYukleme&) const = default;
    // Every key but "damgali" required; "damgali" absent or null reads as none.
    static std::optional<GeriYukleme> fromJson(const QJsonValue& v);
    // "damgali" is left out when none.
    QJsonValue toJson() const;

    // A whole list: none when it is not an array or any element does not decode.
    static std::optional<QList<GeriYukleme>> listeCoz(const QJsonValue& v);
    static QJsonValue listeJson(const QList<GeriYukleme>& liste);
};

size_t qHash(const GeriYukleme& g, size_t tohum = 0);
