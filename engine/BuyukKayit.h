#pragma once
// One entry of the large-file catalog "meta/buyuk-dosyalar.json" in the image: what a large file held
// when it was copied or linked, so that a later run need not read the copy again to learn its checksum.

#include <QJsonValue>
#include <QMap>
#include <QString>
#include <optional>

struct BuyukKayit {
    double boyut = 0; // size in bytes when the file was selected
    double mtime = 0; // modification time: seconds since 1970 + nanoseconds / 1e9
    QString sha256;   // SHA-256 of the content, 64 lower-case hexadecimal digits

    bool operator==(const BuyukKayit&) const = default;
    // All three keys required; a checksum that is not 64 lower-case hexadecimal digits is refused.
    static std::optional<BuyukKayit> fromJson(const QJsonValue& v);
    QJsonValue toJson() const;
};

// The whole catalog: each file's name in the copy ("<source name>/<relative path>") to its entry.
struct BuyukKatalog {
    QMap<QString, BuyukKayit> kayitlar;

    bool operator==(const BuyukKatalog&) const = default;
    // None when the value is not an object or any one entry does not decode.
    static std::optional<BuyukKatalog> fromJson(const QJsonValue& v);
    QJsonValue toJson() const;
};
