#pragma once
// The recovery recipe stored as "meta/tarif.json" in the image: what a person needs to set up a new
// computer from the backup without the internet. Nothing in the system reads it back.

#include <QDateTime>
#include <QJsonValue>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

namespace Kurtulus {

struct Tarif {
    qint64 bicim = 1;                            // format version
    QString surum;                               // the application's version
    QDateTime tarih;                             // time of writing; JSON: seconds since 2001-01-01 UTC
    QString sonKopya;                            // dated name of the copy just made
    QStringList kaynaklar;                       // source folder paths
    QMap<QString, QString> kaynakAdlari;         // folder name inside a copy -> path on this computer
    QStringList haric;                           // exclusion patterns
    std::optional<QString> oncelikListesi;       // path of the user's priority list file
    std::optional<QString> kurulumBetigi;        // path of the user's set-up script
    std::optional<QString> kurtulusNotu;         // path of the user's recovery note file
    std::optional<QStringList> oncelikKlasorler; // restore-first folders; always written
    std::optional<qint64> programSayisi;         // entries of the program list; always written
    QString imajAdi;                             // the encrypted image's file name on the disk
    std::optional<QString> imajBirimAdi;         // the image's volume name, when it has one
    QString mac;                                 // the computer's name; "" when none
    QString kullanici;                           // the account name
    QString ev;                                  // the home folder

    bool operator==(const Tarif&) const = default;

    // Optional fields may be absent or null; every other key is required. Any error gives none.
    static std::optional<Tarif> fromJson(const QJsonValue& v);
    // Absent optionals are left out.
    QJsonValue toJson() const;
};

} // namespace Kurtulus
