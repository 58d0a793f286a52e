#pragma once
// The live progress of a server run in "sunucu-ilerleme.json"; the file exists only while a run is
// under way.

#include <QJsonValue>
#include <QString>
#include <optional>

struct SunucuIlerleme {
    // "baglaniyor", "once", "calisma", "tam", "saklama" or "dogrulama"
    QString asama;
    double yuzde = 0;              // share of the upload stage done, 0 to 1
    double bayt = 0;               // bytes of the stage done
    double toplam = 0;             // bytes of the stage in all
    std::optional<double> kalanSn; // seconds left as restic estimates them
    double baslangic = simdi();    // when the stage began, seconds since 1970

    bool operator==(const SunucuIlerleme&) const = default;

    // Every key but kalanSn is required; a wrong type gives none.
    static std::optional<SunucuIlerleme> fromJson(const QJsonValue& v);
    QJsonValue toJson() const;

    // The state folder's "sunucu-ilerleme.json".
    static QString yol();
    // None when the file is missing or does not decode (the usual case between runs).
    static std::optional<SunucuIlerleme> oku();

    // The current time in seconds since 1970.
    static double simdi();
};
