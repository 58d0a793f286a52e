#pragma once
// The live progress of a server run in "sunucu-ilerleme.json"; the file exists only while a run is
// under way. The server run writes and removes it, the window reads it, both through this file.

#include <QJsonValue>
#include <QString>
#include <optional>

// The stage of a server run, stored as its word.
enum class SunucuAsamasi {
    baglaniyor, // "baglaniyor": reaching the server
    once,       // "once": the before-backup command
    calisma,    // "calisma": uploading the working set
    tam,        // "tam": uploading every source
    saklama,    // "saklama": applying the retention
    dogrulama,  // "dogrulama": the weekly check
};

struct SunucuIlerleme {
    SunucuAsamasi asama = SunucuAsamasi::baglaniyor;
    double yuzde = 0;              // share of the upload stage done, 0 to 1
    double bayt = 0;               // bytes of the stage done
    double toplam = 0;             // bytes of the stage in all
    std::optional<double> kalanSn; // seconds left as restic estimates them
    double baslangic = simdi();    // when the stage began, seconds since 1970

    bool operator==(const SunucuIlerleme&) const = default;

    // Every key but kalanSn is required; a wrong type or an unknown stage word gives none.
    static std::optional<SunucuIlerleme> fromJson(const QJsonValue& v);
    QJsonValue toJson() const;

    // The state folder's "sunucu-ilerleme.json".
    static QString yol();
    // None when the file is missing or does not decode (the usual case between runs).
    static std::optional<SunucuIlerleme> oku();
    // Replaces the file atomically; a failure is ignored (the file is advisory).
    void yaz() const;
    // Removes the file at the end of a run.
    static void sil();

    // The word of a stage, and the stage of a word (none for any other word).
    static QString metin(SunucuAsamasi asama);
    static std::optional<SunucuAsamasi> asamaCoz(const QString& metin);

    // The current time in seconds since 1970.
    static double simdi();
};
