#pragma once
// The statistics of one dated copy, kept as "meta/<name>.json" in the image and mirrored in the
// history file of the state folder. Every field but `ad` may be absent (older files, failed counts).

#include <QDateTime>
#include <QHashFunctions>
#include <QJsonValue>
#include <QString>
#include <map>
#include <optional>

struct KopyaBilgisi {
    QString ad;                                         // the copy's dated name
    std::optional<double> aktarilan;                    // bytes sent to the image during the run
    std::optional<qint64> kopyalanan;                   // files written into the copy during the run
    std::optional<qint64> yeni;                         // new files since the previous copy
    std::optional<qint64> degisen;                      // changed files since the previous copy
    std::optional<qint64> silinen;                      // deleted files in the change summary
    std::optional<double> silinenBayt;                  // bytes of the deleted files
    std::optional<double> sure;                         // seconds the copying took
    std::optional<double> toplamBoyut;                  // total size of the copy's content, in bytes
    std::optional<qint64> dosyaSayisi;                  // number of files in the copy
    std::optional<std::map<QString, double>> kaynaklar; // source folder name in the copy -> bytes
    // The computer that made the copy: its lasting tag (Makine::etiket) and its name as it showed it
    // then. Absent in copies made before copies recorded their computer.
    std::optional<QString> makine;
    std::optional<QString> bilgisayar;

    bool operator==(const KopyaBilgisi&) const = default;

    const QString& id() const { return ad; }

    // The moment of `ad`, or the distant past (0001-01-01 00:00:00 UTC) when it is not a dated name.
    QDateTime tarih() const;

    // An object with a text `ad`; each other key missing or null reads as absent. A missing `ad` or
    // any value of the wrong type (a text for a number, a fraction for a whole number) gives none.
    static std::optional<KopyaBilgisi> fromJson(const QJsonValue& v);
    // Absent fields are left out.
    QJsonValue toJson() const;
};

// Equal records have the same `ad`, so the name alone is a sound hash.
inline size_t qHash(const KopyaBilgisi& k, size_t tohum = 0) noexcept {
    return qHash(k.ad, tohum);
}
