#pragma once
// The result of the last disk backup run, stored as "sonuc.json" in the state folder: the agent writes
// it, the window process shows it as the overview's result card.

#include "core/SonucTuru.h"

#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <optional>

struct YedekSonucu {
    SonucTuru tur = SonucTuru::bilgi; // stored as its word
    QString baslik;                   // one line
    QString aciklama;                 // one or more sentences
    std::optional<QString> oneri;     // what the user should do; none when nothing
    QStringList atlanan;              // skipped items (paths or line fragments)
    QString teknik;                   // raw error output for the details view, "" when none
    double zaman = simdi();           // when the result was made, seconds since 1970 UTC

    bool operator==(const YedekSonucu&) const = default;

    // Every key required except "oneri"; a missing key, a wrong type or an unknown kind word gives
    // none, as an incomplete file does.
    static std::optional<YedekSonucu> fromJson(const QJsonValue& v);
    // "oneri" left out when none.
    QJsonValue toJson() const;

    // The state folder + "/sonuc.json".
    static QString yol();
    // Writes the record atomically to yol(); a failure is ignored and leaves the previous file whole.
    void yaz() const;
    // The stored result, or none when the file is missing, unreadable or incomplete.
    static std::optional<YedekSonucu> oku();

    // The current time in seconds since 1970 UTC, with its fraction.
    static double simdi();
};
